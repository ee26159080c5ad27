// TGLFaceProperties: the lighting colours, shininess and polygon mode of one side of a face.
#pragma once
#include <memory>

#include "core/material/gl_color.h"

namespace kv {

struct TRenderContextInfo;

enum TPolygonMode { pmFill, pmLines, pmPoints };
// The OpenGL polygon mode: GL_FILL, GL_LINE, GL_POINT.
int PolygonModeToGLEnum(TPolygonMode mode);

// Shininess is a specular exponent of 0 to 128 (OpenGL refuses anything larger).
using TShininess = uint8_t;
constexpr int kMaxShininess = 128;

class TGLFaceProperties : public TGLUpdateAbleObject {
  KV_CLASS(TGLFaceProperties)
public:
  explicit TGLFaceProperties(TPersistent* owner);

  TGLColor* Ambient() const { return &ambient_; }    // (0.2, 0.2, 0.2, 1)
  TGLColor* Diffuse() const { return &diffuse_; }    // (0.8, 0.8, 0.8, 1)
  TGLColor* Specular() const { return &specular_; }  // (0, 0, 0, 1)
  TGLColor* Emission() const { return &emission_; }  // (0, 0, 0, 1)
  // Copy the given colour's value, then signal.
  void SetAmbient(const TGLColor* color) { ambient_.Assign(color); }
  void SetDiffuse(const TGLColor* color) { diffuse_.Assign(color); }
  void SetSpecular(const TGLColor* color) { specular_.Assign(color); }
  void SetEmission(const TGLColor* color) { emission_.Assign(color); }

  TPolygonMode PolygonMode() const { return polygonMode_; }
  void SetPolygonMode(TPolygonMode mode);
  TShininess Shininess() const { return shininess_; }
  // Values outside 0..128 are clamped; signals only on a change.
  void SetShininess(int shininess);

  // Sends colours, shininess and polygon mode through the render context's state cache (lighting
  // on), or the diffuse colour as the current colour and the polygon mode (lighting off).
  void ApplyToState(TRenderContextInfo& rci, unsigned face);
  void ApplyAsColor(TRenderContextInfo& rci, unsigned face);

  // From other face properties: every value, then one signal; other sources are ignored.
  void Assign(const TPersistent* source) override;

private:
  // Held inline: the colours live exactly as long as the face. Mutable because the const
  // accessors hand them out for change, as parts of the face.
  mutable TGLColor ambient_, diffuse_, specular_, emission_;
  TPolygonMode polygonMode_ = pmFill;
  TShininess shininess_ = 0;
};

}  // namespace kv
