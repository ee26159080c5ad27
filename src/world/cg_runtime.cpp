// The Cg runtime over translated GLSL programs.
#include "world/cg_runtime.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "core/gl/gl_context_handles.h"
#include "core/math/matrix_geometry.h"
#include "platform/cg_translator.h"

namespace kv {

// Runs translated Cg programs as GLSL shader objects and keeps the state that decides which
// program object OpenGL uses. A context owns its programs and a program owns its parameters, while
// one process-wide runtime state holds the bound programs, the enabled slots and the pairs linked
// so far. Control runs from creating (translation, no OpenGL) to loading (compiling) and then to
// binding and enabling, where Refresh finds or links the pair and sends it the kept values.
// Setting a value stores it first and uploads it only if its program is in use. Handles are raw
// pointers into the owning records, so Unlink must drop them from the runtime state before a
// program dies.
struct TCgParameterRecord {
  TCgProgramRecord* Program = nullptr;
  TCgTranslatedParameter Info;
  CGtype Type = kCgUnknownType;
  // A vector fills the first Columns entries; a matrix is packed column after column with its own
  // size as the stride, as the glUniformMatrix calls read it.
  std::array<float, 16> Value{};
  // While false, Upload leaves the uniform alone, so it keeps the value it had after linking.
  bool HasValue = false;
  GLuint Texture = 0;  // sampler parameters: the texture set for them
};

struct TCgProgramRecord {
  TCgContextRecord* Context = nullptr;
  CGprofile Profile = kCgProfileUnknown;
  std::shared_ptr<const TCgTranslation> Translation;
  std::vector<std::unique_ptr<TCgParameterRecord>> Parameters;
  // Also the mark of a loaded program: cgGLBindProgram refuses a program without it and Refresh
  // passes it over.
  std::unique_ptr<TGLShaderHandle> Shader;  // after cgGLLoadProgram
  bool Vertex() const { return Translation->Kind == TCgProgramKind::Vertex; }
};

struct TCgContextRecord {
  std::vector<std::unique_ptr<TCgProgramRecord>> Programs;
  std::string Listing;
  bool ManageTextures = false;
};

namespace {

// A program object linked from a vertex and a fragment program (either may be missing). A pair
// that did not link is kept too, without its program object, so that it is not linked again at
// every use (a driver may take seconds to fail) and its failure is reported once.
struct TLinkedPair {
  // These are the lookup key and do not own the programs. Unlink removes the pair before either
  // program is destroyed.
  CGprogram Vertex = nullptr, Fragment = nullptr;
  std::unique_ptr<TGLProgramHandle> Handle;  // nullptr when the link failed
  std::string LinkLog;
  std::vector<std::pair<CGparameter, GLint>> Locations;  // uniforms the GLSL program kept
};

struct TRuntime {
  TCgErrorCallback Callback = nullptr;
  TCgError LastError = ceNoError;
  // Filled by cgGLBindProgram with loaded programs only; loading a program again empties its slot.
  std::array<CGprogram, 2> Bound{};  // [0] vertex, [1] fragment
  std::array<bool, 2> Enabled{};
  std::vector<std::unique_ptr<TLinkedPair>> Pairs;
  // Points into Pairs, or is nullptr when no program object of the runtime is in use. Pairs holds
  // pointers, so this one stays valid when the vector grows.
  TLinkedPair* Current = nullptr;
};

TRuntime& Runtime() {
  // Built at the first call, not at start-up, because cg_shader.cpp installs its callback from a
  // static initializer that may run before this file's own globals would be ready.
  static TRuntime runtime;
  return runtime;
}

// Records the error (and the listing) and calls the callback, which may raise.
void Fail(TCgError error, CGcontext context = nullptr, std::string listing = {}) {
  // The error is stored before the callback runs, as the callback reads it through cgGetError.
  // Since the callback may throw, callers must leave their state consistent before they call Fail;
  // nothing after it is sure to run.
  Runtime().LastError = error;
  if (context) context->Listing = std::move(listing);
  if (Runtime().Callback) Runtime().Callback();
}

bool IsVertexProfile(CGprofile profile) {
  return profile == kCgProfileVP20 || profile == kCgProfileVP30 || profile == kCgProfileVP40 ||
         profile == kCgProfileARBVP1;
}
bool IsFragmentProfile(CGprofile profile) {
  return profile == kCgProfileFP20 || profile == kCgProfileFP30 || profile == kCgProfileFP40 ||
         profile == kCgProfileARBFP1;
}

// Works out the Cg type number from kind and shape. A float3 has 1 row and 3 columns, so 1045 + 3
// - 1 = 1047 (kCgFloat3); a float4x4 gives 1049 + 3 * 4 + 3 = 1064 (kCgFloat4x4). Matrices of int
// or bool have no number here and come out as unknown.
CGtype TypeOf(const TCgTranslatedParameter& p) {
  switch (p.Kind) {
    case TCgValueKind::Sampler1D: return kCgSampler1D;
    case TCgValueKind::Sampler2D: return kCgSampler2D;
    case TCgValueKind::Sampler3D: return kCgSampler3D;
    case TCgValueKind::SamplerCube: return kCgSamplerCUBE;
    case TCgValueKind::Int: return p.Rows == 1 ? kCgInt + p.Columns - 1 : kCgUnknownType;
    case TCgValueKind::Bool: return p.Rows == 1 ? kCgBool + p.Columns - 1 : kCgUnknownType;
    case TCgValueKind::Float: break;
  }
  if (p.Rows == 1) return kCgFloat + p.Columns - 1;
  return kCgFloat1x1 + (p.Rows - 1) * 4 + (p.Columns - 1);
}

int Slot(const TCgProgramRecord& program) { return program.Vertex() ? 0 : 1; }

// ---- Uniform upload

void Upload(const TCgParameterRecord& parameter, GLint location) {
  const TCgTranslatedParameter& info = parameter.Info;
  // A sampler uniform takes the number of its texture unit, not a texture name; the texture itself
  // is bound by BindManagedTextures.
  if (info.SamplerUnit >= 0) return GL->glUniform1iARB(location, info.SamplerUnit);
  if (!parameter.HasValue) return;
  const float* v = parameter.Value.data();
  // A matrix gets its value only from cgGLSetStateMatrixParameter, which takes square ones alone,
  // so the row count is enough to choose the call.
  if (info.Rows > 1) {
    if (info.Rows == 2) GL->glUniformMatrix2fvARB(location, 1, GL_FALSE, v);
    if (info.Rows == 3) GL->glUniformMatrix3fvARB(location, 1, GL_FALSE, v);
    if (info.Rows == 4) GL->glUniformMatrix4fvARB(location, 1, GL_FALSE, v);
    return;
  }
  switch (info.Columns) {
    case 1: return GL->glUniform1fvARB(location, 1, v);
    case 2: return GL->glUniform2fvARB(location, 1, v);
    case 3: return GL->glUniform3fvARB(location, 1, v);
    default: return GL->glUniform4fvARB(location, 1, v);
  }
}

bool InPair(const TLinkedPair& pair, const TCgProgramRecord* program) {
  return pair.Vertex == program || pair.Fragment == program;
}

// Sends one parameter when its program is part of the current program object.
void UploadIfCurrent(const TCgParameterRecord& parameter) {
  TLinkedPair* current = Runtime().Current;
  if (!current || !InPair(*current, parameter.Program)) return;
  // A uniform that linking dropped has no entry in Locations, so setting it is no error and sends
  // nothing.
  for (const auto& [record, location] : current->Locations)
    if (record == &parameter) Upload(parameter, location);
}

// Binds the texture of each sampler parameter to its unit when the context manages textures. A
// sampler with no texture set has name 0, which unbinds whatever 2D texture was on that unit.
void BindManagedTextures(const TCgProgramRecord* program) {
  if (!program || !program->Context->ManageTextures) return;
  for (const auto& parameter : program->Parameters) {
    if (parameter->Info.SamplerUnit < 0) continue;
    GL->glActiveTextureARB(GL_TEXTURE0_ARB + parameter->Info.SamplerUnit);
    GL->glBindTexture(GL_TEXTURE_2D, parameter->Texture);
  }
  // Leaves unit 0 active, so that later texture calls do not land on the last sampler's unit.
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
}

// ---- Linking the bound pair

std::unique_ptr<TLinkedPair> Link(CGprogram vertex, CGprogram fragment) {
  auto pair = std::make_unique<TLinkedPair>();
  pair->Vertex = vertex;
  pair->Fragment = fragment;
  pair->Handle = TGLContextHandle::CreateAllocated<TGLProgramHandle>();
  for (CGprogram program : {vertex, fragment}) {
    if (!program) continue;
    pair->Handle->AttachShaderObject(*program->Shader);
    // OpenGL applies attribute locations when it links, so they have to be bound before
    // LinkObjects.
    for (const TCgAttributeBinding& attribute : program->Translation->Attributes)
      GL->glBindAttribLocationARB(pair->Handle->Handle(), GLuint(attribute.Index), attribute.GlslName.c_str());
  }
  if (!pair->Handle->LinkObjects()) {
    pair->LinkLog = pair->Handle->ReadInfoLog();
    // The log is read first because it goes away with the handle. The empty handle is what marks
    // the pair as failed for Refresh.
    pair->Handle.reset();
    return pair;
  }
  for (CGprogram program : {vertex, fragment}) {
    if (!program) continue;
    for (const auto& parameter : program->Parameters) {
      if (parameter->Info.GlslName.empty()) continue;
      const GLint location = GL->glGetUniformLocationARB(pair->Handle->Handle(), parameter->Info.GlslName.c_str());
      // OpenGL answers -1 for a name that is not an active uniform, for example one the shader
      // never uses.
      if (location >= 0) pair->Locations.emplace_back(parameter.get(), location);
    }
  }
  return pair;
}

// Makes the program object of the enabled, bound and loaded programs current, linking it at its
// first use, and sends it every kept value.
void Refresh() {
  TRuntime& runtime = Runtime();
  // A slot counts only when its profile is enabled and a loaded program is bound to it; otherwise
  // it is treated as empty.
  auto active = [&](int slot) {
    CGprogram program = runtime.Enabled[slot] ? runtime.Bound[slot] : nullptr;
    return program && program->Shader ? program : nullptr;
  };
  CGprogram vertex = active(0), fragment = active(1);
  if (!vertex && !fragment) {
    if (runtime.Current) GL->glUseProgramObjectARB(0);
    runtime.Current = nullptr;
    return;
  }
  // An empty slot is part of the key. Enabling vertex program V and then fragment program F looks
  // up (V, none) and then (V, F); disabling V first looks up (none, F). One such round therefore
  // links up to three program objects, and later rounds find them again.
  auto found = std::find_if(runtime.Pairs.begin(), runtime.Pairs.end(), [&](const auto& pair) {
    return pair->Vertex == vertex && pair->Fragment == fragment;
  });
  const bool linkedNow = found == runtime.Pairs.end();
  TLinkedPair* pair = linkedNow ? runtime.Pairs.emplace_back(Link(vertex, fragment)).get() : found->get();
  if (!pair->Handle) {
    // Drawn without programs; the failure is an error once, when the link was tried.
    if (runtime.Current) GL->glUseProgramObjectARB(0);
    // Cleared before Fail, which may throw, so that the runtime never points at a pair without a
    // program object.
    runtime.Current = nullptr;
    if (!linkedNow) return;
    // Fail stores the log in one context only. With two programs the other context gets it here,
    // so the listing can be read from either.
    if (vertex && fragment) vertex->Context->Listing = pair->LinkLog;
    return Fail(ceProgramBindError, (fragment ? fragment : vertex)->Context, pair->LinkLog);
  }
  runtime.Current = pair;
  pair->Handle->StartUsing();
  // Everything is sent again, because values may have been set while another pair was in use and
  // would be missing or outdated in this program object.
  for (const auto& [parameter, location] : pair->Locations) Upload(*parameter, location);
  BindManagedTextures(vertex);
  BindManagedTextures(fragment);
}

// Forgets the program everywhere the runtime refers to it.
void Unlink(CGprogram program) {
  TRuntime& runtime = Runtime();
  if (runtime.Current && InPair(*runtime.Current, program)) {
    GL->glUseProgramObjectARB(0);
    runtime.Current = nullptr;
  }
  std::erase_if(runtime.Pairs, [&](const auto& pair) { return InPair(*pair, program); });
  for (CGprogram& bound : runtime.Bound)
    if (bound == program) bound = nullptr;
}

// Copies the list up to its closing nullptr; a null list gives an empty vector.
std::vector<std::string> Arguments(const char** arguments) {
  std::vector<std::string> list;
  for (; arguments && *arguments; ++arguments) list.emplace_back(*arguments);
  return list;
}

// Reads the matrix as OpenGL holds it at this moment, so later changes to it need another call.
// The texture matrix is the one of the active texture unit.
TMatrix StateMatrix(TCgGLStateMatrix matrix) {
  TMatrix value, projection;
  switch (matrix) {
    case smModelView: GL->glGetFloatv(GL_MODELVIEW_MATRIX, value.Data()); break;
    case smProjection: GL->glGetFloatv(GL_PROJECTION_MATRIX, value.Data()); break;
    case smTexture: GL->glGetFloatv(GL_TEXTURE_MATRIX, value.Data()); break;
    case smModelViewProjection:
      // OpenGL's arrays read as rows apply to row vectors: v * modelview * projection.
      GL->glGetFloatv(GL_MODELVIEW_MATRIX, value.Data());
      GL->glGetFloatv(GL_PROJECTION_MATRIX, projection.Data());
      value = MatrixMultiply(value, projection);
      break;
  }
  return value;
}

}  // namespace

// ---- Contexts and programs

CGcontext cgCreateContext() { return new TCgContextRecord; }

void cgDestroyContext(CGcontext context) {
  if (!context) return Fail(ceInvalidContextHandle);
  // The slots and linked pairs point at these programs and have to let go of them before the
  // delete, which ends every program and parameter handle of the context.
  for (const auto& program : context->Programs) Unlink(program.get());
  delete context;
}

CGprogram cgCreateProgram(CGcontext context, int sourceKind, const char* source, CGprofile profile, const char* entry,
                          const char** arguments) {
  // Fail comes first in the comma expression, so nullptr is returned only if the callback comes
  // back without throwing.
  if (!context) return Fail(ceInvalidContextHandle), nullptr;
  if (sourceKind != kCgSource || !source) return Fail(ceInvalidParameter), nullptr;
  if (!IsVertexProfile(profile) && !IsFragmentProfile(profile)) return Fail(ceInvalidProfile), nullptr;
  auto program = std::make_unique<TCgProgramRecord>();
  program->Context = context;
  program->Profile = profile;
  try {
    program->Translation = TranslateCgProgram(IsVertexProfile(profile) ? TCgProgramKind::Vertex : TCgProgramKind::Fragment,
                                              source, entry && *entry ? entry : "main", Arguments(arguments));
  } catch (const ECgCompileError& error) {
    // The unfinished program is dropped on this path, but the context lives on with the compiler's
    // message as its listing.
    Fail(ceCompilerError, context, error.what());
    return nullptr;
  }
  context->Listing.clear();
  for (const TCgTranslatedParameter& info : program->Translation->Parameters) {
    auto parameter = std::make_unique<TCgParameterRecord>();
    // The record is on the heap, so this pointer stays good when the program's owner moves into
    // the context's list below.
    parameter->Program = program.get();
    parameter->Info = info;
    parameter->Type = TypeOf(info);
    program->Parameters.push_back(std::move(parameter));
  }
  return context->Programs.emplace_back(std::move(program)).get();
}

void cgGLLoadProgram(CGprogram program) {
  if (!program) return Fail(ceInvalidProgramHandle);
  if (!ActiveRenderingContext()) return Fail(ceNoCurrentContext);
  std::unique_ptr<TGLShaderHandle> shader;
  if (program->Vertex())
    shader = TGLContextHandle::CreateAllocated<TGLVertexShaderHandle>();
  else
    shader = TGLContextHandle::CreateAllocated<TGLFragmentShaderHandle>();
  shader->SetSourceText(program->Translation->Glsl);
  if (!shader->CompileSource()) return Fail(ceProgramLoadError, program->Context, shader->ReadInfoLog());
  // Runs only after the new shader has compiled: a failed load leaves the earlier shader, its
  // pairs and its binding in place. After a successful load the program must be bound again.
  Unlink(program);  // pairs linked from an earlier load
  program->Shader = std::move(shader);
}

// With the profile disabled this only notes the program, and nothing is linked until
// cgGLEnableProfile. With it enabled, the switch happens at once.
void cgGLBindProgram(CGprogram program) {
  if (!program) return Fail(ceInvalidProgramHandle);
  if (!program->Shader) return Fail(ceProgramBindError, program->Context, "The program is not loaded.");
  Runtime().Bound[Slot(*program)] = program;
  if (Runtime().Enabled[Slot(*program)]) Refresh();
}

void cgGLEnableProfile(CGprofile profile) {
  if (!IsVertexProfile(profile) && !IsFragmentProfile(profile)) return Fail(ceInvalidProfile);
  // There is one switch for vertex and one for fragment profiles, so enabling vp20 also turns on a
  // program created for vp40.
  Runtime().Enabled[IsVertexProfile(profile) ? 0 : 1] = true;
  Refresh();
}

void cgGLDisableProfile(CGprofile profile) {
  if (!IsVertexProfile(profile) && !IsFragmentProfile(profile)) return Fail(ceInvalidProfile);
  Runtime().Enabled[IsVertexProfile(profile) ? 0 : 1] = false;
  // If the other slot is still active, its program now runs alone, which may link a new pair and
  // report a failure.
  Refresh();
}

// An unknown result passed on to cgCreateProgram fails there with ceInvalidProfile.
CGprofile cgGLGetLatestProfile(int profileClass) {
  if (!GLCaps.ARB_shader_objects) return kCgProfileUnknown;
  if (profileClass == kCgGLVertex) return GLCaps.ARB_vertex_shader ? kCgProfileVP40 : kCgProfileUnknown;
  if (profileClass == kCgGLFragment) return GLCaps.ARB_fragment_shader ? kCgProfileFP40 : kCgProfileUnknown;
  return kCgProfileUnknown;
}

void cgGLSetOptimalOptions(CGprofile) {}

void cgGLSetManageTextureParameters(CGcontext context, bool manage) {
  if (!context) return Fail(ceInvalidContextHandle);
  context->ManageTextures = manage;
}

// ---- Parameters

CGparameter cgGetFirstLeafParameter(CGprogram program, int nameSpace) {
  if (!program) return Fail(ceInvalidProgramHandle), nullptr;
  if (nameSpace != kCgProgramNamespace) return Fail(ceInvalidParameter), nullptr;
  return program->Parameters.empty() ? nullptr : program->Parameters.front().get();
}

CGparameter cgGetNextLeafParameter(CGparameter parameter) {
  if (!parameter) return Fail(ceInvalidParameter), nullptr;
  const auto& list = parameter->Program->Parameters;
  // Finds the parameter's place by searching from the front, so a full walk takes quadratic time
  // in the number of parameters.
  auto at = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == parameter; });
  return at == list.end() || at + 1 == list.end() ? nullptr : (at + 1)->get();
}

// This and the next three accept a null handle without raising an error: the name is nullptr, the
// type unknown, the direction in and the variability varying.
const char* cgGetParameterName(CGparameter parameter) { return parameter ? parameter->Info.Name.c_str() : nullptr; }
CGtype cgGetParameterType(CGparameter parameter) { return parameter ? parameter->Type : kCgUnknownType; }
TCgDirection cgGetParameterDirection(CGparameter parameter) {
  return parameter && parameter->Info.Output ? cdOut : cdIn;
}
TCgVariability cgGetParameterVariability(CGparameter parameter) {
  return parameter && parameter->Info.Uniform ? cvUniform : cvVarying;
}

namespace {
void SetFloats(CGparameter parameter, const float* values, int count) {
  // The size must match exactly: a float4 parameter takes neither three values nor a matrix.
  if (!parameter || !parameter->Info.Uniform || parameter->Info.SamplerUnit >= 0 || parameter->Info.Rows != 1 ||
      parameter->Info.Columns != count)
    return Fail(ceInvalidParameter);
  std::copy_n(values, count, parameter->Value.begin());
  parameter->HasValue = true;
  UploadIfCurrent(*parameter);
}
}  // namespace

void cgGLSetParameter3fv(CGparameter parameter, const float* values) { SetFloats(parameter, values, 3); }
void cgGLSetParameter4fv(CGparameter parameter, const float* values) { SetFloats(parameter, values, 4); }

void cgGLSetTextureParameter(CGparameter parameter, GLuint texture) {
  if (!parameter || parameter->Info.SamplerUnit < 0) return Fail(ceInvalidParameter);
  // Only stored. It is bound at the next Refresh, and only if the context manages textures.
  parameter->Texture = texture;
}

void cgGLSetStateMatrixParameter(CGparameter parameter, TCgGLStateMatrix matrix, TCgGLMatrixTransform transform) {
  if (!parameter || !parameter->Info.Uniform || parameter->Info.Rows < 2 || parameter->Info.Rows != parameter->Info.Columns)
    return Fail(ceInvalidParameter);
  if (!ActiveRenderingContext()) return Fail(ceNoCurrentContext);
  TMatrix value = StateMatrix(matrix);
  // The whole 4 x 4 matrix is inverted and transposed before the corner is cut out, so a 3 x 3
  // parameter gets the corner of the inverse, not the inverse of the corner.
  if (transform == mtInverse || transform == mtInverseTranspose) InvertMatrix(value);
  if (transform == mtTranspose || transform == mtInverseTranspose) TransposeMatrix(value);
  // Smaller matrices take the upper left corner, column after column as OpenGL keeps them.
  const int size = parameter->Info.Rows;
  // The source has a stride of 4 and the target a stride of size. For a 3 x 3 parameter, column 1
  // and row 2 copy element 1 * 4 + 2 = 6 to 1 * 3 + 2 = 5.
  for (int column = 0; column < size; ++column)
    for (int row = 0; row < size; ++row) parameter->Value[size_t(column * size + row)] = value.Data()[column * 4 + row];
  parameter->HasValue = true;
  UploadIfCurrent(*parameter);
}

// ---- Errors

void cgSetErrorCallback(TCgErrorCallback callback) { Runtime().Callback = callback; }

TCgError cgGetError() { return std::exchange(Runtime().LastError, ceNoError); }

const char* cgGetErrorString(TCgError error) {
  switch (error) {
    case ceNoError: return "No error has occurred.";
    case ceCompilerError: return "The compile returned an error.";
    case ceInvalidProfile: return "The profile is not supported.";
    case ceInvalidParameter: return "The parameter used is invalid.";
    case ceInvalidProgramHandle: return "Invalid program handle.";
    case ceInvalidContextHandle: return "Invalid context handle.";
    case ceProgramLoadError: return "The program could not load.";
    case ceProgramBindError: return "The program could not be bound.";
    case ceNoCurrentContext: return "There is no current OpenGL context.";
  }
  return "Unknown error.";
}

// The pointer goes into the context's own string: copy the text if it has to outlast the next
// listing or the context.
const char* cgGetLastListing(CGcontext context) { return context ? context->Listing.c_str() : ""; }

}  // namespace kv
