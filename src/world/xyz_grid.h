// TGLXYZGrid: grid lines parallel to the axes, sampled on each axis by a TGLSamplingScale, drawn in
// the line base's style: a planar grid by default (lines along x and y at the z origin).
#pragma once
#include <memory>

#include "world/line_base.h"
#include "world/sampling_scale.h"

namespace kv {

enum TXYZGridPart : unsigned char { gpX = 1, gpY = 2, gpZ = 4 };
using TXYZGridParts = unsigned char;  // a set of TXYZGridPart bits
// Each line as one segment from Min to Max, or through every sample.
enum TXYZGridLinesStyle : unsigned char { glsLine, glsSegments };

class TGLXYZGrid : public TGLLineBase {
  KV_CLASS(TGLXYZGrid)
public:
  // No more samples per axis, nor line vertices per drawing, than these; a finer grid is cut there.
  static constexpr long kMaxSamplesPerAxis = 1 << 16, kMaxVertices = 1 << 22;

  // Parts x and y, segments.
  explicit TGLXYZGrid(TComponent* owner = nullptr);
  ~TGLXYZGrid() override;

  TGLSamplingScale* XSamplingScale() const { return scales_[0].get(); }
  void SetXSamplingScale(const TGLSamplingScale* scale) { scales_[0]->Assign(scale); }
  TGLSamplingScale* YSamplingScale() const { return scales_[1].get(); }
  void SetYSamplingScale(const TGLSamplingScale* scale) { scales_[1]->Assign(scale); }
  TGLSamplingScale* ZSamplingScale() const { return scales_[2].get(); }
  void SetZSamplingScale(const TGLSamplingScale* scale) { scales_[2]->Assign(scale); }
  // The axes lines run along; also the axes whose samples place the other parts' lines.
  TXYZGridParts Parts() const { return parts_; }
  void SetParts(TXYZGridParts parts);
  TXYZGridLinesStyle LinesStyle() const { return linesStyle_; }
  void SetLinesStyle(TXYZGridLinesStyle style);
  // The line base's smoothing.
  bool LinesSmoothing() const { return AntiAliased(); }
  void SetLinesSmoothing(bool smoothing) { SetAntiAliased(smoothing); }

  // Scales, parts and lines style, then the line settings.
  void Assign(const TPersistent* source) override;
  // A sampling scale's change invalidates the geometry.
  void PartChanged(TObject* part, TPartChange change) override;
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  std::unique_ptr<TGLSamplingScale> scales_[3];
  TXYZGridParts parts_ = gpX | gpY;
  TXYZGridLinesStyle linesStyle_ = glsSegments;
};

}  // namespace kv
