// Rendering contexts: the platform-neutral context with its pixel-format settings, activation counting,
// object sharing and discard, and the one context manager that knows every context and which context
// class to make. The GLX implementation is glx_context.h; the handles of GL objects owned by a context
// are gl_context_handles.h.
#pragma once
#include <mutex>
#include <vector>

#include "platform/class_registry.h"
#include "platform/exceptions.h"
#include "platform/glx_display.h"
#include "platform/indexed_list.h"

namespace kv {

KV_EXCEPTION(EGLContext, Exception);
KV_EXCEPTION(EGLShader, EGLContext);
KV_EXCEPTION(EOpenGLError, Exception);

class TGLContextHandle;
class TGLContextManager;

enum class TGLAntiAliasing { aaDefault, aaNone, aa2x, aa2xHQ, aa4x, aa4xHQ };
// Samples per pixel a mode asks for: 2 or 4, 0 for aaDefault and aaNone.
int SampleCountOf(TGLAntiAliasing mode);

// Context options, a bit set.
enum TGLRCOption : unsigned { rcoDoubleBuffered = 1u << 0, rcoStereo = 1u << 1 };
using TGLRCOptions = unsigned;

// How the context renders, known once created.
enum class TGLContextAcceleration { Unknown = 0, Hardware = 1, Software = 2 };

// The context current on the rendering thread; nullptr when none.
class TGLContext;
TGLContext* ActiveRenderingContext();

// While set, failed platform activations pass silently, deactivation skips the platform call and
// handles forget their GL names without deleting them. Starts clear; every discard clears it.
extern bool ContextFailuresTolerated;

// The context that was current, fully unbound for a while (see SuspendActiveContext).
struct TSuspendedActivation {
  TGLContext* context = nullptr;  // nullptr when nothing was suspended
  int activations = 0;            // its activation count, restored on resume
};

// A rendering context (platform classes discard it in their destructor when created). Made by GLContextManager().NewContext(); created on a window or off screen;
// activated and deactivated in balanced pairs (only the outermost pair reaches the platform).
class TGLContext : public TObject {
  KV_CLASS(TGLContext)
public:
  TGLContext();
  ~TGLContext() override;
  TGLContext(const TGLContext&) = delete;
  TGLContext& operator=(const TGLContext&) = delete;

  // Settings, applied at the next creation; setting one while active raises EGLContext
  // "Cannot alter an active context".
  int ColourBitCount() const { return colourBits_; }
  void SetColourBitCount(int bits);
  int AlphaBitCount() const { return alphaBits_; }
  void SetAlphaBitCount(int bits);
  int DepthBitCount() const { return depthBits_; }
  void SetDepthBitCount(int bits);
  int StencilBitCount() const { return stencilBits_; }
  void SetStencilBitCount(int bits);
  int AccumBitCount() const { return accumBits_; }
  void SetAccumBitCount(int bits);
  int AuxBufferCount() const { return auxBuffers_; }
  void SetAuxBufferCount(int count);
  TGLAntiAliasing AntiAliasMode() const { return antiAlias_; }
  void SetAntiAliasMode(TGLAntiAliasing mode);
  TGLRCOptions ContextOptions() const { return options_; }
  void SetContextOptions(TGLRCOptions options);

  TGLContextAcceleration AccelerationKind() const { return acceleration_; }
  TGLContextManager* Manager() const { return manager_; }

  // Creates the platform context on a window ("Context already created" when it exists).
  void CreateOnDevice(TGLDevice device);
  // Creates an off-screen context of that size with `bufferCount` colour buffers.
  void CreateOffscreen(TGLDevice outputDevice, int width, int height, int bufferCount);
  // Joins the other context's sharing group ("Context not created" unless created).
  void ShareObjectsWith(TGLContext* other);
  // Gives every other member of the sharing list a copy of this one.
  void SyncSharingGroup();
  // The first member of the sharing list other than this context; nullptr when none.
  TGLContext* FirstSharingPeer() const;
  const std::vector<TGLContext*>& SharingList() const { return sharing_; }
  // The handles whose GL names were made in this context.
  const TIndexedList<TGLContextHandle>& OwnedHandles() const { return ownedHandles_; }

  // Binds the context (platform call only for the outermost activation).
  void Activate();
  // Unbinds at the last balancing deactivation; "Unbalanced context activations" past it.
  void Deactivate();
  bool IsActive() const { return activations_ > 0; }
  int ActivationCount() const { return activations_; }
  // Activates or deactivates until IsActive() equals the flag; returns it.
  bool SetActivity(bool active);
  // Releases the platform context; its handles move to a sharing peer or lose their names.
  void Discard();

  // Platform operations.
  virtual bool IsCreated() const = 0;
  virtual void SwapFrameBuffers() = 0;
  virtual TGLDevice OutputDevice() const = 0;

protected:
  virtual void PlatformActivate() = 0;
  virtual void PlatformDeactivate() = 0;
  virtual void PlatformCreateOnDevice(TGLDevice device) = 0;
  virtual void PlatformCreateOffscreen(TGLDevice outputDevice, int width, int height,
                                       int bufferCount) = 0;
  virtual void PlatformShareObjects(TGLContext* other) = 0;
  virtual void PlatformDiscard() = 0;
  void SetAccelerationKind(TGLContextAcceleration kind) { acceleration_ = kind; }

private:
  friend class TGLContextHandle;
  friend class TGLContextManager;
  void CheckInactive() const;
  void FinishCreation();
  void FinishDiscard(const TSuspendedActivation& previous);

  int colourBits_ = 32, alphaBits_ = 0, depthBits_ = 0, stencilBits_ = 0, accumBits_ = 0;
  int auxBuffers_ = 0;
  TGLAntiAliasing antiAlias_ = TGLAntiAliasing::aaDefault;
  TGLRCOptions options_ = 0;
  TGLContextManager* manager_ = nullptr;
  int activations_ = 0;
  std::vector<TGLContext*> sharing_;
  TIndexedList<TGLContextHandle> ownedHandles_;  // every display list of a large scene among them
  TGLContextAcceleration acceleration_ = TGLContextAcceleration::Unknown;
};

// Unbinds the current context completely (all its nested activations) unless it is `keep`.
TSuspendedActivation SuspendActiveContext(const TGLContext* keep);
// Re-activates a suspended context as many times as it was active.
void ResumeActiveContext(const TSuspendedActivation& suspended);

// Knows every constructed context and the context classes it can make.
class TGLContextManager {
public:
  // A new context of the first registered class; nullptr when none is registered.
  TGLContext* NewContext();
  // Under the lock; "Invalid context registration" when already present / absent.
  void RegisterContext(TGLContext* context);
  void UnregisterContext(TGLContext* context);
  // Locks and returns the list of contexts; pair with UnlockContexts.
  std::vector<TGLContext*>& LockContexts();
  void UnlockContexts();
  int ContextCount();
  // The number of platform contexts created and not yet discarded.
  int CreatedContextCount();
  void ContextCreated();
  void ContextDiscarded();

private:
  std::mutex lock_;
  std::vector<TGLContext*> contexts_;
  int created_ = 0;
};

// The one manager, made at start.
TGLContextManager& GLContextManager();
// Adds a context class; NewContext makes the first one registered.
void RegisterContextClass(const TClassInfo* contextClass);

}  // namespace kv
