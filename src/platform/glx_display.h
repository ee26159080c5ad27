// The GLX layer under the engine's rendering contexts: the X display shared with FLTK, frame-buffer
// configurations, contexts created against one process-wide share root, pbuffers, binding and buffer
// swaps. X errors raised by these calls are trapped and reported as text, never fatal.
#pragma once
#include <string>
#include <vector>

namespace kv {

using TGLDevice = unsigned long;  // an X drawable a context renders to: a window or a pbuffer
using TGLXConfig = void*;         // a GLXFBConfig
using TGLXContextHandle = void*;  // a GLXContext

// True when an X display with GLX can be opened (tests skip without one).
bool GLXDisplayAvailable();
// The display (FLTK's, opened on first use) as an opaque Display*; raises EOSError
// "OS Error : cannot open the X display" when there is none.
void* GLXDisplay();
// The GLX extension text of the default screen; empty without a display.
std::string GLXExtensionsText();
// True when the server and client speak at least that GLX version.
bool GLXVersionAtLeast(int major, int minor);

// The configurations that meet the GLX attribute list (pairs ending with 0), best first.
std::vector<TGLXConfig> GLXChooseConfigs(const std::vector<int>& attributes);
// One attribute of a configuration.
int GLXConfigAttribute(TGLXConfig config, int attribute);
// The visual id of a window; 0 when it is not a window.
int GLXWindowVisualID(TGLDevice window);

// A new context of that configuration sharing objects with the share root (made on first use);
// nullptr on failure (GLXLastError says why).
TGLXContextHandle GLXCreateSharedContext(TGLXConfig config);
void GLXDestroyContext(TGLXContextHandle context);
// Binds the context to the drawable on this thread; false on failure.
bool GLXMakeCurrent(TGLDevice drawable, TGLXContextHandle context);
// Unbinds whatever is current; false on failure.
bool GLXReleaseCurrent();
// A pbuffer of the configuration; 0 on failure.
TGLDevice GLXCreatePbuffer(TGLXConfig config, int width, int height);
void GLXDestroyPbuffer(TGLDevice pbuffer);
void GLXSwapBuffers(TGLDevice drawable);
// The text of the last failure of the calls above (an X error or what was missing), and the X error
// code (0 when the failure was no X error).
const std::string& GLXLastError();
int GLXLastErrorCode();

// Window tracking: a context that renders into a window is told when the window goes away, so it can
// release its GL resources while the window still exists.
using TWindowDestroyedCallback = void (*)(void* receiver);
// Adds one entry for the window; entries of one window may repeat.
void TrackWindowDestruction(TGLDevice window, TWindowDestroyedCallback callback, void* receiver);
// Removes one entry of the window with that receiver; nothing when there is none.
void UntrackWindow(TGLDevice window, void* receiver);
// Calls, last tracked first, the callbacks of the window's entries (callbacks may untrack).
void NotifyWindowDestroyed(TGLDevice window);
// Number of entries tracked (for checks).
int TrackedWindowCount();

}  // namespace kv
