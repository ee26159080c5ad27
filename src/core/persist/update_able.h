// Change propagation between engine objects: owned parts that tell their owner when they change
// (TGLUpdateAbleObject), components that receive time steps from the cadencer
// (TGLCadenceAbleComponent), components that forward changes (TGLUpdateAbleComponent) and
// components told when one of their coordinates changes (TGLCoordinatesUpdateAbleComponent).
#pragma once
#include <functional>

#include "platform/component.h"
#include "platform/optional_handler.h"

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
  // Tells the owner of a change (PartChanged, as Content), then OnNotifyChange; nothing while
  // updates are held or without an owner.
  virtual void SignalChange(TObject* sender);
  // A part of this object changed: this object signals a change of its own.
  void PartChanged(TObject* part, TPartChange change) override;
  // Hold and release change signals; EndUpdate does not signal by itself.
  void BeginUpdate() { ++updating_; }
  void EndUpdate() { --updating_; }
  int Updating() const { return updating_; }
  // Handler called with this object after each signalled change.
  TOptionalHandler<void(TObject* sender)> OnNotifyChange;

protected:
  // SignalChange with what changed, for parts whose owners tell kinds of change apart.
  void SignalChangeAs(TPartChange change);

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
  // Forwards to the owner (PartChanged, as Content); descendants redraw.
  virtual void SignalChange(TObject* sender);
  // A part of this component changed: the component signals a change of its own.
  void PartChanged(TObject* part, TPartChange change) override;
};

// A component whose coordinates report their changes to CoordinateVectorChanged.
class TGLCoordinatesUpdateAbleComponent : public TGLUpdateAbleComponent {
  KV_CLASS(TGLCoordinatesUpdateAbleComponent)
public:
  explicit TGLCoordinatesUpdateAbleComponent(TComponent* owner = nullptr) : TGLUpdateAbleComponent(owner) {}
  // Called when one of the component's coordinates objects changed.
  virtual void CoordinateVectorChanged(TGLCoordinates* coordinates) = 0;
  // Coordinates parts go to CoordinateVectorChanged, other changes signal a change.
  void PartChanged(TObject* part, TPartChange change) override;
};

}  // namespace kv
