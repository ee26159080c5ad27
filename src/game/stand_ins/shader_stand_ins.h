// Stand-ins for the GLSL diffuse-specular shader and the cel shader, which are not built yet. They
// keep the settings the material loader writes, with the real classes' defaults, are supported
// everywhere and draw the material as it is.
#pragma once
#include "core/material/gl_color.h"
#include "core/material/shader.h"
#include "game/stand_ins/stand_ins.h"

namespace kv {

// A shader that leaves the material's drawing alone.
class TPlainDrawingShader : public TGLShader {
  KV_CLASS(TPlainDrawingShader)
public:
  using TGLShader::TGLShader;

protected:
  void DoBeginUse(TRenderContextInfo&, TObject*) override {}
  bool DoEndUse(TRenderContextInfo&) override { return false; }
};

// Stands in for TGLSLMLDiffuseSpecularShader (multi-light GLSL diffuse-specular shading).
class TStandInGLSLMLDiffuseSpecularShader
    : public TStandIn<TPlainDrawingShader, "TStandInGLSLMLDiffuseSpecularShader", "TGLSLMLDiffuseSpecularShader"> {
public:
  using TStandIn::TStandIn;
  float SpecularPower = 8;
  float LightPower = 1;
  int LightCount = 1;  // the lights the shader handles
  float LightCompensation = 1;
  bool SpecularOutsideTexture() const { return specularOutsideTexture_; }
  // True: the specular term is added outside the texture's contribution.
  void SetSpecularOutsideTexture(bool flag) { specularOutsideTexture_ = flag; }

private:
  bool specularOutsideTexture_ = false;
};

// The cel shader's options.
enum TGLCelShaderOption : unsigned { csoOutlines = 1, csoTextured = 2, csoNoBuildShadeTexture = 4 };
using TGLCelShaderOptions = unsigned;  // a set of TGLCelShaderOption bits

// Stands in for TGLCelShader (cel shading with outlines).
class TStandInCelShader : public TStandIn<TPlainDrawingShader, "TStandInCelShader", "TGLCelShader"> {
public:
  explicit TStandInCelShader(TComponent* owner = nullptr);
  float OutlineWidth() const { return outlineWidth_; }
  void SetOutlineWidth(float width);
  TGLCelShaderOptions CelShaderOptions() const { return options_; }
  void SetCelShaderOptions(TGLCelShaderOptions options);
  TGLColor* OutlineColor() const { return outlineColor_.get(); }  // (0, 0, 0, 1)

private:
  float outlineWidth_ = 3;
  TGLCelShaderOptions options_ = csoOutlines;
  std::unique_ptr<TGLColor> outlineColor_;
};

}  // namespace kv
