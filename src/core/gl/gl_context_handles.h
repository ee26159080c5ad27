// Handles that own one OpenGL object name each (display list, texture, occlusion query, buffer object,
// shader and program objects), and the two readers of the GL error state. A handle takes its name
// from the current context and belongs to it; when that context is discarded the handle moves to a
// sharing peer or loses its name, and obtains a new one at its next use.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_context.h"

namespace kv {

// Raises EOpenGLError with the GLU text of a pending GL error (draining up to 7 more first).
void RaiseOnGLError();
// Reads glGetError until it answers 0, at most 7 reads.
void DrainGLErrors();

class TGLContextHandle : public TObject {
  KV_CLASS(TGLContextHandle)
public:
  TGLContextHandle() = default;
  // Classes that define DeleteName release the name in their own destructor (ReleaseQuietly), while
  // their DeleteName still exists.
  ~TGLContextHandle() override = default;
  TGLContextHandle(const TGLContextHandle&) = delete;
  TGLContextHandle& operator=(const TGLContextHandle&) = delete;

  // A new handle of T with a name obtained at once; raises EGLContext "Auto-allocation failed" when
  // `failIfNone` and no name came.
  template <class T>
  static std::unique_ptr<T> CreateAllocated(bool failIfNone = true) {
    auto handle = std::make_unique<T>();
    handle->AllocateHandle(failIfNone);
    return handle;
  }
  // ObtainHandle, raising "Auto-allocation failed" when `failIfNone` and no name came.
  void AllocateHandle(bool failIfNone);

  // The GL name; 0 when none.
  GLuint Handle() const { return name_; }
  // The context the name belongs to; nullptr when none.
  TGLContext* RenderingContext() const { return context_; }
  // Takes a new name in ActiveRenderingContext (asserts there is one and no name yet).
  void ObtainHandle();
  // Deletes the name in its context (activating it for the moment when needed) and forgets it.
  void ReleaseHandle();

  // Whether a discarded context may hand this handle to a sharing peer.
  virtual bool CanMoveToSharedContext() const { return true; }

protected:
  // ReleaseHandle for destructors: a failed deletion only loses the name.
  void ReleaseQuietly() noexcept;
  // A new GL name; 0 when none.
  virtual GLuint GenerateName() = 0;
  // Deletes the GL name in the current context.
  virtual void DeleteName() = 0;

private:
  friend class TGLContext;
  void DeleteAndForgetHandle();
  GLuint name_ = 0;
  TGLContext* context_ = nullptr;
};

// A handle whose name comes from handlers of its owner.
class TGLVirtualHandle : public TGLContextHandle {
  KV_CLASS(TGLVirtualHandle)
public:
  ~TGLVirtualHandle() override { ReleaseQuietly(); }
  using THandleEvent = std::function<void(TGLVirtualHandle* sender, GLuint& name)>;
  THandleEvent OnAllocate;  // makes the name; no handler gives 0
  THandleEvent OnDestroy;   // deletes the name

protected:
  GLuint GenerateName() override;
  void DeleteName() override;
};

class TGLListHandle : public TGLContextHandle {
  KV_CLASS(TGLListHandle)
public:
  ~TGLListHandle() override { ReleaseQuietly(); }

protected:
  GLuint GenerateName() override;
  void DeleteName() override;
};

class TGLTextureHandle : public TGLContextHandle {
  KV_CLASS(TGLTextureHandle)
public:
  ~TGLTextureHandle() override { ReleaseQuietly(); }

protected:
  GLuint GenerateName() override;
  void DeleteName() override;
};

// An occlusion query; never moves to another context.
class TGLOcclusionQueryHandle : public TGLContextHandle {
  KV_CLASS(TGLOcclusionQueryHandle)
public:
  ~TGLOcclusionQueryHandle() override { ReleaseQuietly(); }
  bool CanMoveToSharedContext() const override { return false; }
  void BeginCounting();
  void EndCounting();
  // The samples that passed the last count (0 when the driver answers nothing).
  GLuint SamplesPassed();
  bool Active() const { return active_; }

protected:
  GLuint GenerateName() override;
  void DeleteName() override;

private:
  bool active_ = false;
};

// A buffer object; the subclass names its target.
class TGLBufferObjectHandle : public TGLContextHandle {
  KV_CLASS(TGLBufferObjectHandle)
public:
  ~TGLBufferObjectHandle() override { ReleaseQuietly(); }
  // A handle of T with a name and `size` bytes of `data` uploaded with `usage`.
  template <class T>
  static std::unique_ptr<T> CreateWithData(const void* data, GLsizeiptr size, GLenum usage) {
    auto handle = std::make_unique<T>();
    handle->ObtainHandle();
    handle->BindAndUploadData(data, size, usage);
    handle->UnbindBuffer();
    return handle;
  }
  virtual GLenum BufferTarget() const = 0;
  void BindBuffer();
  void UnbindBuffer();
  void UploadData(const void* data, GLsizeiptr size, GLenum usage);
  void BindAndUploadData(const void* data, GLsizeiptr size, GLenum usage);

protected:
  GLuint GenerateName() override;
  void DeleteName() override;
};

class TGLVBOHandle : public TGLBufferObjectHandle {
  KV_CLASS(TGLVBOHandle)
};

class TGLVBOArrayBufferHandle : public TGLVBOHandle {
  KV_CLASS(TGLVBOArrayBufferHandle)
public:
  GLenum BufferTarget() const override { return GL_ARRAY_BUFFER_ARB; }
};

class TGLVBOElementArrayHandle : public TGLVBOHandle {
  KV_CLASS(TGLVBOElementArrayHandle)
public:
  GLenum BufferTarget() const override { return GL_ELEMENT_ARRAY_BUFFER_ARB; }
};

// A GLSL object (shader or program) with its info log.
class TGLSLHandle : public TGLContextHandle {
  KV_CLASS(TGLSLHandle)
public:
  ~TGLSLHandle() override { ReleaseQuietly(); }
  std::string ReadInfoLog();

protected:
  void DeleteName() override;
};

class TGLShaderHandle : public TGLSLHandle {
  KV_CLASS(TGLShaderHandle)
public:
  explicit TGLShaderHandle(GLenum shaderType = 0) : shaderType_(shaderType) {}
  GLenum ShaderType() const { return shaderType_; }
  void SetSourceText(const std::string& text);
  // Compiles; true when the driver reports success.
  bool CompileSource();

protected:
  GLuint GenerateName() override;

private:
  GLenum shaderType_;
};

class TGLVertexShaderHandle : public TGLShaderHandle {
  KV_CLASS(TGLVertexShaderHandle)
public:
  TGLVertexShaderHandle() : TGLShaderHandle(GL_VERTEX_SHADER_ARB) {}
};

class TGLFragmentShaderHandle : public TGLShaderHandle {
  KV_CLASS(TGLFragmentShaderHandle)
public:
  TGLFragmentShaderHandle() : TGLShaderHandle(GL_FRAGMENT_SHADER_ARB) {}
};

class TGLProgramHandle : public TGLSLHandle {
  KV_CLASS(TGLProgramHandle)
public:
  // The program's name in shader error messages.
  std::string Name = "DefaultShaderName";

  void AttachShaderObject(TGLShaderHandle& shader);
  bool LinkObjects();
  bool ValidateObjects();
  void StartUsing();
  void StopUsing();
  // The uniform's location; a negative answer fails the assertion "Unknown uniform "name" or
  // program not in use".
  GLint UniformLocation(const std::string& name);
  // Compiles a shader of the class (a TGLShaderHandle descendant) and attaches it; raises EGLShader
  // "<Name> (<class>): \r\n<log>" when compilation fails, or, with `warningsAsErrors`, when the log
  // mentions a warning.
  void CompileAndAttachShader(const TClassInfo* shaderClass, const std::string& source,
                              bool warningsAsErrors);

protected:
  GLuint GenerateName() override;
};

}  // namespace kv
