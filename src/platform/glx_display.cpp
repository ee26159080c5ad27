// GLX on FLTK's X display: configurations, shared contexts, pbuffers and window tracking.
#include "platform/glx_display.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <GL/glx.h>

#include <algorithm>
#include <cstdlib>

#include "platform/exceptions.h"
#include "platform/x_error_trap.h"

namespace kv {

namespace {

// Set by OpenDisplay and kept from then on. TGLXErrorTrap and ShareRoot use it directly, so the
// display must be open before either is used.
Display* display = nullptr;
GLXContext shareRoot = nullptr;
std::string lastError;
int lastErrorCode = 0;

// Traps X errors around one GLX call and keeps the last one's text for GLXLastError.
class TGLXErrorTrap {
public:
  TGLXErrorTrap() : trap_(display) {}
  // Waits for the server's answers; true when no X error came back.
  bool Ok() {
    // A clean result leaves lastError and lastErrorCode as they were, which is why the context
    // calls clear both before they start.
    const int code = trap_.ErrorCode();
    if (code == 0) return true;
    char text[256] = "";
    XGetErrorText(display, code, text, sizeof text);
    lastError = std::string("X error: ") + text;
    lastErrorCode = code;
    return false;
  }

private:
  TXErrorTrap trap_;
};

Display* OpenDisplay() {
  if (display) return display;
  // A connection FLTK already has is adopted; opening a second one would separate the windows from
  // the contexts that render into them.
  if (fl_display) {
    display = fl_display;
    return display;
  }
  const char* name = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset.
  if (!name || !*name) return nullptr;
  Display* opened = XOpenDisplay(name);
  if (!opened) return nullptr;
  int errorBase = 0, eventBase = 0;
  // On failure `display` stays null, so a later call tries again from the start.
  if (!glXQueryExtension(opened, &errorBase, &eventBase)) {
    XCloseDisplay(opened);
    return nullptr;
  }
  fl_open_display(opened);  // FLTK and GLX share one connection
  display = opened;
  return display;
}

Display* RequireDisplay() {
  Display* d = OpenDisplay();
  if (!d) throw EOSError("OS Error : cannot open the X display");
  return d;
}

// The root of the share group: never bound, it keeps every context's objects in one namespace.
GLXContext ShareRoot() {
  // Made once and reused. A failed attempt leaves it null, so the next context creation tries
  // again.
  if (shareRoot) return shareRoot;
  const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  if (!configs || count == 0) {
    lastError = "no RGBA frame-buffer configuration";
    if (configs) XFree(configs);
    return nullptr;
  }
  TGLXErrorTrap trap;
  shareRoot = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
  // Frees only the array; the configuration handles it held belong to the display and stay valid.
  XFree(configs);
  if (!trap.Ok() || !shareRoot) {
    // Keeps the more precise X error text when Ok has just recorded one.
    if (lastError.empty()) lastError = "cannot create the share root context";
    shareRoot = nullptr;
  }
  return shareRoot;
}

struct TTrackedWindow {
  TGLDevice window;
  TWindowDestroyedCallback callback;
  void* receiver;
};
// Kept in order of tracking. NotifyWindowDestroyed does not remove entries itself; they stay until
// UntrackWindow takes them out.
std::vector<TTrackedWindow> trackedWindows;

}  // namespace

bool GLXDisplayAvailable() { return OpenDisplay() != nullptr; }

void* GLXDisplay() { return RequireDisplay(); }

std::string GLXExtensionsText() {
  if (!OpenDisplay()) return "";
  const char* text = glXQueryExtensionsString(display, DefaultScreen(display));
  // The query may return null, from which a std::string must not be built.
  return text ? text : "";
}

bool GLXVersionAtLeast(int major, int minor) {
  if (!OpenDisplay()) return false;
  int ma = 0, mi = 0;
  if (!glXQueryVersion(display, &ma, &mi)) return false;
  // The minor number counts only when the majors are equal: 1.4 satisfies a request for 1.3, and
  // 2.0 satisfies one for 1.4.
  return ma > major || (ma == major && mi >= minor);
}

std::vector<TGLXConfig> GLXChooseConfigs(const std::vector<int>& attributes) {
  Display* d = RequireDisplay();
  int count = 0;
  TGLXErrorTrap trap;
  // The list is passed as a bare pointer, so GLX reads on until the terminating 0; a list without
  // it would be read past its end.
  GLXFBConfig* configs = glXChooseFBConfig(d, DefaultScreen(d), attributes.data(), &count);
  std::vector<TGLXConfig> result;
  if (trap.Ok() && configs) result.assign(configs, configs + count);
  if (configs) XFree(configs);
  return result;
}

int GLXConfigAttribute(TGLXConfig config, int attribute) {
  // Stays 0 when the query fails, since the call's status is not passed on.
  int value = 0;
  glXGetFBConfigAttrib(RequireDisplay(), static_cast<GLXFBConfig>(config), attribute, &value);
  return value;
}

int GLXWindowVisualID(TGLDevice window) {
  Display* d = RequireDisplay();
  XWindowAttributes attributes{};
  // Asking about a window that no longer exists raises an X error; the trap turns it into the
  // result 0.
  TGLXErrorTrap trap;
  Status ok = XGetWindowAttributes(d, window, &attributes);
  if (!trap.Ok() || !ok || !attributes.visual) return 0;
  return int(XVisualIDFromVisual(attributes.visual));
}

TGLXContextHandle GLXCreateSharedContext(TGLXConfig config) {
  Display* d = RequireDisplay();
  lastError.clear();
  lastErrorCode = 0;
  // Created before the trap below, because ShareRoot sets a trap of its own and leaves its failure
  // text for GLXLastError.
  GLXContext root = ShareRoot();
  if (!root) return nullptr;
  TGLXErrorTrap trap;
  GLXContext context =
      glXCreateNewContext(d, static_cast<GLXFBConfig>(config), GLX_RGBA_TYPE, root, True);
  if (!trap.Ok() || !context) {
    if (lastError.empty()) lastError = "glXCreateNewContext failed";
    // The client library may hand back a handle although the server reported an error; it is
    // released here rather than leaked.
    if (context) glXDestroyContext(d, context);
    return nullptr;
  }
  return context;
}

void GLXDestroyContext(TGLXContextHandle context) {
  if (!context) return;
  // The trap reads `display` before RequireDisplay runs; that holds because a context handle
  // exists only once the display has been opened.
  TGLXErrorTrap trap;
  glXDestroyContext(RequireDisplay(), static_cast<GLXContext>(context));
  // The outcome is dropped, but the call waits for the server, so a late error still falls inside
  // this trap.
  trap.Ok();
}

bool GLXMakeCurrent(TGLDevice drawable, TGLXContextHandle context) {
  Display* d = RequireDisplay();
  lastError.clear();
  lastErrorCode = 0;
  TGLXErrorTrap trap;
  // The same drawable serves for drawing and for reading.
  Bool ok = glXMakeContextCurrent(d, drawable, drawable, static_cast<GLXContext>(context));
  if (!trap.Ok()) return false;
  // A refusal without an X error gets a text of its own, and the error code stays 0.
  if (!ok) lastError = "glXMakeContextCurrent failed";
  return ok;
}

bool GLXReleaseCurrent() {
  // Without a display this answers false, where RequireDisplay would raise.
  Display* d = OpenDisplay();
  if (!d) return false;
  TGLXErrorTrap trap;
  Bool ok = glXMakeContextCurrent(d, None, None, nullptr);
  return trap.Ok() && ok;
}

TGLDevice GLXCreatePbuffer(TGLXConfig config, int width, int height) {
  Display* d = RequireDisplay();
  const int attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height,
                            GLX_PRESERVED_CONTENTS, True, None};
  TGLXErrorTrap trap;
  GLXPbuffer pbuffer = glXCreatePbuffer(d, static_cast<GLXFBConfig>(config), attributes);
  if (!trap.Ok()) return 0;
  return pbuffer;
}

void GLXDestroyPbuffer(TGLDevice pbuffer) {
  if (!pbuffer) return;
  TGLXErrorTrap trap;
  glXDestroyPbuffer(RequireDisplay(), pbuffer);
  trap.Ok();
}

void GLXSwapBuffers(TGLDevice drawable) { glXSwapBuffers(RequireDisplay(), drawable); }

const std::string& GLXLastError() { return lastError; }

int GLXLastErrorCode() { return lastErrorCode; }

void TrackWindowDestruction(TGLDevice window, TWindowDestroyedCallback callback, void* receiver) {
  if (!window || !callback) return;
  trackedWindows.push_back({window, callback, receiver});
}

void UntrackWindow(TGLDevice window, void* receiver) {
  // Takes the oldest match; the callback is not compared, so a window and receiver tracked twice
  // need two calls.
  auto it = std::find_if(trackedWindows.begin(), trackedWindows.end(), [&](const auto& e) {
    return e.window == window && e.receiver == receiver;
  });
  if (it != trackedWindows.end()) trackedWindows.erase(it);
}

// With three entries the walk starts at 2. If that callback untracks its own entry, two remain and
// the next index is min(1, 1) = 1; if it untracks all three, min(1, -1) = -1 ends the walk.
void NotifyWindowDestroyed(TGLDevice window) {
  // Walk down from the last entry; a callback may untrack entries, so clamp to the current size.
  for (int i = int(trackedWindows.size()) - 1; i >= 0;
       i = std::min(i - 1, int(trackedWindows.size()) - 1)) {
    // Copied, because the callback may erase or add entries and so invalidate a reference into the
    // vector.
    TTrackedWindow entry = trackedWindows[i];
    if (entry.window == window) entry.callback(entry.receiver);
  }
}

int TrackedWindowCount() { return int(trackedWindows.size()); }

}  // namespace kv
