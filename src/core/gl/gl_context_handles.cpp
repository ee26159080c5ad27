// GL object handles: obtaining, releasing and moving names between contexts.
#include "core/gl/gl_context_handles.h"

#include <algorithm>
#include <cctype>

#include "platform/assertion.h"
#include "platform/scope_exit.h"

namespace kv {

// Ties GL object names to the context that made them, and wraps the GL calls for each kind of
// object. The base class keeps name and owner in step and decides which context a deletion runs
// in; subclasses only generate and delete names. ObtainHandle lists the handle with the current
// context, and it leaves that list through ReleaseHandle or when the context is discarded. Shaders
// are compiled in temporary handles and live on through the program they are attached to.
KV_CLASS_IMPL(TGLContextHandle, TObject)
KV_CLASS_IMPL(TGLVirtualHandle, TGLContextHandle)
KV_CLASS_IMPL(TGLListHandle, TGLContextHandle)
KV_CLASS_IMPL(TGLTextureHandle, TGLContextHandle)
KV_CLASS_IMPL(TGLOcclusionQueryHandle, TGLContextHandle)
KV_CLASS_IMPL(TGLBufferObjectHandle, TGLContextHandle)
KV_CLASS_IMPL(TGLVBOHandle, TGLBufferObjectHandle)
KV_CLASS_IMPL(TGLVBOArrayBufferHandle, TGLVBOHandle)
KV_CLASS_IMPL(TGLVBOElementArrayHandle, TGLVBOHandle)
KV_CLASS_IMPL(TGLSLHandle, TGLContextHandle)
KV_CLASS_IMPL(TGLShaderHandle, TGLSLHandle)
KV_CLASS_IMPL(TGLVertexShaderHandle, TGLShaderHandle)
KV_CLASS_IMPL(TGLFragmentShaderHandle, TGLShaderHandle)
KV_CLASS_IMPL(TGLProgramHandle, TGLSLHandle)

void RaiseOnGLError() {
  GLenum error = GL->glGetError();
  if (error == GL_NO_ERROR) return;
  try {
    // Only the first error is reported; the rest are read away so that a later check does not find
    // them. The bound matters because glGetError can keep answering an error when no context is
    // usable.
    for (int i = 0; i < 7 && GL->glGetError() != GL_NO_ERROR; ++i) {
    }
  } catch (...) {
  }
  // GLU gives null for a code it does not know, hence the fallback text.
  const GLubyte* text = gluErrorString(error);
  throw EOpenGLError(text ? reinterpret_cast<const char*>(text) : "Unknown OpenGL error");
}

void DrainGLErrors() {
  // Bounded for the same reason as the loop in RaiseOnGLError.
  for (int i = 0; i < 8 && GL->glGetError() != GL_NO_ERROR; ++i) {
  }
}

// ---- TGLContextHandle

void TGLContextHandle::ReleaseQuietly() noexcept {
  try {
    ReleaseHandle();
  } catch (const Exception&) {
    // Needed when suspending the current context raises, which happens before ReleaseHandle
    // reaches its own clean-up. The handle has left its owner's list by then.
    name_ = 0;
    context_ = nullptr;
  }
}

void TGLContextHandle::AllocateHandle(bool failIfNone) {
  ObtainHandle();
  if (failIfNone && name_ == 0) throw EGLContext("Auto-allocation failed");
}

void TGLContextHandle::ObtainHandle() {
  KV_ASSERT_MSG(name_ == 0, "Handle already has a name");
  TGLContext* current = ActiveRenderingContext();
  KV_ASSERT_MSG(current != nullptr, "No active rendering context");
  // A name of 0 leaves the handle without owner or list entry, so a nonzero name and a set
  // context_ go together. Being listed is what lets Discard find the handle.
  name_ = GenerateName();
  if (name_ == 0) return;
  context_ = current;
  current->ownedHandles_.push_back(this);
}

void TGLContextHandle::ReleaseHandle() {
  if (name_ == 0) return;
  TGLContext* owner = context_;
  // Leaves the list before anything can raise, so the owner never keeps a pointer to a handle that
  // is about to be destroyed.
  owner->ownedHandles_.Remove(this);
  TGLContext* current = ActiveRenderingContext();
  // True when the current context is the owner or lists it as sharing; the deletion then needs no
  // switch. With no current context it is false and the owner is borrowed.
  bool reachable = current == owner ||
      (current && std::find(current->SharingList().begin(), current->SharingList().end(), owner) !=
                      current->SharingList().end());
  auto forget = [this] {
    name_ = 0;
    context_ = nullptr;
  };
  if (reachable) {
    // Runs on leaving the block, after DeleteName, which still reads the name, and also when the
    // deletion raises.
    TScopeExit forgetName(forget);
    if (!ContextFailuresTolerated) DeleteName();
    return;
  }
  // Borrow the owner's context for the deletion, then give the current one back in full.
  TSuspendedActivation previous = SuspendActiveContext(nullptr);
  // Say A is current with a count of 2 and B owns the name: A drops to 0, B goes to 1 for the
  // deletion and back to 0, then A returns to 2. The outer handler forgets the name and resumes A
  // whichever step raises.
  try {
    owner->Activate();
    try {
      if (!ContextFailuresTolerated) DeleteName();
    } catch (...) {
      // Only a successful activation is balanced here. Without it the owner would still be bound
      // when the previous context is resumed.
      owner->Deactivate();
      throw;
    }
    owner->Deactivate();
  } catch (...) {
    forget();
    ResumeActiveContext(previous);
    throw;
  }
  forget();
  ResumeActiveContext(previous);
}

// Called by TGLContext::Discard, which has already taken the handle off its list and made the
// context current; hence no list removal or switching here, unlike ReleaseHandle.
void TGLContextHandle::DeleteAndForgetHandle() {
  if (name_ == 0) return;
  // The name is forgotten even when its deletion raises: the context no longer lists the handle.
  TScopeExit forget([this] {
    name_ = 0;
    context_ = nullptr;
  });
  if (!ContextFailuresTolerated) DeleteName();
}

// ---- simple handles

GLuint TGLVirtualHandle::GenerateName() {
  GLuint name = 0;
  // Calling an empty std::function would raise; without a handler the name stays 0 and
  // ObtainHandle treats it as none.
  if (OnAllocate) OnAllocate(this, name);
  return name;
}

void TGLVirtualHandle::DeleteName() {
  DrainGLErrors();
  GLuint name = Handle();
  if (OnDestroy) OnDestroy(this, name);
  RaiseOnGLError();
}

GLuint TGLListHandle::GenerateName() { return GL->glGenLists(1); }

void TGLListHandle::DeleteName() {
  // Earlier errors are cleared first so that RaiseOnGLError does not blame this deletion for them.
  DrainGLErrors();
  GL->glDeleteLists(Handle(), 1);
  RaiseOnGLError();
}

GLuint TGLTextureHandle::GenerateName() {
  GLuint name = 0;
  GL->glGenTextures(1, &name);
  return name;
}

void TGLTextureHandle::DeleteName() {
  GL->glGetError();
  GLuint name = Handle();
  if (GL->glIsTexture(name)) GL->glDeleteTextures(1, &name);
  RaiseOnGLError();
}

// ---- occlusion query

GLuint TGLOcclusionQueryHandle::GenerateName() {
  GLuint name = 0;
  GL->glGenOcclusionQueriesNV(1, &name);
  return name;
}

void TGLOcclusionQueryHandle::DeleteName() {
  GL->glGetError();
  GLuint name = Handle();
  GL->glDeleteOcclusionQueriesNV(1, &name);
  RaiseOnGLError();
}

void TGLOcclusionQueryHandle::BeginCounting() {
  KV_ASSERT_MSG(Handle() != 0, "Occlusion query has no name");
  GL->glBeginOcclusionQueryNV(Handle());
  active_ = true;
}

void TGLOcclusionQueryHandle::EndCounting() {
  // Cleared before the check, so the flag is down even if the assertion raises.
  active_ = false;
  KV_ASSERT_MSG(Handle() != 0, "Occlusion query has no name");
  GL->glEndOcclusionQueryNV();
}

GLuint TGLOcclusionQueryHandle::SamplesPassed() {
  KV_ASSERT_MSG(Handle() != 0, "Occlusion query has no name");
  GLuint samples = 0;
  // Waits for the count to finish if the GPU is still working on it, so asking right after
  // EndCounting can stall.
  GL->glGetOcclusionQueryuivNV(Handle(), GL_PIXEL_COUNT_NV, &samples);
  return samples;
}

// ---- buffer objects

GLuint TGLBufferObjectHandle::GenerateName() {
  GLuint name = 0;
  GL->glGenBuffersARB(1, &name);
  return name;
}

void TGLBufferObjectHandle::DeleteName() {
  GL->glGetError();
  GLuint name = Handle();
  GL->glDeleteBuffersARB(1, &name);
  RaiseOnGLError();
}

void TGLBufferObjectHandle::BindBuffer() { GL->glBindBufferARB(BufferTarget(), Handle()); }

void TGLBufferObjectHandle::UnbindBuffer() { GL->glBindBufferARB(BufferTarget(), 0); }

void TGLBufferObjectHandle::UploadData(const void* data, GLsizeiptr size, GLenum usage) {
  // Writes to whatever buffer is bound to the target, not to this handle's name as such, so
  // BindBuffer must come first. Null data reserves the size with undefined contents.
  GL->glBufferDataARB(BufferTarget(), size, data, usage);
}

void TGLBufferObjectHandle::BindAndUploadData(const void* data, GLsizeiptr size, GLenum usage) {
  BindBuffer();
  UploadData(data, size, usage);
}

// ---- GLSL objects

void TGLSLHandle::DeleteName() {
  DrainGLErrors();
  // The ARB call deletes shader and program objects alike, so both kinds share this method.
  GL->glDeleteObjectARB(Handle());
  RaiseOnGLError();
}

std::string TGLSLHandle::ReadInfoLog() {
  GLint length = 0;
  GL->glGetObjectParameterivARB(Handle(), GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  if (length <= 0) return "";
  // The reported length counts the closing NUL, while `written` does not. For the log "ok" they
  // are 3 and 2, and the resize trims the string to 2 characters; the clamp keeps it within the
  // buffer.
  std::string log(size_t(length), '\0');
  GLsizei written = 0;
  GL->glGetInfoLogARB(Handle(), length, &written, log.data());
  log.resize(size_t(std::clamp<GLsizei>(written, 0, length)));
  return log;
}

// The type comes from the subclass constructor. The default of 0 is no valid shader type, so GL
// makes no object and the name is 0.
GLuint TGLShaderHandle::GenerateName() { return GL->glCreateShaderObjectARB(shaderType_); }

void TGLShaderHandle::SetSourceText(const std::string& text) {
  const GLcharARB* source = text.c_str();
  // Null lengths make GL read up to the first NUL. GL copies the text, so the string may go away
  // after the call.
  GL->glShaderSourceARB(Handle(), 1, &source, nullptr);
}

bool TGLShaderHandle::CompileSource() {
  GL->glCompileShaderARB(Handle());
  GLint status = 0;
  GL->glGetObjectParameterivARB(Handle(), GL_OBJECT_COMPILE_STATUS_ARB, &status);
  return status != 0;
}

GLuint TGLProgramHandle::GenerateName() { return GL->glCreateProgramObjectARB(); }

void TGLProgramHandle::AttachShaderObject(TGLShaderHandle& shader) {
  GL->glAttachObjectARB(Handle(), shader.Handle());
}

bool TGLProgramHandle::LinkObjects() {
  // Linking fixes the uniform locations, so look them up after it and again after a relink.
  GL->glLinkProgramARB(Handle());
  GLint status = 0;
  GL->glGetObjectParameterivARB(Handle(), GL_OBJECT_LINK_STATUS_ARB, &status);
  return status != 0;
}

bool TGLProgramHandle::ValidateObjects() {
  // Validation judges the program against the current GL state, so the answer holds only for the
  // state at the time of the call.
  GL->glValidateProgramARB(Handle());
  GLint status = 0;
  GL->glGetObjectParameterivARB(Handle(), GL_OBJECT_VALIDATE_STATUS_ARB, &status);
  return status != 0;
}

void TGLProgramHandle::StartUsing() { GL->glUseProgramObjectARB(Handle()); }

void TGLProgramHandle::StopUsing() { GL->glUseProgramObjectARB(0); }

GLint TGLProgramHandle::UniformLocation(const std::string& name) {
  GLint location = GL->glGetUniformLocationARB(Handle(), name.c_str());
  // GL also answers -1 for a uniform that is declared but that the linker dropped as unused.
  if (location < 0) {
    std::string message = "Unknown uniform \"" + name + "\" or program not in use";
    KV_ASSERT_MSG(false, message.c_str());
  }
  return location;
}

void TGLProgramHandle::CompileAndAttachShader(const TClassInfo* shaderClass,
                                              const std::string& source, bool warningsAsErrors) {
  KV_ASSERT_MSG(shaderClass && shaderClass->Create, "Shader handle class cannot be created");
  // Owns the temporary shader on each way out; its destructor also releases the GL name.
  std::unique_ptr<TObject> made(shaderClass->Create(nullptr));
  auto* shader = dynamic_cast<TGLShaderHandle*>(made.get());
  KV_ASSERT_MSG(shader != nullptr, "Not a shader handle class");
  shader->AllocateHandle(true);
  shader->SetSourceText(source);
  bool compiled = shader->CompileSource();
  // Read after a successful compilation too, because warnings show up only in the log.
  std::string log = shader->ReadInfoLog();
  std::string lowered = log;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // The search runs on the lowered copy, so "WARNING" and "Warning" count as well, while the
  // message below keeps the log's own spelling.
  if (compiled && (!warningsAsErrors || lowered.find("warning") == std::string::npos)) {
    AttachShaderObject(*shader);
    made.reset();  // releases the shader's name; the program keeps the attached object
    RaiseOnGLError();
    return;
  }
  // Built before the reset, since the class name is read from the shader that the reset destroys.
  std::string message = Name + " (" + shader->ClassName() + "): \r\n" + log;
  made.reset();
  throw EGLShader(message);
}

}  // namespace kv
