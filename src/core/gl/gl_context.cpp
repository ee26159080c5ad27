// Context activation counting, sharing, discard and the context manager.
#include "core/gl/gl_context.h"

#include <algorithm>

#include "core/gl/gl_context_handles.h"
#include "core/gl/glx_context.h"
#include "platform/assertion.h"

namespace kv {

// Counts activations, keeps sharing groups and discards contexts on top of the platform calls that
// a subclass supplies. A context enters the manager's list when constructed; creation then puts it
// in its own sharing list, and activation makes it the one current context of the process. Discard
// undoes this in order: handles are moved or deleted while the context is current, then it leaves
// its group, is unbound and gives up its platform state. Another context that was current is
// suspended first and resumed at the end.
KV_CLASS_IMPL(TGLContext, TObject)

namespace {

// Written only by Activate and Deactivate, and not owned here.
TGLContext* activeContext = nullptr;
std::vector<const TClassInfo*> contextClasses;

template <class T>
void Remove(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

bool ContextFailuresTolerated = false;

TGLContext* ActiveRenderingContext() { return activeContext; }

TGLContext::TGLContext() { GLContextManager().RegisterContext(this); }

// Platform classes discard in their own destructors, while their platform state still exists.
TGLContext::~TGLContext() {
  // An exception must not leave a destructor, so a context missing from the manager's list is
  // passed over.
  try {
    GLContextManager().UnregisterContext(this);
  } catch (const EGLContext&) {
  }
}

int SampleCountOf(TGLAntiAliasing mode) {
  switch (mode) {
    case TGLAntiAliasing::aa2x:
    case TGLAntiAliasing::aa2xHQ:
      return 2;
    case TGLAntiAliasing::aa4x:
    case TGLAntiAliasing::aa4xHQ:
      return 4;
    default:
      return 0;
  }
}

// Each setter calls this before it writes, so a refused change leaves the old value in place.
void TGLContext::CheckInactive() const {
  if (IsActive()) throw EGLContext("Cannot alter an active context");
}

void TGLContext::SetColourBitCount(int bits) { CheckInactive(); colourBits_ = bits; }
void TGLContext::SetAlphaBitCount(int bits) { CheckInactive(); alphaBits_ = bits; }
void TGLContext::SetDepthBitCount(int bits) { CheckInactive(); depthBits_ = bits; }
void TGLContext::SetStencilBitCount(int bits) { CheckInactive(); stencilBits_ = bits; }
void TGLContext::SetAccumBitCount(int bits) { CheckInactive(); accumBits_ = bits; }
void TGLContext::SetAuxBufferCount(int count) { CheckInactive(); auxBuffers_ = count; }
void TGLContext::SetAntiAliasMode(TGLAntiAliasing mode) { CheckInactive(); antiAlias_ = mode; }
void TGLContext::SetContextOptions(TGLRCOptions options) { CheckInactive(); options_ = options; }

void TGLContext::CreateOnDevice(TGLDevice device) {
  if (IsCreated()) throw EGLContext("Context already created");
  acceleration_ = TGLContextAcceleration::Unknown;
  PlatformCreateOnDevice(device);
  FinishCreation();
}

void TGLContext::CreateOffscreen(TGLDevice outputDevice, int width, int height, int bufferCount) {
  if (IsCreated()) throw EGLContext("Context already created");
  acceleration_ = TGLContextAcceleration::Unknown;
  PlatformCreateOffscreen(outputDevice, width, height, bufferCount);
  FinishCreation();
}

void TGLContext::FinishCreation() {
  // Reached only when the platform creation did not raise, so a failed creation changes neither
  // list nor count. Only NewContext sets manager_; a context constructed another way is not
  // counted.
  sharing_.push_back(this);
  if (manager_) manager_->ContextCreated();
}

void TGLContext::ShareObjectsWith(TGLContext* other) {
  if (!IsCreated()) throw EGLContext("Context not created");
  // A created context is in its own list, so sharing with itself ends here too, as does a repeated
  // request.
  if (std::find(sharing_.begin(), sharing_.end(), other) != sharing_.end()) return;
  PlatformShareObjects(other);
  sharing_.push_back(other);
  SyncSharingGroup();
}

// Each member holds its own copy of the list, so a change to a group must be followed by this call
// or the other members keep a stale one.
void TGLContext::SyncSharingGroup() {
  for (TGLContext* member : sharing_)
    if (member != this) member->sharing_ = sharing_;
}

TGLContext* TGLContext::FirstSharingPeer() const {
  for (TGLContext* member : sharing_)
    if (member != this) return member;
  return nullptr;
}

void TGLContext::Activate() {
  if (activations_ == 0) {
    if (!IsCreated()) throw EGLContext("Context not created");
    // The platform call comes before the two state changes: if it raises, the context still counts
    // as inactive and the current context is unchanged.
    PlatformActivate();
    activeContext = this;
  } else {
    KV_ASSERT_MSG(activeContext == this, "Context is active but not current");
  }
  ++activations_;
}

void TGLContext::Deactivate() {
  KV_ASSERT_MSG(activeContext == this, "Context is not the current one");
  --activations_;
  if (activations_ == 0) {
    if (!IsCreated()) throw EGLContext("Context not created");
    if (!ContextFailuresTolerated) PlatformDeactivate();
    activeContext = nullptr;
  } else if (activations_ < 0) {
    throw EGLContext("Unbalanced context activations");
  }
}

bool TGLContext::SetActivity(bool active) {
  // Unwinds nested activations one by one: with a count of 3, false calls Deactivate three times
  // and only the third reaches the platform. True on an inactive context activates it once.
  while (IsActive() != active) {
    if (active) Activate();
    else Deactivate();
  }
  return active;
}

TSuspendedActivation SuspendActiveContext(const TGLContext* keep) {
  TSuspendedActivation suspended;
  TGLContext* current = ActiveRenderingContext();
  if (!current || current == keep) return suspended;
  suspended.context = current;
  // The count must be read before SetActivity brings it down to 0.
  suspended.activations = current->ActivationCount();
  current->SetActivity(false);
  return suspended;
}

void ResumeActiveContext(const TSuspendedActivation& suspended) {
  // An empty suspension has a count of 0, so its null context is never touched. With a count of 2,
  // the first call binds the context and the second only counts.
  for (int i = 0; i < suspended.activations; ++i) suspended.context->Activate();
}

void TGLContext::Discard() {
  TSuspendedActivation previous = SuspendActiveContext(this);
  try {
    // Deleting GL names needs this context current. The extra activation is harmless if it was
    // active already, since SetActivity(false) below unwinds the whole count.
    Activate();
    // Each handle leaves the list before it is dealt with: a deletion that raises must not leave
    // behind handles already moved or forgotten, which their owners may free before a retry.
    TGLContext* peer = FirstSharingPeer();
    while (!ownedHandles_.empty()) {
      TGLContextHandle* handle = ownedHandles_.back();
      ownedHandles_.pop_back();
      // Without a peer, or for a handle that refuses to move, the name is deleted here. A moved
      // handle keeps its name and only changes owner, so list and context_ must change together.
      if (peer && handle->CanMoveToSharedContext()) {
        peer->ownedHandles_.push_back(handle);
        handle->context_ = peer;
      } else {
        handle->DeleteAndForgetHandle();
      }
    }
    if (manager_) manager_->ContextDiscarded();
    // The order matters: the context removes itself, hands the shortened list to the others, then
    // clears its own. Discarding A from {A, B, C} leaves B and C with {B, C} and A with an empty
    // list.
    Remove(sharing_, static_cast<TGLContext*>(this));
    SyncSharingGroup();
    sharing_.clear();
    // Unbinds fully before the platform context is destroyed.
    SetActivity(false);
    PlatformDiscard();
  } catch (...) {
    // A failed discard must not leave this context current under the one resumed below.
    try {
      SetActivity(false);
    } catch (...) {
    }
    FinishDiscard(previous);
    throw;
  }
  FinishDiscard(previous);
}

void TGLContext::FinishDiscard(const TSuspendedActivation& previous) {
  // Runs on success and failure alike, so tolerance of failures does not outlast one discard.
  ContextFailuresTolerated = false;
  acceleration_ = TGLContextAcceleration::Unknown;
  ResumeActiveContext(previous);
}

TGLContext* TGLContextManager::NewContext() {
  if (contextClasses.empty()) return nullptr;
  TObject* made = contextClasses.front()->Create(nullptr);
  auto* context = dynamic_cast<TGLContext*>(made);
  // The registry creates plain TObjects; one that is not a context is deleted here, as nobody else
  // holds it.
  if (!context) {
    delete made;
    return nullptr;
  }
  context->manager_ = this;
  return context;
}

void TGLContextManager::RegisterContext(TGLContext* context) {
  std::lock_guard guard(lock_);
  if (std::find(contexts_.begin(), contexts_.end(), context) != contexts_.end())
    throw EGLContext("Invalid context registration");
  contexts_.push_back(context);
}

void TGLContextManager::UnregisterContext(TGLContext* context) {
  std::lock_guard guard(lock_);
  auto it = std::find(contexts_.begin(), contexts_.end(), context);
  if (it == contexts_.end()) throw EGLContext("Invalid context registration");
  contexts_.erase(it);
}

std::vector<TGLContext*>& TGLContextManager::LockContexts() {
  // The lock stays held after the return and is not recursive: until UnlockContexts, the same
  // thread must not construct or destroy a context or ask for a count.
  lock_.lock();
  return contexts_;
}

void TGLContextManager::UnlockContexts() { lock_.unlock(); }

int TGLContextManager::ContextCount() {
  std::lock_guard guard(lock_);
  return int(contexts_.size());
}

int TGLContextManager::CreatedContextCount() {
  std::lock_guard guard(lock_);
  return created_;
}

void TGLContextManager::ContextCreated() {
  std::lock_guard guard(lock_);
  ++created_;
}

void TGLContextManager::ContextDiscarded() {
  std::lock_guard guard(lock_);
  --created_;
}

TGLContextManager& GLContextManager() {
  static TGLContextManager manager;
  // The comma expression lets a static initialiser run the registration exactly once, at the first
  // call, so the platform class is registered before NewContext can be reached through this
  // function.
  static const bool platformClass = (RegisterPlatformContextClass(), true);
  (void)platformClass;
  return manager;
}

void RegisterContextClass(const TClassInfo* contextClass) { contextClasses.push_back(contextClass); }

}  // namespace kv
