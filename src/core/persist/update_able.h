// Change propagation between engine objects: owned parts that tell their owner when they change
// (TGLUpdateAbleObject), components that receive time steps from the cadencer
// (TGLCadenceAbleComponent), components that forward changes (TGLUpdateAbleComponent) and
// components told when one of their coordinates changes (TGLCoordinatesUpdateAbleComponent).
#pragma once
#include <functional>

#include "platform/component.h"

namespace kv {

class TGLCoordinates;

// An owned part that signals its changes to its owner.
class TGLUpdateAbleObject : public TPersistent {
  KV_CLASS(TGLUpdateAbleObject)
public:
  using TNotifyEvent = std::function<void(TObject* sender)>;

  explicit TGLUpdateAbleObject(TPersistent* owner) : owner_(owner) {}
  // The owner given at creation.
  TPersistent* Owner() const { return owner_; }
  TPersistent* GetOwner() const override { return owner_; }
  // Tells the owner (an update-able object or component) of a change, then OnNotifyChange;
  // nothing while updates are held or without an owner.
  virtual void SignalChange(TObject* sender);
  // Hold and release change signals; EndUpdate does not signal by itself.
  void BeginUpdate() { ++updating_; }
  void EndUpdate() { --updating_; }
  int Updating() const { return updating_; }
  // Handler called with this object after each signalled change.
  TNotifyEvent OnNotifyChange;

private:
  TPersistent* owner_;
  int updating_ = 0;
};

// A component the cadencer can advance in time.
class TGLCadenceAbleComponent : public TComponent {
  KV_CLASS(TGLCadenceAbleComponent)
public:
  explicit TGLCadenceAbleComponent(TComponent* owner = nullptr) : TComponent(owner) {}
  // One time step: deltaTime and newTime in seconds; empty here.
  virtual void AdvanceTime(double deltaTime, double newTime) {
    (void)deltaTime;
    (void)newTime;
  }
};

// A cadence-able component that forwards the changes of its parts to its owner.
class TGLUpdateAbleComponent : public TGLCadenceAbleComponent {
  KV_CLASS(TGLUpdateAbleComponent)
public:
  explicit TGLUpdateAbleComponent(TComponent* owner = nullptr) : TGLCadenceAbleComponent(owner) {}
  // Forwards to the owner when the owner is an update-able component; descendants redraw.
  virtual void SignalChange(TObject* sender);
};

// A component whose coordinates report their changes to CoordinateVectorChanged.
class TGLCoordinatesUpdateAbleComponent : public TGLUpdateAbleComponent {
  KV_CLASS(TGLCoordinatesUpdateAbleComponent)
public:
  explicit TGLCoordinatesUpdateAbleComponent(TComponent* owner = nullptr) : TGLUpdateAbleComponent(owner) {}
  // Called when one of the component's coordinates objects changed.
  virtual void CoordinateVectorChanged(TGLCoordinates* coordinates) = 0;
};

}  // namespace kv
