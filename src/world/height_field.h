// TGLHeightField: the surface z = f(x, y) sampled over a rectangle at regular steps, with smooth
// normals, optional per-point colours (through colour material) and texture coordinates; the
// heights come from an event handler, or from a built-in ripple without one.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "core/scene/scene_object_kinds.h"
#include "world/sampling_scale.h"

namespace kv {

enum THeightFieldOption : unsigned char { hfoTextureCoordinates = 1, hfoTwoSided = 2 };
using THeightFieldOptions = unsigned char;  // a set of THeightFieldOption bits
enum THeightFieldColorMode : unsigned char {
  hfcmNone, hfcmEmission, hfcmAmbient, hfcmDiffuse, hfcmAmbientAndDiffuse
};

// (x, y) in; z, colour and texture point out (the texture point comes in as (x, y)).
using THeightFieldGetHeightEvent =
    std::function<void(float x, float y, float& z, TVector4f& color, TTexPoint& texPoint)>;
using THeightFieldGetHeight2Event =
    std::function<void(TObject* sender, float x, float y, float& z, TVector4f& color, TTexPoint& texPoint)>;

class TGLHeightField : public TGLSceneObject {
  KV_CLASS(TGLHeightField)
public:
  // At most this many samples are drawn along each axis; a finer sampling is cut there.
  static constexpr int kMaxSamplesPerAxis = 4096;

  // Empty scales (nothing drawn until both have a range), two-sided, no colour mode.
  explicit TGLHeightField(TComponent* owner = nullptr);
  ~TGLHeightField() override;

  TGLSamplingScale* XSamplingScale() const { return xSamplingScale_.get(); }
  void SetXSamplingScale(const TGLSamplingScale* scale) { xSamplingScale_->Assign(scale); }
  TGLSamplingScale* YSamplingScale() const { return ySamplingScale_.get(); }
  void SetYSamplingScale(const TGLSamplingScale* scale) { ySamplingScale_->Assign(scale); }
  THeightFieldOptions Options() const { return options_; }
  void SetOptions(THeightFieldOptions options);
  THeightFieldColorMode ColorMode() const { return colorMode_; }
  void SetColorMode(THeightFieldColorMode mode);
  const THeightFieldGetHeightEvent& OnGetHeight() const { return onGetHeight_; }
  void SetOnGetHeight(THeightFieldGetHeightEvent handler);
  const THeightFieldGetHeight2Event& OnGetHeight2() const { return onGetHeight2_; }
  void SetOnGetHeight2(THeightFieldGetHeight2Event handler);
  // Triangles of the last drawing; kept when nothing was drawn.
  int TriangleCount() const { return triangleCount_; }

  // Both scales, OnGetHeight, options and colour mode, then the scene object's copy.
  void Assign(const TPersistent* source) override;
  // A sampling scale's change invalidates the geometry.
  void PartChanged(TObject* part, TPartChange change) override;
  // The surface, one triangle strip per pair of rows; nothing unless both scales are valid. The
  // samples are taken again only after a geometry change; between changes the kept arrays are drawn.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  // The sampled surface as the vertex arrays read it: row after row of `Columns` vertices; colours
  // and texture points only where the colour mode and options use them.
  struct TSurface {
    int Columns = 0, Rows = 0;
    std::vector<TAffineVector3f> Positions, Normals;
    std::vector<TVector4f> Colors;
    std::vector<TTexPoint> TexPoints;
    // Strip order within two rows: the later row's vertex, then the earlier row's, per column.
    std::vector<unsigned> StripIndices;
  };
  // The height function in force: OnGetHeight, OnGetHeight2 or the ripple.
  THeightFieldGetHeightEvent HeightFunction();
  // Samples the surface into surface_ (calls the height function once per sample).
  void BuildSurface();
  // Smooth normals of surface_ from the height differences to each sample's neighbours.
  void ComputeNormals();
  // Points the vertex arrays at the row `row` of surface_.
  void PointArraysAtRow(int row) const;
  // The strips of surface_, one draw call each.
  void DrawSurface() const;

  TSurface surface_;
  std::unique_ptr<TGLSamplingScale> xSamplingScale_, ySamplingScale_;
  THeightFieldOptions options_ = hfoTwoSided;
  THeightFieldColorMode colorMode_ = hfcmNone;
  THeightFieldGetHeightEvent onGetHeight_;
  THeightFieldGetHeight2Event onGetHeight2_;
  int triangleCount_ = 0;
};

}  // namespace kv
