// TGLCelShader: a cartoon look. An ARB vertex program turns light 0's diffuse term into a
// coordinate of a one-dimensional shade texture of a few flat intensity steps; an optional second
// pass draws the back faces as thick lines in the outline colour, which leaves a rim round the
// silhouette.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/gl/gl_binding.h"
#include "core/material/gl_color.h"
#include "core/material/shader.h"

namespace kv {

class TGLStateCache;

class TGLTexture;

enum TGLCelShaderOption : unsigned { csoOutlines = 1, csoTextured = 2, csoNoBuildShadeTexture = 4 };
using TGLCelShaderOptions = unsigned;  // a set of TGLCelShaderOption bits

// Compiles `text` as an ARB program of `target` (GL_VERTEX_PROGRAM_ARB or GL_FRAGMENT_PROGRAM_ARB)
// into a new program name stored in `name`. Raises Exception "GL_ARB_vertex_program required!"
// (or the fragment one) without the extension, "ARB Program Error - [Handle: %d][Pos: %d][Error %s]"
// for a program the driver refuses (the name is then deleted and `name` is 0), and EOpenGLError for a
// pending GL error.
void LoadARBProgram(GLenum target, const std::string& text, GLuint& name);

class TGLCelShader : public TGLShader {
  KV_CLASS(TGLCelShader)
public:
  // Called for each step of the shade texture with its intensity, which it may change.
  using TGetIntensityEvent = std::function<void(TObject* sender, uint8_t& intensity)>;

  // Low-level style, options [csoOutlines], outline width 3 and colour opaque black; the shade
  // texture is built at the first use or at the first change of the options.
  explicit TGLCelShader(TComponent* owner = nullptr);
  ~TGLCelShader() override;
  // Builds the shade texture.
  void Loaded() override;

  TGLCelShaderOptions CelShaderOptions() const { return options_; }
  // A new value rebuilds the shade texture and compiles a new program at the next use.
  void SetCelShaderOptions(TGLCelShaderOptions options);
  float OutlineWidth() const { return outlineWidth_; }
  void SetOutlineWidth(float width);
  TGLColor* OutlineColor() const { return outlineColor_.get(); }
  void SetOutlineColor(const TGLColor* color);
  TGetIntensityEvent OnGetIntensity;  // replaces the built-in steps

  // 128 texels of 8-bit steps: with OnGetIntensity its answer, otherwise 255 above 230, 230 above
  // 150, the input + 50 above 100, else 150; alpha byte 1. Nothing with csoNoBuildShadeTexture.
  void BuildShadeTexture();
  // The texture holding the shade steps.
  TGLTexture* ShadeTexture() const { return shadeTexture_.get(); }
  // The ARB vertex program for the current options.
  std::string GenerateVertexProgram() const;
  // Deletes the compiled program, so that the next use compiles it for the current options.
  void DestroyVertexProgram();
  GLuint VertexProgramName() const { return programName_; }

protected:
  // Compiles the program at the first use (a failure disables the shader and raises), then draws
  // with lighting off through the program and the shade texture.
  void DoBeginUse(TRenderContextInfo& rci, TObject* sender) override;
  // Ends the shaded pass; with csoOutlines it then sets up the outline pass and asks for it.
  bool DoEndUse(TRenderContextInfo& rci) override;
  // The program goes with the shader's GL resources.
  void DoRelease() override { DestroyVertexProgram(); }

private:
  void BeginOutlinePass(TGLStateCache& states);

  TGLCelShaderOptions options_ = csoOutlines;
  float outlineWidth_ = 3;
  std::unique_ptr<TGLColor> outlineColor_;
  std::unique_ptr<TGLTexture> shadeTexture_;
  GLuint programName_ = 0;
  bool shadeTextureBuilt_ = false;
  bool outlinePassPending_ = false;
  bool textureToUnbind_ = false;
};

}  // namespace kv
