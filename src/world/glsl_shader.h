// Shaders written in the OpenGL Shading Language: TGLShaderProgram holds one program text,
// TGLCustomShader a vertex and a fragment program, TGLCustomGLSLShader compiles and links them into
// one program object that is current while a material draws, and TGLSLShaderParameter reads and
// writes the program's uniforms.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/gl/gl_binding.h"
#include "core/material/shader.h"
#include "core/math/vector_types.h"

namespace kv {

class TGLProgramHandle;
class TGLStateCache;
class TGLTexture;
class TGLCustomShader;

KV_EXCEPTION(EGLCustomShaderException, EGLShaderException);
KV_EXCEPTION(EGLSLShaderException, EGLCustomShaderException);

// One program text of a shader and its switch. Writing the code enables the program (without
// releasing the shader: a changed text takes effect once the shader is prepared again).
class TGLShaderProgram : public TPersistent {
  KV_CLASS(TGLShaderProgram)
public:
  // Empty and disabled.
  explicit TGLShaderProgram(TGLCustomShader* owner = nullptr) : owner_(owner) {}

  const std::vector<std::string>& Code() const { return code_; }
  // Copies the lines and enables the program.
  void SetCode(std::vector<std::string> lines);
  // Splits the text at its line ends, as SetCode.
  void SetCodeText(std::string_view text);
  // The lines joined, each ended by a line feed.
  std::string Text() const;
  bool Enabled() const { return enabled_; }
  // Enabling releases the owning shader, so that the next use compiles the program.
  void SetEnabled(bool enabled);
  // From another program: its switch and its code.
  void Assign(const TPersistent* source) override;

protected:
  // Releases the owning shader.
  virtual void ReleaseOwner();

private:
  TGLCustomShader* owner_;
  std::vector<std::string> code_;
  bool enabled_ = false;
};

// A shader made of a vertex and a fragment program.
class TGLCustomShader : public TGLShader {
  KV_CLASS(TGLCustomShader)
public:
  explicit TGLCustomShader(TComponent* owner = nullptr);
  ~TGLCustomShader() override;

  TGLShaderProgram* FragmentProgram() const { return fragmentProgram_.get(); }
  TGLShaderProgram* VertexProgram() const { return vertexProgram_.get(); }
  // From another custom shader: both programs, then the shader's own settings.
  void Assign(const TPersistent* source) override;

private:
  std::unique_ptr<TGLShaderProgram> fragmentProgram_, vertexProgram_;
};

// A uniform of a shader program, read and written in the shader's own types.
class TGLCustomShaderParameter {
public:
  virtual ~TGLCustomShaderParameter() = default;
  virtual float AsFloat() const = 0;
  virtual int AsInteger() const = 0;
  virtual TVector2f AsVector2f() const = 0;
  virtual std::array<int, 2> AsVector2i() const = 0;
  virtual TAffineVector3f AsVector3f() const = 0;
  virtual std::array<int, 3> AsVector3i() const = 0;
  virtual TVector4f AsVector4f() const = 0;
  virtual std::array<int, 4> AsVector4i() const = 0;
  virtual void SetAsFloat(float value) = 0;
  virtual void SetAsInteger(int value) = 0;
  virtual void SetAsVector2i(const std::array<int, 2>& value) = 0;
  virtual void SetAsVector3i(const std::array<int, 3>& value) = 0;
  virtual void SetAsVector4i(const std::array<int, 4>& value) = 0;
  virtual void SetAsVector2f(const TVector2f& value) = 0;
  virtual void SetAsVector3f(const TAffineVector3f& value) = 0;
  virtual void SetAsVector4f(const TVector4f& value) = 0;
  // Matrices column after column, as OpenGL keeps them.
  virtual std::array<float, 4> AsMatrix2f() const = 0;
  virtual TAffineMatrix3f AsMatrix3f() const = 0;
  virtual TMatrix AsMatrix4f() const = 0;
  virtual void SetAsMatrix2f(const std::array<float, 4>& value) = 0;
  virtual void SetAsMatrix3f(const TAffineMatrix3f& value) = 0;
  virtual void SetAsMatrix4f(const TMatrix& value) = 0;
  // The integer uniform at another location of the same program.
  virtual int IntegerAt(GLint location) const = 0;
  // Binds the texture name to the target on texture unit `unit` and points the sampler at that unit;
  // unit 0 is selected afterwards. While its shader draws, the bind goes through the drawing's state
  // cache, so that the cache's record of the unit's texture stays true.
  virtual void BindTexture(int unit, GLenum target, GLuint texture) = 0;
};

// One uniform of a GLSL program: reads go to the program, writes to the program in use.
class TGLSLShaderParameter : public TGLCustomShaderParameter {
public:
  TGLProgramHandle* Program = nullptr;
  GLint Location = -1;
  TGLStateCache* States = nullptr;  // the drawing's state cache while the shader is in use

  float AsFloat() const override;
  int AsInteger() const override;
  TVector2f AsVector2f() const override;
  std::array<int, 2> AsVector2i() const override;
  TAffineVector3f AsVector3f() const override;
  std::array<int, 3> AsVector3i() const override;
  TVector4f AsVector4f() const override;
  std::array<int, 4> AsVector4i() const override;
  void SetAsFloat(float value) override;
  void SetAsInteger(int value) override;
  void SetAsVector2i(const std::array<int, 2>& value) override;
  void SetAsVector3i(const std::array<int, 3>& value) override;
  void SetAsVector4i(const std::array<int, 4>& value) override;
  void SetAsVector2f(const TVector2f& value) override;
  void SetAsVector3f(const TAffineVector3f& value) override;
  void SetAsVector4f(const TVector4f& value) override;
  std::array<float, 4> AsMatrix2f() const override;
  TAffineMatrix3f AsMatrix3f() const override;
  TMatrix AsMatrix4f() const override;
  void SetAsMatrix2f(const std::array<float, 4>& value) override;
  void SetAsMatrix3f(const TAffineMatrix3f& value) override;
  void SetAsMatrix4f(const TMatrix& value) override;
  int IntegerAt(GLint location) const override;
  void BindTexture(int unit, GLenum target, GLuint texture) override;

private:
  // The uniform's values into a buffer of 16 (a 4 x 4 matrix at most).
  std::array<float, 16> Floats() const;
  std::array<GLint, 16> Integers(GLint location) const;
};

// Binds the texture (uploaded when needed) as a 2D texture to the sampler on texture unit `unit`.
void SetTextureUniform(TGLCustomShaderParameter& parameter, int unit, TGLTexture& texture);

class TGLCustomGLSLShader : public TGLCustomShader {
  KV_CLASS(TGLCustomGLSLShader)
public:
  using TShaderEvent = std::function<void(TGLCustomGLSLShader* shader)>;
  using TUnApplyEvent = std::function<void(TGLCustomGLSLShader* shader, bool& thirdPass)>;

  explicit TGLCustomGLSLShader(TComponent* owner = nullptr);
  ~TGLCustomGLSLShader() override;

  // Needs GL_ARB_shader_objects, GL_ARB_vertex_program, GL_ARB_vertex_shader and
  // GL_ARB_fragment_shader.
  bool IsSupported() const override;
  // The linked program; nullptr until prepared and after a failure or a release.
  TGLProgramHandle* ProgramHandle() const { return programHandle_.get(); }
  // The shared parameter aimed at the uniform (an unknown uniform fails an assertion). Each call
  // re-aims the same object.
  TGLCustomShaderParameter* GetParam(const std::string& uniformName);
  TGLCustomShaderParameter* SharedParameter() const { return parameter_.get(); }
  // From another GLSL shader: the programs and settings; the program is prepared again.
  void Assign(const TPersistent* source) override;

  TShaderEvent OnInitialize;  // once the program links, with it current
  TShaderEvent OnApply;       // after the program is made current for a drawing
  TUnApplyEvent OnUnApply;    // before it stops; thirdPass := true asks for another pass

protected:
  // Compiles and links the enabled programs; a failure leaves the shader disabled without a
  // program and reports it (FailedInitAction decides whether that raises).
  void DoPrepare() override;
  void DoRelease() override;
  void DoBeginUse(TRenderContextInfo& rci, TObject* sender) override;
  bool DoEndUse(TRenderContextInfo& rci) override;
  // OnInitialize with the program current.
  virtual void DoInitialize();
  // Makes the program current for a drawing, its parameter binding textures through the drawing's
  // state cache; StopUsingProgram selects texture unit 0 and makes no program current.
  void StartUsingProgram(TRenderContextInfo& rci);
  void StopUsingProgram();

private:
  // Frees the program, disables the shader, then reports the failure.
  void FailPreparation(const std::string& message);
  void BuildProgram();

  std::unique_ptr<TGLProgramHandle> programHandle_;
  std::unique_ptr<TGLSLShaderParameter> parameter_;
};

// The GLSL shader for programs given by the application.
class TGLSLShader : public TGLCustomGLSLShader {
  KV_CLASS(TGLSLShader)
public:
  using TGLCustomGLSLShader::TGLCustomGLSLShader;
};

}  // namespace kv
