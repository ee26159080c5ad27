// Change propagation between owned parts, components and their owners.
#include "core/persist/update_able.h"

#include "core/persist/coordinates.h"

namespace kv {

// A change climbs the ownership chain: SignalChange calls the owner's PartChanged, which by
// default signals again one level up, until an object has no owner, holds its updates or handles
// the change itself.
KV_CLASS_IMPL(TGLUpdateAbleObject, TPersistent)
KV_CLASS_IMPL(TGLCadenceAbleComponent, TComponent)
KV_CLASS_IMPL(TGLUpdateAbleComponent, TGLCadenceAbleComponent)
KV_CLASS_IMPL(TGLCoordinatesUpdateAbleComponent, TGLUpdateAbleComponent)

void TGLUpdateAbleObject::SignalChange(TObject*) { SignalChangeAs(TPartChange::Content); }

void TGLUpdateAbleObject::SignalChangeAs(TPartChange change) {
  // Changes made while updates are held are dropped, not queued, so a caller must signal once
  // itself after the last EndUpdate if the owner is to hear of them.
  if (updating_ != 0 || owner_ == nullptr) return;
  owner_->PartChanged(this, change);
  if (OnNotifyChange) OnNotifyChange(this);
}

void TGLUpdateAbleObject::PartChanged(TObject* part, TPartChange) { SignalChange(part); }

void TGLUpdateAbleComponent::SignalChange(TObject*) {
  if (TComponent* owner = Owner()) owner->PartChanged(this, TPartChange::Content);
}

void TGLUpdateAbleComponent::PartChanged(TObject* part, TPartChange) { SignalChange(part); }

void TGLCoordinatesUpdateAbleComponent::PartChanged(TObject* part, TPartChange change) {
  // Only coordinates report TPartChange::Coordinates.
  if (change == TPartChange::Coordinates)
    CoordinateVectorChanged(static_cast<TGLCoordinates*>(part));
  else
    TGLUpdateAbleComponent::PartChanged(part, change);
}

}  // namespace kv
