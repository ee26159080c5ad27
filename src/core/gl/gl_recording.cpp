// Recording stubs for every entry point, with plausible answers for the queries.
#include "core/gl/gl_recording.h"

#include <cstring>
#include <string_view>

namespace kv {

namespace {

// Replaces OpenGL with a table of functions that write down each call as text and return made-up
// results. The constructor points every entry at a generic stub, then overrides those whose
// callers need a usable answer, such as generated names or status queries. The stubs are plain
// functions without an object, so they reach the active recorder through this pointer, which is
// set together with `GL` and restored with it.
TGLCallRecorder* current = nullptr;

// One stub per entry point: records the call and answers a zero of the result type.
template <class Tag, class F>
struct TRecordingStub;

// Matching on the function pointer type splits it into result and parameters, so each stub gets
// exactly the signature of its entry point.
template <class Tag, class R, class... A>
struct TRecordingStub<Tag, R (*)(A...)> {
  static R Call(A... args) {
    current->Record(TGLCallRecorder::Text(Tag::Name, args...));
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// Turns an entry point's name into a type carrying that name as text, since a string literal
// cannot be a template argument itself.
#define KV_GL_RECORDING_TAG(ext, name) \
  struct Tag_##name {                  \
    static constexpr const char* Name = #name; \
  };
KV_GL_ENTRY_POINTS(KV_GL_RECORDING_TAG)
#undef KV_GL_RECORDING_TAG

// Queries that must answer something useful.
const GLubyte* APIENTRY RecordedGetString(GLenum name) {
  current->Record(TGLCallRecorder::Text("glGetString", name));
  // Any name other than the three tested below is answered with the extension text. The pointer
  // returned refers to the recorder's own string, so changing that string can invalidate it.
  const std::string* text = &current->Extensions;
  if (name == GL_VENDOR) text = &current->Vendor;
  if (name == GL_RENDERER) text = &current->Renderer;
  if (name == GL_VERSION) text = &current->Version;
  return reinterpret_cast<const GLubyte*>(text->c_str());
}

GLenum APIENTRY RecordedGetError() {
  current->Record("glGetError()");
  if (current->PendingErrors.empty()) return GL_NO_ERROR;
  GLenum error = current->PendingErrors.front();
  current->PendingErrors.pop_front();
  return error;
}

template <class Tag>
void APIENTRY RecordedGenNames(GLsizei n, GLuint* names) {
  current->Record(TGLCallRecorder::Text(Tag::Name, n, names));
  // NextName counts up from 1 across all kinds of object: generating 3 textures and then a buffer
  // gives 1, 2, 3 and 4. Zero is not handed out, as GL reserves it.
  for (GLsizei i = 0; i < n; ++i) names[i] = current->NextName();
}

template <class Tag, class R, class... A>
R APIENTRY RecordedNewName(A... args) {
  current->Record(TGLCallRecorder::Text(Tag::Name, args...));
  return R(current->NextName());
}

GLboolean APIENTRY RecordedIsTexture(GLuint name) {
  current->Record(TGLCallRecorder::Text("glIsTexture", name));
  return name != 0;
}

void APIENTRY RecordedGetObjectParameteriv(GLhandleARB object, GLenum pname, GLint* params) {
  current->Record(TGLCallRecorder::Text("glGetObjectParameterivARB", object, pname, params));
  *params = pname == GL_OBJECT_INFO_LOG_LENGTH_ARB ? 0 : 1;  // no log; every status succeeds
}

int FloatCountOf(std::string_view name) {
  if (name.find("Matrixf") != std::string_view::npos) return 16;
  // The digit before "fv" is the count: in glVertex3fv "fv" is at 9 and name[8] is '3', so 3
  // floats are read.
  size_t fv = name.rfind("fv");
  if (fv != std::string_view::npos && fv > 0 && name[fv - 1] >= '1' && name[fv - 1] <= '4')
    return name[fv - 1] - '0';
  for (const char* colourCall : {"glMaterialfv", "glLightfv", "glLightModelfv", "glTexGenfv"})
    if (name == colourCall) return 4;
  return 0;
}

}  // namespace

// The initialisers save the installed table and recorder before the body replaces them. The
// specific answers must be assigned after the macro, which fills every entry and would overwrite
// them.
TGLCallRecorder::TGLCallRecorder() : previous_(GL), previousRecorder_(current) {
#define KV_GL_RECORDING_STUB(ext, name) \
  table_.name = &TRecordingStub<Tag_##name, decltype(&::name)>::Call;
  KV_GL_ENTRY_POINTS(KV_GL_RECORDING_STUB)
#undef KV_GL_RECORDING_STUB
  table_.glGetString = &RecordedGetString;
  table_.glGetError = &RecordedGetError;
  table_.glIsTexture = &RecordedIsTexture;
  table_.glGenTextures = &RecordedGenNames<Tag_glGenTextures>;
  table_.glGenBuffersARB = &RecordedGenNames<Tag_glGenBuffersARB>;
  table_.glGenQueriesARB = &RecordedGenNames<Tag_glGenQueriesARB>;
  table_.glGenOcclusionQueriesNV = &RecordedGenNames<Tag_glGenOcclusionQueriesNV>;
  table_.glGenFramebuffersEXT = &RecordedGenNames<Tag_glGenFramebuffersEXT>;
  table_.glGenRenderbuffersEXT = &RecordedGenNames<Tag_glGenRenderbuffersEXT>;
  table_.glGenLists = &RecordedNewName<Tag_glGenLists, GLuint, GLsizei>;
  table_.glCreateShaderObjectARB = &RecordedNewName<Tag_glCreateShaderObjectARB, GLhandleARB, GLenum>;
  table_.glCreateProgramObjectARB = &RecordedNewName<Tag_glCreateProgramObjectARB, GLhandleARB>;
  table_.glGetObjectParameterivARB = &RecordedGetObjectParameteriv;
  current = this;
  GL = &table_;
}

// Recorders can nest, but must be destroyed in reverse order of creation, since each puts back
// what it found.
TGLCallRecorder::~TGLCallRecorder() {
  GL = previous_;
  current = previousRecorder_;
}

TGLCallRecorder* TGLCallRecorder::Current() { return current; }

std::vector<std::string> TGLCallRecorder::Take() {
  std::vector<std::string> taken;
  taken.swap(calls_);
  return taken;
}

std::string TGLCallRecorder::FloatArrayText(const char* name, const GLfloat* values) {
  int count = FloatCountOf(name);
  // An unknown length is written as "p" rather than guessed, so no memory is read beyond the
  // array. Known ones give, for example, "[1 0.5 0]".
  if (!values || count == 0) return "p";
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, i ? " %g" : "%g", double(values[i]));
    text += number;
  }
  return text + "]";
}

}  // namespace kv
