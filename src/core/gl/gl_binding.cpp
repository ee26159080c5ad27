// Loader, version parsing and extension detection of the OpenGL binding.
#include "core/gl/gl_binding.h"

#include <GL/glx.h>
#include <dlfcn.h>
#include <fenv.h>

#include <charconv>
#include <cstring>

#include "platform/glx_display.h"

namespace kv {

namespace {

// Fills the table of OpenGL entry points, reads the driver's version and extension texts into
// flags, and holds the GL and GLU library handles. FetchGLExtensionEntryPoints has to run before
// DetectGLCapabilities on the loaded table, because detection calls glGetString through it; both
// need a current context. Entry points are chosen by a whole-word search, while the flags come
// from the looser searches of HasGLExtension and HasWGLExtension. Addresses come from GLX, not
// from the library handles.
TGLDispatch loadedTable;
std::string savedGLExtensions, savedGLUExtensions, savedWGLExtensions;
void* glLibrary = nullptr;
void* gluLibrary = nullptr;

// Every floating-point exception stays masked for the whole process: drivers and the engine's maths
// expect infinities and NaNs, never traps.
const bool floatingPointMasked = [] {
  // Runs during static initialisation; threads started later inherit the floating-point
  // environment of their creator.
  fedisableexcept(FE_ALL_EXCEPT);
  return true;
}();

// Adapters that give ARB_occlusion_query the NV entry points' shapes.
void APIENTRY BeginOcclusionQueryOverARB(GLuint id) { GL->glBeginQueryARB(GL_SAMPLES_PASSED_ARB, id); }
void APIENTRY EndOcclusionQueryOverARB() { GL->glEndQueryARB(GL_SAMPLES_PASSED_ARB); }
GLenum QueryResultNameOverARB(GLenum pname) {
  // Any name other than the availability query is answered as the result query.
  return pname == GL_PIXEL_COUNT_AVAILABLE_NV ? GL_QUERY_RESULT_AVAILABLE_ARB : GL_QUERY_RESULT_ARB;
}
void APIENTRY GetOcclusionQueryivOverARB(GLuint id, GLenum pname, GLint* params) {
  GL->glGetQueryObjectivARB(id, QueryResultNameOverARB(pname), params);
}
void APIENTRY GetOcclusionQueryuivOverARB(GLuint id, GLenum pname, GLuint* params) {
  GL->glGetQueryObjectuivARB(id, QueryResultNameOverARB(pname), params);
}

void MapNVOcclusionQueryToARB(TGLDispatch& t) {
  // Native NV functions are left alone; with neither set present the NV pointers stay null.
  if (t.glGenOcclusionQueriesNV || !t.glGenQueriesARB) return;
  t.glGenOcclusionQueriesNV = t.glGenQueriesARB;
  t.glDeleteOcclusionQueriesNV = t.glDeleteQueriesARB;
  t.glIsOcclusionQueryNV = t.glIsQueryARB;
  // Begin and end need adapters because the ARB calls take a target that the NV shapes lack.
  t.glBeginOcclusionQueryNV = &BeginOcclusionQueryOverARB;
  t.glEndOcclusionQueryNV = &EndOcclusionQueryOverARB;
  t.glGetOcclusionQueryivNV = &GetOcclusionQueryivOverARB;
  t.glGetOcclusionQueryuivNV = &GetOcclusionQueryuivOverARB;
}

// Whole-word lookup, used only to decide which extension entry points exist.
bool ListsExtension(std::string_view extensions, std::string_view name) {
  // The search goes on after a partial hit: in "GL_EXT_texture3D GL_EXT_texture" the name
  // "GL_EXT_texture" fails at the first place, where '3' follows, and matches at the second.
  for (size_t at = extensions.find(name); at != std::string_view::npos;
       at = extensions.find(name, at + 1)) {
    bool startsWord = at == 0 || extensions[at - 1] == ' ';
    size_t end = at + name.size();
    if (startsWord && (end == extensions.size() || extensions[end] == ' ')) return true;
  }
  return false;
}

std::string TextOf(const GLubyte* text) {
  // glGetString gives null on failure, and a std::string must not be built from null; the empty
  // text simply lists no extension.
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TGLDispatch* GL = &loadedTable;
TGLCapabilities GLCaps;

TGLDispatch& LoadedGLDispatch() { return loadedTable; }

void* FetchGLEntryPoint(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

void FetchGLExtensionEntryPoints() {
  TGLDispatch& t = loadedTable;
  // Fetched ahead of the rest, since the extension list decides which other entries are looked up.
  t.glGetString = reinterpret_cast<decltype(t.glGetString)>(FetchGLEntryPoint("glGetString"));
  std::string extensions = t.glGetString ? TextOf(t.glGetString(GL_EXTENSIONS)) : std::string();
  auto fetch = [&](const char* extension, const char* name) -> void* {
    // A null extension marks an entry that is fetched unconditionally.
    if (extension && !ListsExtension(extensions, extension)) return nullptr;
    return FetchGLEntryPoint(name);
  };
// The member's name serves as the looked-up text and its type as the cast, so the three cannot
// drift apart.
#define KV_GL_FETCH(ext, name) t.name = reinterpret_cast<decltype(t.name)>(fetch(ext, #name));
  KV_GL_ENTRY_POINTS(KV_GL_FETCH)
#undef KV_GL_FETCH
  MapNVOcclusionQueryToARB(t);
}

void ParseGLVersionText(std::string_view text, int& major, int& minor) {
  // Cleared first, so each early return below reports 0 and 0.
  major = minor = 0;
  size_t dot = text.find('.');
  // The dot needs a digit on both sides.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= text.size()) return;
  if (!IsDigit(text[dot - 1]) || !IsDigit(text[dot + 1])) return;
  // Widens from the first dot over the digits on both sides: "Mesa 12.3.1" gives 12 and 3, and the
  // second dot ends the minor number.
  size_t first = dot;
  while (first > 0 && IsDigit(text[first - 1])) --first;
  size_t last = dot + 1;
  while (last < text.size() && IsDigit(text[last])) ++last;
  int ma = 0, mi = 0;
  auto a = std::from_chars(text.data() + first, text.data() + dot, ma);
  auto b = std::from_chars(text.data() + dot + 1, text.data() + last, mi);
  // Digits too large for an int fail here, before either output is changed.
  if (a.ec != std::errc() || b.ec != std::errc()) return;
  major = ma;
  minor = mi;
}

bool HasGLExtension(std::string_view name, std::string_view extensions) {
  // Looks at the first occurrence only and does not check what precedes it. That is how the text
  // "EXT_stencil_two_side" is found inside "GL_EXT_stencil_two_side", while " GL_ARB_multisample"
  // with its leading blank cannot match at the very start.
  size_t at = extensions.find(name);
  if (at == std::string_view::npos) return false;
  size_t end = at + name.size();
  return end == extensions.size() || extensions[end] == ' ';
}

bool HasGLExtension(std::string_view name) { return HasGLExtension(name, savedGLExtensions); }

bool HasWGLExtension(std::string_view name) {
  return savedWGLExtensions.find(name) != std::string::npos;
}

void DetectGLCapabilities() {
  TGLCapabilities& c = GLCaps;
  int major = 0, minor = 0;
  ParseGLVersionText(GL->glGetString ? TextOf(GL->glGetString(GL_VERSION)) : "", major, minor);
  c.Version_1_0 = true;
  // The major test covers drivers such as 4.0, whose minor number alone would fail. A malformed
  // text gives 0 and 0 and leaves only Version_1_0 set.
  c.Version_1_1 = minor >= 1 || major > 1;
  c.Version_1_2 = minor >= 2 || major > 1;
  c.Version_1_3 = minor >= 3 || major > 1;
  c.Version_1_4 = minor >= 4 || major > 1;
  c.Version_1_5 = minor >= 5 || major > 1;
  // Reuses the two numbers; the parser resets them, so nothing of the GL version carries over.
  ParseGLVersionText(TextOf(gluGetString(GLU_VERSION)), major, minor);
  c.GLU_Version_1_1 = true;
  c.GLU_Version_1_2 = minor > 1 || major > 1;
  c.GLU_Version_1_3 = minor > 2 || major > 1;

  // Saved before the flags are set, because the one-argument HasGLExtension searches this text.
  savedGLExtensions = GL->glGetString ? TextOf(GL->glGetString(GL_EXTENSIONS)) : "";
#define KV_GL_DETECT(member, text) c.member = HasGLExtension(text);
  KV_GL_EXTENSION_FLAGS(KV_GL_DETECT)
#undef KV_GL_DETECT
  // Mesa names the float formats and the occlusion query by their ARB texts (same enums).
  c.ATI_texture_float = c.ATI_texture_float || c.ARB_texture_float;
  // Matches MapNVOcclusionQueryToARB, which puts the ARB functions behind the NV entry points.
  c.NV_occlusion_query = c.NV_occlusion_query || HasGLExtension("GL_ARB_occlusion_query");

  savedGLUExtensions = TextOf(gluGetString(GLU_EXTENSIONS));
#define KV_GLU_DETECT(member, text) c.member = HasGLExtension(text, savedGLUExtensions);
  KV_GLU_EXTENSION_FLAGS(KV_GLU_DETECT)
#undef KV_GLU_DETECT
  DetectWGLCapabilities();
}

void DetectWGLCapabilities() {
  TGLCapabilities& c = GLCaps;
  // Has to come first: HasWGLExtension searches this saved text.
  savedWGLExtensions = GLXExtensionsText();
  bool fbConfigs = GLXVersionAtLeast(1, 3);  // configs and pbuffers are core from GLX 1.3 on
  c.WGL_ARB_extensions_string = true;      // glXQueryExtensionsString always answers
  c.WGL_ARB_multisample = HasWGLExtension("GLX_ARB_multisample");
  c.WGL_EXT_swap_control =
      HasWGLExtension("GLX_EXT_swap_control") || HasWGLExtension("GLX_MESA_swap_control");
  c.WGL_ARB_buffer_region = false;
  c.WGL_ARB_pbuffer = fbConfigs;
  c.WGL_ARB_pixel_format = fbConfigs;
  c.WGL_ATI_pixel_format_float = HasWGLExtension("GLX_ARB_fbconfig_float");
}

const std::string& SavedGLExtensions() { return savedGLExtensions; }
const std::string& SavedWGLExtensions() { return savedWGLExtensions; }

bool LoadGLLibraries(const char* glName, const char* gluName) {
  // Releases handles from an earlier load before they are overwritten.
  UnloadGLLibraries();
  glLibrary = dlopen(glName, RTLD_NOW | RTLD_GLOBAL);
  gluLibrary = dlopen(gluName, RTLD_NOW | RTLD_GLOBAL);
  if (glLibrary && gluLibrary) return true;
  // Closes the one library that may have opened; the null handle is skipped.
  UnloadGLLibraries();
  return false;
}

bool LoadDefaultGLLibraries() {
  if (glLibrary && gluLibrary) return true;
  return LoadGLLibraries("libGL.so.1", "libGLU.so.1");
}

void UnloadGLLibraries() {
  if (glLibrary) dlclose(glLibrary);
  if (gluLibrary) dlclose(gluLibrary);
  // Cleared so that a second unload closes nothing and LoadDefaultGLLibraries knows it must load
  // again.
  glLibrary = gluLibrary = nullptr;
}

void EnsureGLLibraries() { LoadDefaultGLLibraries(); }

bool IsMesaDriver() {
  // The pointer test makes this false, not a crash, while the table is still unfilled.
  return GL->glGetString && TextOf(GL->glGetString(GL_VERSION)).find("Mesa") != std::string::npos;
}

}  // namespace kv
