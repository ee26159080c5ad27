// GLSL shaders: program texts, compilation and linking, use around a drawing, uniforms.
#include "world/glsl_shader.h"

#include <algorithm>

#include "core/gl/gl_context_handles.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/material/texture.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"
#include "platform/scope_exit.h"

namespace kv {

// Turns the texts of a vertex and a fragment program into one linked GL program and keeps it
// current while something is drawn. Preparing compiles, links, initialises and validates;
// DoBeginUse and DoEndUse then bracket a drawing, and a release drops the program so that it has
// to be prepared again. One parameter object serves all uniforms of a shader: it borrows the
// program pointer and, during a drawing, the state cache. It owns neither, so each pointer is
// cleared when the program goes or the use ends.
KV_REGISTER_CLASS(TGLShaderProgram, TPersistent)
KV_REGISTER_CLASS(TGLCustomShader, TGLShader)
KV_REGISTER_CLASS(TGLCustomGLSLShader, TGLCustomShader)
KV_REGISTER_CLASS(TGLSLShader, TGLCustomGLSLShader)

// ---- TGLShaderProgram

void TGLShaderProgram::SetCode(std::vector<std::string> lines) {
  code_ = std::move(lines);
  enabled_ = true;
}

void TGLShaderProgram::SetCodeText(std::string_view text) { SetCode(SplitLines(text)); }

std::string TGLShaderProgram::Text() const {
  std::string text;
  // The line feed also ends a // comment or a # directive, which would otherwise swallow the next
  // line: {"a", "b"} becomes "a\nb\n".
  for (const std::string& line : code_) text.append(line).push_back('\n');
  return text;
}

void TGLShaderProgram::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Disabling releases nothing, so a program already linked with this text stays in use until the
  // shader is prepared again.
  if (enabled_) ReleaseOwner();
}

void TGLShaderProgram::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLShaderProgram*>(source);
  if (!other) return TPersistent::Assign(source);
  // The owner is not copied: this program keeps reporting to its own shader. Enabling may release
  // that shader before the code arrives, which is harmless because the text is read only when the
  // program is built.
  SetEnabled(other->enabled_);
  code_ = other->code_;
}

void TGLShaderProgram::ReleaseOwner() {
  if (owner_) owner_->ReleaseShader();
}

// ---- TGLCustomShader

TGLCustomShader::TGLCustomShader(TComponent* owner)
    : TGLShader(owner),
      fragmentProgram_(std::make_unique<TGLShaderProgram>(this)),
      vertexProgram_(std::make_unique<TGLShaderProgram>(this)) {}

TGLCustomShader::~TGLCustomShader() = default;

void TGLCustomShader::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLCustomShader*>(source)) {
    fragmentProgram_->Assign(other->fragmentProgram_.get());
    vertexProgram_->Assign(other->vertexProgram_.get());
  }
  TGLShader::Assign(source);
}

// ---- TGLSLShaderParameter

std::array<float, 16> TGLSLShaderParameter::Floats() const {
  // OpenGL writes as many values as the uniform has, so the buffer must hold the largest, a 4 x 4
  // matrix. Entries it leaves alone stay zero, as does the whole buffer when the location is
  // invalid.
  std::array<float, 16> values{};
  GL->glGetUniformfvARB(Program->Handle(), Location, values.data());
  return values;
}

std::array<GLint, 16> TGLSLShaderParameter::Integers(GLint location) const {
  std::array<GLint, 16> values{};
  GL->glGetUniformivARB(Program->Handle(), location, values.data());
  return values;
}

float TGLSLShaderParameter::AsFloat() const { return Floats()[0]; }
int TGLSLShaderParameter::AsInteger() const { return Integers(Location)[0]; }
TVector2f TGLSLShaderParameter::AsVector2f() const {
  const auto v = Floats();
  return {v[0], v[1]};
}
std::array<int, 2> TGLSLShaderParameter::AsVector2i() const {
  const auto v = Integers(Location);
  return {v[0], v[1]};
}
TAffineVector3f TGLSLShaderParameter::AsVector3f() const {
  const auto v = Floats();
  return {v[0], v[1], v[2]};
}
std::array<int, 3> TGLSLShaderParameter::AsVector3i() const {
  const auto v = Integers(Location);
  return {v[0], v[1], v[2]};
}
TVector4f TGLSLShaderParameter::AsVector4f() const {
  const auto v = Floats();
  return {v[0], v[1], v[2], v[3]};
}
std::array<int, 4> TGLSLShaderParameter::AsVector4i() const {
  const auto v = Integers(Location);
  return {v[0], v[1], v[2], v[3]};
}

void TGLSLShaderParameter::SetAsFloat(float value) { GL->glUniform1fARB(Location, value); }
void TGLSLShaderParameter::SetAsInteger(int value) { GL->glUniform1iARB(Location, value); }
void TGLSLShaderParameter::SetAsVector2i(const std::array<int, 2>& v) { GL->glUniform2iARB(Location, v[0], v[1]); }
void TGLSLShaderParameter::SetAsVector3i(const std::array<int, 3>& v) {
  GL->glUniform3iARB(Location, v[0], v[1], v[2]);
}
void TGLSLShaderParameter::SetAsVector4i(const std::array<int, 4>& v) {
  GL->glUniform4iARB(Location, v[0], v[1], v[2], v[3]);
}
void TGLSLShaderParameter::SetAsVector2f(const TVector2f& v) { GL->glUniform2fARB(Location, v.x, v.y); }
void TGLSLShaderParameter::SetAsVector3f(const TAffineVector3f& v) { GL->glUniform3fARB(Location, v.x, v.y, v.z); }
void TGLSLShaderParameter::SetAsVector4f(const TVector4f& v) { GL->glUniform4fARB(Location, v.x, v.y, v.z, v.w); }

std::array<float, 4> TGLSLShaderParameter::AsMatrix2f() const {
  const auto v = Floats();
  return {v[0], v[1], v[2], v[3]};
}
TAffineMatrix3f TGLSLShaderParameter::AsMatrix3f() const {
  const auto v = Floats();
  TAffineMatrix3f m;
  // Column c starts at entry 3 * c, so column 1 takes entries 3, 4 and 5.
  for (int c = 0; c < 3; ++c) m[c] = {v[3 * c], v[3 * c + 1], v[3 * c + 2]};
  return m;
}
TMatrix TGLSLShaderParameter::AsMatrix4f() const {
  const auto v = Floats();
  TMatrix m;
  std::copy_n(v.begin(), 16, m.Data());
  return m;
}
void TGLSLShaderParameter::SetAsMatrix2f(const std::array<float, 4>& value) {
  GL->glUniformMatrix2fvARB(Location, 1, GL_FALSE, value.data());
}
void TGLSLShaderParameter::SetAsMatrix3f(const TAffineMatrix3f& value) {
  // Relies on the matrix being nine floats without padding, column after column; GL_FALSE means no
  // transposing.
  GL->glUniformMatrix3fvARB(Location, 1, GL_FALSE, reinterpret_cast<const GLfloat*>(&value));
}
void TGLSLShaderParameter::SetAsMatrix4f(const TMatrix& value) {
  GL->glUniformMatrix4fvARB(Location, 1, GL_FALSE, value.Data());
}

// Leaves Location alone, so the parameter stays aimed at its own uniform.
int TGLSLShaderParameter::IntegerAt(GLint location) const { return Integers(location)[0]; }

void TGLSLShaderParameter::BindTexture(int unit, GLenum target, GLuint texture) {
  GL->glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  // Units past the cache's slots, and binds outside a drawing, where States is null, go straight
  // to OpenGL.
  if (States && unit < TGLStateCache::kTextureSlotCount)
    States->BindTextureCached(unit, target, texture);
  else
    GL->glBindTexture(target, texture);
  // A sampler holds the unit's number, not the texture name: for unit 3 it is set to 3. The write
  // reaches the program in use, so the shader's own must be current.
  GL->glUniform1iARB(Location, unit);
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
}

void SetTextureUniform(TGLCustomShaderParameter& parameter, int unit, TGLTexture& texture) {
  parameter.BindTexture(unit, GL_TEXTURE_2D, texture.EnsureUploaded());
}

// ---- TGLCustomGLSLShader

TGLCustomGLSLShader::TGLCustomGLSLShader(TComponent* owner)
    : TGLCustomShader(owner), parameter_(std::make_unique<TGLSLShaderParameter>()) {}

// Released here because, once the base destructors run, virtual calls no longer reach this class's
// DoRelease.
TGLCustomGLSLShader::~TGLCustomGLSLShader() { ReleaseShader(); }

bool TGLCustomGLSLShader::IsSupported() const {
  return GLCaps.ARB_shader_objects && GLCaps.ARB_vertex_program && GLCaps.ARB_vertex_shader &&
         GLCaps.ARB_fragment_shader;
}

TGLCustomShaderParameter* TGLCustomGLSLShader::GetParam(const std::string& uniformName) {
  KV_ASSERT_MSG(programHandle_ != nullptr, "Shader program not prepared");
  // Re-aims the shared object, so a pointer kept from an earlier call now addresses this uniform
  // too.
  parameter_->Location = programHandle_->UniformLocation(uniformName);
  return parameter_.get();
}

void TGLCustomGLSLShader::Assign(const TPersistent* source) {
  TGLCustomShader::Assign(source);
  // Copying code into a program that was already enabled releases nothing, so the old linked
  // program has to be dropped explicitly.
  if (dynamic_cast<const TGLCustomGLSLShader*>(source)) ReleaseShader();
}

void TGLCustomGLSLShader::BuildProgram() {
  const bool vertex = VertexProgram()->Enabled(), fragment = FragmentProgram()->Enabled();
  // Having nothing to build is no error: the empty handle tells DoPrepare to disable the shader
  // without a report.
  if (!vertex && !fragment) return;
  programHandle_ = TGLContextHandle::CreateAllocated<TGLProgramHandle>();
  parameter_->Program = programHandle_.get();
  programHandle_->Name = Name().empty() ? ClassName() : Name();
  if (vertex)
    programHandle_->CompileAndAttachShader(TGLVertexShaderHandle::StaticClass(), VertexProgram()->Text(), false);
  if (fragment)
    programHandle_->CompileAndAttachShader(TGLFragmentShaderHandle::StaticClass(), FragmentProgram()->Text(), false);
  // The handle is still set when this throws; FailPreparation frees it after the log has been
  // copied into the exception.
  if (!programHandle_->LinkObjects()) throw EGLSLShaderException(programHandle_->ReadInfoLog());
}

void TGLCustomGLSLShader::DoPrepare() {
  if (!IsSupported()) return FailPreparation("");
  try {
    BuildProgram();
  } catch (const std::exception& e) {
    return FailPreparation(e.what());
  }
  if (!programHandle_) return SetEnabled(false);
  try {
    // Initialisation comes before validation because validation judges the current uniform values:
    // two samplers of different types both left at their initial unit 0 would fail it.
    DoInitialize();
    if (!programHandle_->ValidateObjects()) throw EGLSLShaderException(programHandle_->ReadInfoLog());
  } catch (const std::exception& e) {
    FailPreparation(e.what());
  }
}

// Cleans up before reporting, since the report may raise and nothing after it would then run.
void TGLCustomGLSLShader::FailPreparation(const std::string& message) {
  programHandle_.reset();
  parameter_->Program = nullptr;
  SetEnabled(false);
  ReportInitFailure(message);
}

void TGLCustomGLSLShader::DoRelease() {
  TGLCustomShader::DoRelease();
  programHandle_.reset();
  parameter_->Program = nullptr;
}

void TGLCustomGLSLShader::DoInitialize() {
  if (!OnInitialize) return;
  programHandle_->StartUsing();
  // Also runs when OnInitialize throws, so the program is no longer current when DoPrepare's
  // handler frees it.
  TScopeExit stop([this] { programHandle_->StopUsing(); });
  OnInitialize(this);
}

void TGLCustomGLSLShader::StartUsingProgram(TRenderContextInfo& rci) {
  programHandle_->StartUsing();
  parameter_->States = rci.glStates;
}

void TGLCustomGLSLShader::StopUsingProgram() {
  // OnApply or OnUnApply may have left another unit selected; code after the drawing finds unit 0
  // again.
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
  programHandle_->StopUsing();
  parameter_->States = nullptr;
}

void TGLCustomGLSLShader::DoBeginUse(TRenderContextInfo& rci, TObject*) {
  if (!programHandle_) return;  // the preparation failed and disabled the shader
  StartUsingProgram(rci);
  // Called after the state cache is set, so textures bound by the handler are recorded there.
  if (OnApply) OnApply(this);
}

bool TGLCustomGLSLShader::DoEndUse(TRenderContextInfo&) {
  if (!programHandle_) return false;
  bool thirdPass = false;
  if (OnUnApply) OnUnApply(this, thirdPass);
  // When another pass is asked for, the program stays current and the parameter keeps the state
  // cache; both are let go by the call that leaves thirdPass false.
  if (!thirdPass) StopUsingProgram();
  return thirdPass;
}

}  // namespace kv
