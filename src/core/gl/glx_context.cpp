// GLX rendering context: configuration choice, creation on windows and pbuffers, binding.
#include "core/gl/glx_context.h"

#include <GL/glx.h>

#include <algorithm>

#include "core/gl/gl_binding.h"
#include "platform/text_utils.h"
#include "platform/scope_exit.h"

namespace kv {

// Chooses a frame-buffer configuration, creates a GLX context for a window or a pbuffer, and
// binds, swaps and discards it. Both creation paths start a fresh attribute list, let
// ChooseFormats append the settings and loosen them until something matches, and finish in
// CreateContextOn. The driver's capabilities are shared by all contexts and can be read only while
// one is current, so activation refreshes them when the configuration differs from the last one
// seen. Calls follow the order create, activate, deactivate, discard.
KV_CLASS_IMPL(TGLXContext, TGLContext)

namespace {

// The configuration and driver seen at the last activation that re-read the capabilities.
int lastPixelFormat = 0;
// Empty until a context has been current and its vendor read, which is also how
// EnsureGLCapabilitiesRead knows whether its temporary context is needed.
std::string lastGLVendor;

[[noreturn]] void RaiseOSError(const std::string& what) {
  throw EOSError("OS Error : " + what);
}

// Reads the capabilities of the driver behind the current context: all of them for a new driver,
// the GLX ones otherwise.
void ReadCapabilitiesOfCurrentContext() {
  TGLDispatch& loaded = LoadedGLDispatch();
  // glGetString is fetched on its own first, because the vendor it reports decides whether the
  // other entry points must be loaded.
  if (!loaded.glGetString)
    loaded.glGetString = reinterpret_cast<decltype(loaded.glGetString)>(FetchGLEntryPoint("glGetString"));
  const GLubyte* vendorText = loaded.glGetString(GL_VENDOR);
  std::string vendor = vendorText ? reinterpret_cast<const char*>(vendorText) : "";
  if (vendor != lastGLVendor) {
    FetchGLExtensionEntryPoints();
    DetectGLCapabilities();
    lastGLVendor = vendor;
  } else {
    DetectWGLCapabilities();
  }
}

// The GL extensions (multisampling among them) are known only inside a context. Before the first
// context has been current, a temporary one on a small pbuffer reads them, so that the first
// configuration chosen can already ask for samples.
void EnsureGLCapabilitiesRead() {
  if (!lastGLVendor.empty() || ActiveRenderingContext() || !GLXDisplayAvailable()) return;
  const std::vector<TGLXConfig> configs = GLXChooseConfigs({GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, 0});
  if (configs.empty()) return;
  TGLDevice pbuffer = GLXCreatePbuffer(configs.front(), 1, 1);
  TGLXContextHandle context = pbuffer ? GLXCreateSharedContext(configs.front()) : nullptr;
  // Runs on every way out, including an exception while reading. The context is released before it
  // and its pbuffer are destroyed, so neither goes away while current.
  TScopeExit release([&] {
    GLXReleaseCurrent();
    GLXDestroyContext(context);
    GLXDestroyPbuffer(pbuffer);
  });
  if (context && GLXMakeCurrent(pbuffer, context)) {
    ReadCapabilitiesOfCurrentContext();
    // Zero matches no created context's configuration, so the first real activation reads the
    // capabilities again for itself.
    lastPixelFormat = 0;
  }
}

}  // namespace

void RegisterPlatformContextClass() {
  // The static initialiser runs once, so repeated calls register the class a single time.
  static const bool registered = (RegisterContextClass(TGLXContext::StaticClass()), true);
  (void)registered;
}

// Discarding has to happen here: once the base destructor runs, virtual calls no longer reach this
// class's PlatformDiscard. Exceptions are swallowed because one leaving a destructor would end the
// program.
TGLXContext::~TGLXContext() {
  try {
    if (IsCreated()) Discard();
  } catch (const Exception&) {
    // Nothing more can be done for a context that fails to go away.
  }
}

// ---- attribute list

void TGLXContext::ResetIntAttribs() { intAttribs_.assign(1, 0); }

void TGLXContext::AddIntAttrib(int attribute, int value) {
  // The old terminator becomes the attribute and a new one is appended: {0} with
  // (GLX_DOUBLEBUFFER, 1) becomes {GLX_DOUBLEBUFFER, 1, 0}. The list therefore always has an odd
  // length.
  intAttribs_.back() = attribute;
  intAttribs_.push_back(value);
  intAttribs_.push_back(0);
}

void TGLXContext::ChangeIntAttrib(int attribute, int value) {
  // Stepping by two compares attributes only, never values, and the bound stops before the
  // terminator: with 5 entries, i takes 0 and 2.
  for (size_t i = 0; i + 1 < intAttribs_.size(); i += 2) {
    if (intAttribs_[i] == attribute) {
      intAttribs_[i + 1] = value;
      return;
    }
  }
  AddIntAttrib(attribute, value);
}

void TGLXContext::DropIntAttrib(int attribute) {
  for (size_t i = 0; i + 1 < intAttribs_.size(); i += 2) {
    if (intAttribs_[i] == attribute) {
      intAttribs_.erase(intAttribs_.begin() + long(i), intAttribs_.begin() + long(i) + 2);
      return;
    }
  }
}

std::vector<TGLXConfig> TGLXContext::QueryFormats() {
  std::vector<TGLXConfig> formats = GLXChooseConfigs(intAttribs_);
  if (requiredVisualID_ != 0) {
    // GLX can only bind a context to a window whose visual fits its configuration, so others are
    // removed here. The remaining ones keep their order, best first.
    std::erase_if(formats, [this](TGLXConfig config) {
      return GLXConfigAttribute(config, GLX_VISUAL_ID) != requiredVisualID_;
    });
  }
  return formats;
}

// Appends to the list as it stands, so the caller resets it and adds the drawable type first. An
// empty result means that even the loosest query found nothing.
std::vector<TGLXConfig> TGLXContext::ChooseFormats(int bufferCount) {
  AddIntAttrib(GLX_CONFIG_CAVEAT, GLX_NONE);  // full acceleration
  if (ColourBitCount() == 64 || ColourBitCount() == 128)
    AddIntAttrib(GLX_RENDER_TYPE, GLX_RGBA_FLOAT_BIT_ARB);
  // The front buffer serves as the first target, so 4 buffers need 3 auxiliary ones.
  if (bufferCount > 1) AddIntAttrib(GLX_AUX_BUFFERS, bufferCount - 1);
  AddIntAttrib(GLX_BUFFER_SIZE, ColourBitCount());
  if (AlphaBitCount() > 0) AddIntAttrib(GLX_ALPHA_SIZE, AlphaBitCount());
  AddIntAttrib(GLX_DEPTH_SIZE, DepthBitCount());
  if (StencilBitCount() > 0) AddIntAttrib(GLX_STENCIL_SIZE, StencilBitCount());
  // The setting is the total over four channels: 64 bits ask for 16 bits of red.
  if (AccumBitCount() > 0) AddIntAttrib(GLX_ACCUM_RED_SIZE, AccumBitCount() / 4);
  if (AuxBufferCount() > 0) AddIntAttrib(GLX_AUX_BUFFERS, AuxBufferCount());
  // Must come before the multisample test below, which reads capabilities that may not have been
  // filled in yet.
  if (AntiAliasMode() != TGLAntiAliasing::aaDefault) EnsureGLCapabilitiesRead();
  // Multisampling is core from OpenGL 1.3 on: a driver that lists GL_ARB_multisample first in its
  // extension text (Mesa does) escapes the blank-prefixed test of ARB_multisample.
  bool multisample = AntiAliasMode() != TGLAntiAliasing::aaDefault && GLCaps.WGL_ARB_multisample &&
                     (GLCaps.ARB_multisample || GLCaps.Version_1_3);
  if (multisample) {
    if (AntiAliasMode() == TGLAntiAliasing::aaNone) {
      AddIntAttrib(GLX_SAMPLE_BUFFERS, 0);
    } else {
      AddIntAttrib(GLX_SAMPLE_BUFFERS, 1);
      AddIntAttrib(GLX_SAMPLES, SampleCountOf(AntiAliasMode()));
    }
  }
  std::vector<TGLXConfig> formats = QueryFormats();
  // Relax one requirement at a time: sampling, depth, colour, then acceleration.
  if (formats.empty() && AntiAliasMode() != TGLAntiAliasing::aaDefault) {
    DropIntAttrib(GLX_SAMPLE_BUFFERS);
    DropIntAttrib(GLX_SAMPLES);
  }
  // These steps build on each other. With 32-bit depth and colour, depth goes to 24, then 16, then
  // colour to 16 with depth still at 16.
  if (formats.empty() && DepthBitCount() >= 32) {
    ChangeIntAttrib(GLX_DEPTH_SIZE, 24);
    formats = QueryFormats();
  }
  if (formats.empty() && DepthBitCount() >= 24) {
    ChangeIntAttrib(GLX_DEPTH_SIZE, 16);
    formats = QueryFormats();
  }
  if (formats.empty() && ColourBitCount() >= 24) {
    ChangeIntAttrib(GLX_BUFFER_SIZE, 16);
    formats = QueryFormats();
  }
  if (formats.empty()) {
    // Before giving up full acceleration, colour and depth return to the requested values, so a
    // slow configuration is first sought at full quality.
    ChangeIntAttrib(GLX_BUFFER_SIZE, ColourBitCount());
    ChangeIntAttrib(GLX_DEPTH_SIZE, DepthBitCount());
    DropIntAttrib(GLX_CONFIG_CAVEAT);
    formats = QueryFormats();
  }
  return formats;
}

// ---- creation

TGLXConfig TGLXContext::PickWindowFormat(const std::vector<TGLXConfig>& formats) const {
  if (formats.empty()) return nullptr;
  // Relies on the enumeration placing the sampling modes from aa2x onwards, after aaDefault and
  // aaNone.
  bool wantsSampling = AntiAliasMode() >= TGLAntiAliasing::aa2x;
  if (!GLCaps.WGL_ARB_multisample || wantsSampling) return formats.front();
  // Without a request for sampling, prefer a configuration without sample buffers.
  for (TGLXConfig config : formats)
    if (GLXConfigAttribute(config, GLX_SAMPLE_BUFFERS) == 0) return config;
  return formats.back();
}

void TGLXContext::CreateContextOn(TGLDevice drawable, TGLXConfig config) {
  TGLXContextHandle context = GLXCreateSharedContext(config);
  // Raised before any member is assigned, so a failed creation leaves IsCreated false.
  if (!context) RaiseOSError(GLXLastError());
  context_ = context;
  drawable_ = drawable;
  configID_ = GLXConfigAttribute(config, GLX_FBCONFIG_ID);
  SetAccelerationKind(GLXConfigAttribute(config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG
                          ? TGLContextAcceleration::Software
                          : TGLContextAcceleration::Hardware);
  lastPixelFormat = 0;  // re-read the capabilities at the next activation
}

void TGLXContext::PlatformCreateOnDevice(TGLDevice device) {
  if (!LoadDefaultGLLibraries()) RaiseOSError("cannot load libGL and libGLU");
  int visualID = GLXWindowVisualID(device);
  if (visualID == 0) RaiseOSError("the device is not a window");
  DetectWGLCapabilities();
  // Lets the context be discarded when its window is destroyed from outside, rather than keep
  // pointing at a dead drawable.
  TrackWindowDestruction(device, &DiscardOnWindowDestroyed, this);
  trackedWindow_ = device;
  // A failed creation leaves no tracked window behind.
  TScopeExit untrack([&] {
    requiredVisualID_ = 0;
    UntrackWindow(device, this);
    trackedWindow_ = 0;
  });
  ResetIntAttribs();
  AddIntAttrib(GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT);
  AddIntAttrib(GLX_STEREO, (ContextOptions() & rcoStereo) ? 1 : 0);
  AddIntAttrib(GLX_DOUBLEBUFFER, (ContextOptions() & rcoDoubleBuffered) ? 1 : 0);
  // Limits QueryFormats to the window's own visual during the choice. It is cleared right after,
  // and by the scope guard if choosing throws, so a later pbuffer choice is not filtered.
  requiredVisualID_ = visualID;
  std::vector<TGLXConfig> formats = ChooseFormats(1);
  requiredVisualID_ = 0;
  TGLXConfig config = PickWindowFormat(formats);
  if (!config) RaiseOSError("no frame-buffer configuration of the window meets the settings");
  CreateContextOn(device, config);
  // Has to stay last: any exception before this point must still undo the tracking.
  untrack.Dismiss();
}

void TGLXContext::PlatformCreateOffscreen(TGLDevice, int width, int height, int bufferCount) {
  if (!LoadDefaultGLLibraries()) RaiseOSError("cannot load libGL and libGLU");
  DetectWGLCapabilities();
  if (!GLCaps.WGL_ARB_pixel_format || !GLCaps.WGL_ARB_pbuffer)
    throw Exception("WGL_ARB_pbuffer support required.");
  ResetIntAttribs();
  AddIntAttrib(GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT);
  std::vector<TGLXConfig> formats = ChooseFormats(bufferCount);
  if (formats.empty()) throw Exception("Format not supported for pbuffer operation.");
  TGLDevice pbuffer = GLXCreatePbuffer(formats.front(), width, height);
  if (!pbuffer) throw Exception("Unabled to create pbuffer.");
  try {
    CreateContextOn(pbuffer, formats.front());
  } catch (const Exception&) {
    // pbuffer_ is not set yet, so PlatformDiscard would not know about this pbuffer and it has to
    // be destroyed here.
    GLXDestroyPbuffer(pbuffer);
    throw Exception("Unabled to create pbuffer's RC.");
  }
  pbuffer_ = pbuffer;
  SetAccelerationKind(TGLContextAcceleration::Hardware);
  if (bufferCount > 1) {
    static const GLenum drawBuffers[] = {GL_FRONT_LEFT, GL_AUX0, GL_AUX1, GL_AUX2};
    // Draw buffers are state of the current context, so it is bound just for this call. With 3
    // buffers the first three entries are used; the cap of 4 keeps GL within the array.
    PlatformActivate();
    if (GL->glDrawBuffersATI) GL->glDrawBuffersATI(std::min(bufferCount, 4), drawBuffers);
    PlatformDeactivate();
  }
}

// ---- binding

void TGLXContext::PlatformActivate() {
  if (!GLXMakeCurrent(drawable_, context_)) {
    // Returns before the capabilities are touched, since without a current context they could not
    // be read.
    if (ContextFailuresTolerated) return;
    throw EGLContext(Format("Context activation failed: %X, %s", unsigned(GLXLastErrorCode()),
                            GLXLastError().c_str()));
  }
  // Contexts with the same configuration skip the refresh. CreateContextOn resets lastPixelFormat
  // to 0, so a new context gets one even if its configuration was seen before.
  if (configID_ != lastPixelFormat) {
    ReadCapabilitiesOfCurrentContext();
    lastPixelFormat = configID_;
  }
  bool highQuality = AntiAliasMode() == TGLAntiAliasing::aa2xHQ ||
                     AntiAliasMode() == TGLAntiAliasing::aa4xHQ;
  if (highQuality && GLCaps.ARB_multisample && GLCaps.NV_multisample_filter_hint)
    GL->glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
}

void TGLXContext::PlatformDeactivate() {
  if (!GLXReleaseCurrent()) throw Exception("Context deactivation failed");
}

void TGLXContext::SwapFrameBuffers() {
  // Only a double-buffered window has a back buffer to show; in other cases the call does nothing.
  if (pbuffer_ == 0 && drawable_ != 0 && (ContextOptions() & rcoDoubleBuffered))
    GLXSwapBuffers(drawable_);
}

void TGLXContext::PlatformShareObjects(TGLContext* other) {
  // Every context already shares the root's objects: only the kind needs checking.
  if (!dynamic_cast<TGLXContext*>(other)) throw Exception("Incompatible contexts");
}

void TGLXContext::PlatformDiscard() {
  // Tracking ends first, so the window's destruction can no longer call back into a context being
  // taken down. The context then goes before the pbuffer it draws to, and the zeroed members make
  // the object read as not created.
  if (trackedWindow_) UntrackWindow(trackedWindow_, this);
  trackedWindow_ = 0;
  GLXDestroyContext(context_);
  context_ = nullptr;
  if (pbuffer_) GLXDestroyPbuffer(pbuffer_);
  pbuffer_ = 0;
  drawable_ = 0;
  configID_ = 0;
}

void TGLXContext::DiscardOnWindowDestroyed(void* context) {
  static_cast<TGLXContext*>(context)->Discard();
}

}  // namespace kv
