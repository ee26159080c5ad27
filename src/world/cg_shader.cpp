// Cg shaders: programs, their parameters, and the shader that drives a vertex and a fragment
// program around a material's drawing.
#include "world/cg_shader.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/view/cadencer.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Compiles Cg source into programs, lists their parameters and switches a vertex and a fragment
// program on and off around a material's drawing. Preparing the shader initializes both programs,
// beginning use applies them, ending use takes them back, and releasing finalizes them. Runtime
// errors arrive through a callback that throws, so a failing call leaves by exception; the shader
// catches it, disables itself and reports the message. The callback knows which program to name
// from a shared pointer that Initialize and Apply set before they call the runtime.
KV_CLASS_IMPL(TCgParameter, TObject)
KV_REGISTER_CLASS(TCgProgram, TGLUpdateAbleObject)
KV_REGISTER_CLASS(TCgVertexProgram, TCgProgram)
KV_REGISTER_CLASS(TCgFragmentProgram, TCgProgram)
KV_REGISTER_CLASS(TCustomCgShader, TGLShader)
KV_REGISTER_CLASS(TCadencableCustomCgShader, TCustomCgShader)
KV_REGISTER_CLASS(TCgShader, TCustomCgShader)

namespace {

// The program that was last compiled or bound: the runtime's errors are reported against it.
TCgProgram* currentProgram = nullptr;

// The initializer is used for its side effect: the handler is installed during static
// initialization, ahead of any shader's use.
const bool errorHandlerInstalled = (cgSetErrorCallback(&CgErrorHandler), true);

// Cg numbers each value-type family as 1 x 1 .. 1 x 4 vectors from `first`, then matrices.
bool IsVector(CGtype type, CGtype first, int size) { return type == first + size - 1; }
// Accepts the 16 shapes of a family, for float 1049 to 1064. Whether the matrix is square is
// checked by the runtime when the value is set.
bool IsMatrix(CGtype type, CGtype first1x1) { return type >= first1x1 && type < first1x1 + 16; }

}  // namespace

void CgErrorHandler() {
  // Reading the error also clears it, so the next failure starts from a clean state.
  const TCgError error = cgGetError();
  std::string message = "[" + (currentProgram ? currentProgram->LongName() : std::string()) + "] " +
                        cgGetErrorString(error) + "\n";
  if (currentProgram) message += cgGetLastListing(currentProgram->CgContext());
  // Unwinds through the runtime function that failed, so callers get no return value from it.
  throw EGLCGShaderException(message);
}

// ---- TCgParameter

TCgParameter::TCgParameter(TCgProgram* owner, std::string name, CGparameter handle, CGtype valueType,
                           TCgDirection direction, TCgVariability variability)
    : owner_(owner), name_(std::move(name)), handle_(handle), valueType_(valueType), direction_(direction),
      variability_(variability) {}

std::string TCgParameter::LongName() const { return owner_->LongName() + "." + name_; }

void TCgParameter::CheckType(bool fits) const {
  if (fits) return;
  const std::string message = "[" + LongName() + "]: Parameter type mismatch.";
  KV_ASSERT_MSG(false, message.c_str());
}

// Half and fixed parameters are accepted like float ones, since the values are handed over as
// floats in each case.
void TCgParameter::AssignVector3(const TAffineVector3f& value) {
  CheckType(IsVector(valueType_, kCgFloat, 3) || IsVector(valueType_, kCgHalf, 3) || IsVector(valueType_, kCgFixed, 3));
  const float values[3] = {value.x, value.y, value.z};
  cgGLSetParameter3fv(handle_, values);
}

void TCgParameter::AssignVector4(const TVector4f& value) {
  CheckType(IsVector(valueType_, kCgFloat, 4) || IsVector(valueType_, kCgHalf, 4) || IsVector(valueType_, kCgFixed, 4));
  const float values[4] = {value.x, value.y, value.z, value.w};
  cgGLSetParameter4fv(handle_, values);
}

void TCgParameter::AssignSampler2D(GLuint textureName) {
  CheckType(valueType_ == kCgSampler2D);
  cgGLSetTextureParameter(handle_, textureName);
}

// Copies the state matrix as it is now; call it again after the matrix has changed.
void TCgParameter::AssignStateMatrix(TCgGLStateMatrix matrix, TCgGLMatrixTransform transform) {
  CheckType(IsMatrix(valueType_, kCgFloat1x1) || IsMatrix(valueType_, kCgHalf1x1) || IsMatrix(valueType_, kCgFixed1x1));
  cgGLSetStateMatrixParameter(handle_, matrix, transform);
}

// ---- TCgProgram

TCgProgram::TCgProgram(TPersistent* owner, bool vertex) : TGLUpdateAbleObject(owner), vertex_(vertex) {}

TCgProgram::~TCgProgram() {
  // Keeps the error handler from naming a program that no longer exists.
  if (currentProgram == this) currentProgram = nullptr;
  // The parameters hold handles into the context, so they go before it does.
  parameters_.clear();
  if (context_) cgDestroyContext(context_);
}

// Compiles nothing by itself: the text is kept for the next Initialize and the change is
// signalled.
void TCgProgram::SetCode(std::vector<std::string> lines) {
  code_ = std::move(lines);
  SignalChange(this);
}

void TCgProgram::SetCodeText(std::string_view text) { SetCode(SplitLines(text)); }

void TCgProgram::SetProgramName(const std::string& name) {
  if (name == programName_) return;
  programName_ = name;
  SignalChange(this);
}

void TCgProgram::SetPrecision(TPrecisionSetting precision) {
  if (precision == precision_) return;
  precision_ = precision;
  SignalChange(this);
}

void TCgProgram::ChooseProfile(bool detectLatest, CGprofile profile) {
  detectLatest_ = detectLatest;
  // For the latest profile the old value stays until Initialize asks the runtime, as the answer
  // depends on what OpenGL offers.
  if (!detectLatest) cgProfile_ = profile;
}

CGprofile TCgProgram::GetLatestProfile() const { return cgGLGetLatestProfile(vertex_ ? kCgGLVertex : kCgGLFragment); }

// Translates and compiles the code, then lists the parameters. It either succeeds as a whole or
// throws with the context destroyed again. Finalize has to come between two calls.
void TCgProgram::Initialize() {
  KV_ASSERT_MSG(context_ == nullptr, "The Cg program is compiled already.");
  std::string source;
  for (const std::string& line : code_) source.append(line).push_back('\n');
  source = Trim(source);
  // Blank code is no error: no context is made and the program takes no part in the drawing.
  if (source.empty()) return;
  // The runtime reads arguments up to a nullptr, so the list must end with one.
  const char* fastPrecision[] = {"-fastprecision", nullptr};
  const char** arguments = precision_ == psFast ? fastPrecision : nullptr;
  context_ = cgCreateContext();
  // Set before the first call that can fail, so that the message carries this program's name and
  // listing.
  currentProgram = this;
  try {
    if (detectLatest_) cgProfile_ = GetLatestProfile();
    cgGLSetOptimalOptions(cgProfile_);
    if (programName_.empty()) programName_ = "main";
    program_ = cgCreateProgram(context_, kCgSource, source.c_str(), cgProfile_, programName_.c_str(), arguments);
    if (!program_) throw EGLCGShaderException("[" + LongName() + "] " + cgGetLastListing(context_));
    cgGLLoadProgram(program_);
    ListParameters();
  } catch (...) {
    parameters_.clear();
    // The member is already null when the context is destroyed, so a later Initialize passes its
    // check and the destructor does not destroy it twice.
    cgDestroyContext(std::exchange(context_, nullptr));
    program_ = nullptr;
    throw;
  }
}

// Walks the runtime's list and wraps each handle. The wrappers are good only as long as the
// context, which is why they are cleared wherever it is destroyed.
void TCgProgram::ListParameters() {
  parameters_.clear();
  for (CGparameter p = cgGetFirstLeafParameter(program_, kCgProgramNamespace); p; p = cgGetNextLeafParameter(p))
    parameters_.push_back(std::make_unique<TCgParameter>(this, cgGetParameterName(p), p, cgGetParameterType(p),
                                                         cgGetParameterDirection(p), cgGetParameterVariability(p)));
}

void TCgProgram::Finalize() {
  if (!context_) return;
  programName_.clear();
  parameters_.clear();
  cgDestroyContext(std::exchange(context_, nullptr));
  program_ = nullptr;
}

void TCgProgram::Apply(TObject* sender) {
  if (!Compiled() || !enabled_) return;
  currentProgram = this;
  // Bound before its profile is enabled: the runtime then only notes the program and links and
  // uploads once, in the next call.
  cgGLBindProgram(program_);
  cgGLEnableProfile(cgProfile_);
  // Runs with the program in use, so uniform values set in the event go to OpenGL at once.
  if (OnApply) OnApply(this, sender);
}

void TCgProgram::UnApply() {
  if (!Compiled() || !enabled_) return;
  // Called before the profile is disabled, while the program is still in use.
  if (OnUnApply) OnUnApply(this);
  cgGLDisableProfile(cgProfile_);
}

// Compares names exactly and gives nullptr when there is no such parameter, so callers have to
// check.
TCgParameter* TCgProgram::ParameterNamed(const std::string& name) const {
  for (const auto& parameter : parameters_)
    if (parameter->Name() == name) return parameter.get();
  return nullptr;
}

// A vertex program with entry main in a shader named Water gives "Water.VP.main"; without a
// component as owner the first part is empty.
std::string TCgProgram::LongName() const {
  auto* shader = dynamic_cast<const TComponent*>(Owner());
  return (shader ? shader->Name() : std::string()) + (vertex_ ? ".VP." : ".FP.") + programName_;
}

// ---- TCgVertexProgram, TCgFragmentProgram

namespace {
// Both tables are indexed directly by the profile enums, so their order must follow the order of
// the enum values.
constexpr CGprofile kVertexProfiles[] = {kCgProfileUnknown, kCgProfileVP20, kCgProfileVP30, kCgProfileVP40,
                                         kCgProfileARBVP1};
constexpr CGprofile kFragmentProfiles[] = {kCgProfileUnknown, kCgProfileFP20, kCgProfileFP30, kCgProfileFP40,
                                           kCgProfileARBFP1};
}  // namespace

void TCgVertexProgram::SetProfile(TCgVPProfile profile) {
  if (profile == profile_) return;
  profile_ = profile;
  ChooseProfile(profile == vpDetectLatest, kVertexProfiles[profile]);
}

void TCgFragmentProgram::SetProfile(TCgFPProfile profile) {
  if (profile == profile_) return;
  profile_ = profile;
  ChooseProfile(profile == fpDetectLatest, kFragmentProfiles[profile]);
}

void TCgFragmentProgram::SetManageTexture(bool manage) {
  manageTexture_ = manage;
  // Before compiling there is no context to tell; the stored flag is then passed on by Initialize.
  if (Compiled()) cgGLSetManageTextureParameters(CgContext(), manage);
}

void TCgFragmentProgram::Initialize() {
  TCgProgram::Initialize();
  // Each compile makes a new context, which starts with texture managing off, so the flag has to
  // be set again.
  if (manageTexture_ && Compiled()) cgGLSetManageTextureParameters(CgContext(), true);
}

// ---- TCustomCgShader

TCustomCgShader::TCustomCgShader(TComponent* owner)
    : TGLShader(owner),
      vertexProgram_(std::make_unique<TCgVertexProgram>(this)),
      fragmentProgram_(std::make_unique<TCgFragmentProgram>(this)) {}

// Released here, while the two programs that DoRelease finalizes still exist.
TCustomCgShader::~TCustomCgShader() { ReleaseShader(); }

bool TCustomCgShader::IsSupported() const {
  return GLCaps.ARB_shader_objects && GLCaps.ARB_vertex_program && GLCaps.ARB_vertex_shader &&
         GLCaps.ARB_fragment_shader;
}

// True in the designer unless drawing there was asked for; preparing, beginning and ending use
// then do nothing.
bool TCustomCgShader::Idle() const { return (ComponentState() & csDesigning) && !designEnable_; }

void TCustomCgShader::DoPrepare() {
  if (Idle()) return;
  if (!IsSupported()) {
    SetEnabled(false);
    return ReportInitFailure("");
  }
  try {
    vertexProgram_->Initialize();
    fragmentProgram_->Initialize();
    // Inside the try block, so an exception from the event disables the shader just as a failed
    // compile does.
    if (OnInitialize) OnInitialize(this);
  } catch (const std::exception& e) {
    SetEnabled(false);  // releases the shader: both programs are finalized
    ReportInitFailure(e.what());
  }
}

void TCustomCgShader::DoRelease() {
  vertexProgram_->Finalize();
  fragmentProgram_->Finalize();
}

void TCustomCgShader::DoBeginUse(TRenderContextInfo& rci, TObject* sender) {
  if (Idle()) return;
  try {
    // The vertex program goes first and for a moment runs alone; applying the fragment program
    // then switches to the pair of both. Either step may link and so may throw.
    vertexProgram_->Apply(sender);
    fragmentProgram_->Apply(sender);
  } catch (const EGLCGShaderException& e) {
    // The programs compiled but do not link together: as after a failed compile, the shader
    // leaves its materials, which draw plain, and the failure is reported this once.
    const std::string message = e.what();
    SetEnabled(false);  // releases the shader: both programs are finalized
    return ReportInitFailure(message);
  }
  ForgetManagedTextureUnits(rci);
}

bool TCustomCgShader::DoEndUse(TRenderContextInfo& rci) {
  if (Idle()) return false;
  vertexProgram_->UnApply();  // the fragment program, alone on now, binds again, its textures too
  fragmentProgram_->UnApply();
  ForgetManagedTextureUnits(rci);
  // Reached after both profiles are off, so no program object of the runtime stays in use.
  return false;
}

void TCustomCgShader::ForgetManagedTextureUnits(TRenderContextInfo& rci) const {
  // A program that manages its textures binds them on its sampler units as it binds, behind the
  // state cache: what the cache holds there is no longer known.
  if (fragmentProgram_->ManageTexture() && rci.glStates) rci.glStates->ForgetBoundTextures();
}

// ---- TCadencableCustomCgShader

TCadencableCustomCgShader::~TCadencableCustomCgShader() { SetCadencer(nullptr); }

// Keeps the free notification in step with the pointer: it is withdrawn from the old cadencer and
// requested from the new one, so that Notification hears when that one is destroyed.
void TCadencableCustomCgShader::SetCadencer(TGLCadencer* cadencer) {
  if (cadencer == cadencer_) return;
  if (cadencer_) cadencer_->RemoveFreeNotification(this);
  cadencer_ = cadencer;
  if (cadencer_) cadencer_->FreeNotification(this);
}

void TCadencableCustomCgShader::DoPrepare() {
  if (!cadencer_) {
    // Disabled before the throw, so that the shader does not stay enabled without its cadencer.
    SetEnabled(false);
    throw EGLCGShaderException(Format("Error: Cadencer not defined for  the '%s' component", ClassName()));
  }
  TCustomCgShader::DoPrepare();
}

void TCadencableCustomCgShader::Notification(TComponent* component, TOperation operation) {
  TCustomCgShader::Notification(component, operation);
  if (operation != opRemove || component != cadencer_) return;
  // The cadencer is going away, so the pointer is dropped directly, without SetCadencer calling
  // back into it, and the shader is switched off.
  cadencer_ = nullptr;
  SetEnabled(false);
}

}  // namespace kv
