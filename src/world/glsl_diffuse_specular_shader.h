// Ready-made per-pixel lighting shaders: a diffuse term clamped to [0, 1] and a specular term
// pow(dot(reflect(camera, -normal), light), SpecularPower) clamped to [0, 0.95], for light 0 or for
// lights 0 .. LightCount - 1 ("ML"), with the texture of unit 0 or a material library's texture
// ("MT"), and the light colours of OpenGL or three colours of the shader ("AM"). Each writes its
// program texts when it is prepared and sends its settings as uniforms at every use.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/material/gl_color.h"
#include "world/glsl_shader.h"

namespace kv {

class TGLMaterialLibrary;
class TGLTexture;

KV_EXCEPTION(EGLSLDiffuseSpecularShaderException, EGLSLShaderException);

// The program texts, one line an entry. `specularOutsideTexture` adds the specular term after the
// texture instead of modulating it with the texture.
std::vector<std::string> DiffuseSpecularVertexProgram();                                  // light 0
std::vector<std::string> DiffuseSpecularFragmentProgram(bool specularOutsideTexture);     // OpenGL's colours
std::vector<std::string> DiffuseSpecularFragmentProgramAM(bool specularOutsideTexture);   // the shader's colours
std::vector<std::string> MLDiffuseSpecularVertexProgram();
// Per-light terms for lights 0 .. lightCount - 1; with several lights and a compensation other than
// 1, the colour is scaled by ((lightCount - 1) * compensation + 1) / lightCount.
std::vector<std::string> MLDiffuseSpecularFragmentProgram(int lightCount, float lightCompensation,
                                                          bool specularOutsideTexture);

// The settings every variant shares.
class TGLBaseCustomGLSLDiffuseSpecular : public TGLCustomGLSLShader {
  KV_CLASS(TGLBaseCustomGLSLDiffuseSpecular)
public:
  using TGLCustomGLSLShader::TGLCustomGLSLShader;

  // Read at every use (uniforms "SpecularPower" and "LightIntensity").
  float SpecularPower() const { return specularPower_; }
  void SetSpecularPower(float power) { specularPower_ = power; }
  float LightPower() const { return lightPower_; }
  void SetLightPower(float power) { lightPower_ = power; }
  bool SpecularOutsideTexture() const { return specularOutsideTexture_; }
  // Releases the shader: the next use writes and compiles the programs again.
  void SetSpecularOutsideTexture(bool flag);

protected:
  // Writes the variant's program texts, then compiles and links them.
  void DoPrepare() override;
  // Makes the program current and sends the settings (OnApply is not fired).
  void DoBeginUse(TRenderContextInfo& rci, TObject* sender) override;
  // Texture unit 0 selected, no program current; one pass.
  bool DoEndUse(TRenderContextInfo& rci) override;
  virtual std::vector<std::string> VertexLines() const = 0;
  virtual std::vector<std::string> FragmentLines() const = 0;
  // The variant's texture and colour uniforms; here the sampler "MainTexture" reads unit 0.
  virtual void ApplyTextureAndColors();

private:
  float specularPower_ = 8;
  float lightPower_ = 1;
  bool specularOutsideTexture_ = false;
};

// Variants that take their texture from a material library.
class TGLBaseGLSLDiffuseSpecularShaderMT : public TGLBaseCustomGLSLDiffuseSpecular {
  KV_CLASS(TGLBaseGLSLDiffuseSpecularShaderMT)
public:
  using TGLBaseCustomGLSLDiffuseSpecular::TGLBaseCustomGLSLDiffuseSpecular;
  ~TGLBaseGLSLDiffuseSpecularShaderMT() override;

  TGLMaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
  // Follows the library's destruction; applies a texture name given before there was a library.
  virtual void SetMaterialLibrary(TGLMaterialLibrary* library);
  // Not owned; nullptr draws with whatever texture unit 0 holds.
  TGLTexture* MainTexture() const { return mainTexture_; }
  void SetMainTexture(TGLTexture* texture);
  // The name of the library material whose texture is MainTexture; empty when none.
  std::string MainTextureName() const;
  // MainTexture := the texture of the named library material (a missing one raises). Without a
  // library the name waits for one, and outside loading EGLSLDiffuseSpecularShaderException
  // "Error: Material Library not defined!" is raised.
  void SetMainTextureName(const std::string& name);

  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Binds MainTexture to the sampler "MainTexture" on unit 0.
  void ApplyTextureAndColors() override;

private:
  TGLMaterialLibrary* materialLibrary_ = nullptr;
  TGLTexture* mainTexture_ = nullptr;
  // MainTexture belongs to a material of the library: it goes with the library. (By the time the
  // library's removal is told, its materials are gone and cannot be asked.)
  bool textureOfLibrary_ = false;
  std::string pendingTextureName_;
};

// The light count and compensation of the multi-light variants; changing either releases the shader.
template <class Base>
class TGLMultiLightDiffuseSpecular : public Base {
public:
  using Base::Base;
  int LightCount() const { return lightCount_; }
  // At least 1 ("Error: This shader needs at least one LightSource!" otherwise, keeping the count).
  void SetLightCount(int count);
  float LightCompensation() const { return lightCompensation_; }
  void SetLightCompensation(float compensation) {
    lightCompensation_ = compensation;
    this->ReleaseShader();
  }

protected:
  std::vector<std::string> VertexLines() const override { return MLDiffuseSpecularVertexProgram(); }
  std::vector<std::string> FragmentLines() const override {
    return MLDiffuseSpecularFragmentProgram(lightCount_, lightCompensation_, this->SpecularOutsideTexture());
  }

private:
  int lightCount_ = 1;
  float lightCompensation_ = 1;
};

void CheckLightCount(int count);

template <class Base>
void TGLMultiLightDiffuseSpecular<Base>::SetLightCount(int count) {
  CheckLightCount(count);
  lightCount_ = count;
  this->ReleaseShader();
}

// Light 0, the texture of unit 0.
class TGLCustomGLSLDiffuseSpecularShader : public TGLBaseCustomGLSLDiffuseSpecular {
  KV_CLASS(TGLCustomGLSLDiffuseSpecularShader)
public:
  using TGLBaseCustomGLSLDiffuseSpecular::TGLBaseCustomGLSLDiffuseSpecular;

protected:
  std::vector<std::string> VertexLines() const override { return DiffuseSpecularVertexProgram(); }
  std::vector<std::string> FragmentLines() const override {
    return DiffuseSpecularFragmentProgram(SpecularOutsideTexture());
  }
};

// Light 0, the library texture.
class TGLCustomGLSLDiffuseSpecularShaderMT : public TGLBaseGLSLDiffuseSpecularShaderMT {
  KV_CLASS(TGLCustomGLSLDiffuseSpecularShaderMT)
public:
  using TGLBaseGLSLDiffuseSpecularShaderMT::TGLBaseGLSLDiffuseSpecularShaderMT;

protected:
  std::vector<std::string> VertexLines() const override { return DiffuseSpecularVertexProgram(); }
  std::vector<std::string> FragmentLines() const override {
    return DiffuseSpecularFragmentProgram(SpecularOutsideTexture());
  }
};

// Light 0's position, the shader's own ambient, diffuse and specular colours, the library texture.
class TGLCustomGLSLDiffuseSpecularShaderAM : public TGLBaseGLSLDiffuseSpecularShaderMT {
  KV_CLASS(TGLCustomGLSLDiffuseSpecularShaderAM)
public:
  explicit TGLCustomGLSLDiffuseSpecularShaderAM(TComponent* owner = nullptr);
  ~TGLCustomGLSLDiffuseSpecularShaderAM() override;

  TGLColor* AmbientColor() const { return ambientColor_.get(); }    // (0.15, 0.15, 0.15, 1)
  TGLColor* DiffuseColor() const { return diffuseColor_.get(); }    // (1, 1, 1, 1)
  TGLColor* SpecularColor() const { return specularColor_.get(); }  // (1, 1, 1, 1)
  // The mean alpha of the three colours; the write sets all three.
  float Alpha() const;
  void SetAlpha(float alpha);

protected:
  std::vector<std::string> VertexLines() const override { return DiffuseSpecularVertexProgram(); }
  std::vector<std::string> FragmentLines() const override {
    return DiffuseSpecularFragmentProgramAM(SpecularOutsideTexture());
  }
  // The library texture, then "AmbientColor", "DiffuseColor" and "SpecularColor".
  void ApplyTextureAndColors() override;

private:
  std::unique_ptr<TGLColor> ambientColor_, diffuseColor_, specularColor_;
};

class TGLCustomGLSLMLDiffuseSpecularShader
    : public TGLMultiLightDiffuseSpecular<TGLBaseCustomGLSLDiffuseSpecular> {
  KV_CLASS(TGLCustomGLSLMLDiffuseSpecularShader)
public:
  using TGLMultiLightDiffuseSpecular::TGLMultiLightDiffuseSpecular;
};

class TGLCustomGLSLMLDiffuseSpecularShaderMT
    : public TGLMultiLightDiffuseSpecular<TGLBaseGLSLDiffuseSpecularShaderMT> {
  KV_CLASS(TGLCustomGLSLMLDiffuseSpecularShaderMT)
public:
  using TGLMultiLightDiffuseSpecular::TGLMultiLightDiffuseSpecular;
};

// The variants as components.
class TGLSLDiffuseSpecularShader : public TGLCustomGLSLDiffuseSpecularShader {
  KV_CLASS(TGLSLDiffuseSpecularShader)
public:
  using TGLCustomGLSLDiffuseSpecularShader::TGLCustomGLSLDiffuseSpecularShader;
};

class TGLSLDiffuseSpecularShaderMT : public TGLCustomGLSLDiffuseSpecularShaderMT {
  KV_CLASS(TGLSLDiffuseSpecularShaderMT)
public:
  using TGLCustomGLSLDiffuseSpecularShaderMT::TGLCustomGLSLDiffuseSpecularShaderMT;
};

class TGLSLDiffuseSpecularShaderAM : public TGLCustomGLSLDiffuseSpecularShaderAM {
  KV_CLASS(TGLSLDiffuseSpecularShaderAM)
public:
  using TGLCustomGLSLDiffuseSpecularShaderAM::TGLCustomGLSLDiffuseSpecularShaderAM;
};

class TGLSLMLDiffuseSpecularShader : public TGLCustomGLSLMLDiffuseSpecularShader {
  KV_CLASS(TGLSLMLDiffuseSpecularShader)
public:
  using TGLCustomGLSLMLDiffuseSpecularShader::TGLCustomGLSLMLDiffuseSpecularShader;
};

class TGLSLMLDiffuseSpecularShaderMT : public TGLCustomGLSLMLDiffuseSpecularShaderMT {
  KV_CLASS(TGLSLMLDiffuseSpecularShaderMT)
public:
  using TGLCustomGLSLMLDiffuseSpecularShaderMT::TGLCustomGLSLMLDiffuseSpecularShaderMT;
};

}  // namespace kv
