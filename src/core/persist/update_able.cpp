// Change propagation between owned parts, components and their owners.
#include "core/persist/update_able.h"

namespace kv {

KV_CLASS_IMPL(TGLUpdateAbleObject, TPersistent)
KV_CLASS_IMPL(TGLCadenceAbleComponent, TComponent)
KV_CLASS_IMPL(TGLUpdateAbleComponent, TGLCadenceAbleComponent)
KV_CLASS_IMPL(TGLCoordinatesUpdateAbleComponent, TGLUpdateAbleComponent)

void TGLUpdateAbleObject::SignalChange(TObject*) {
  if (updating_ != 0 || owner_ == nullptr) return;
  if (auto* o = dynamic_cast<TGLUpdateAbleObject*>(owner_))
    o->SignalChange(this);
  else if (auto* c = dynamic_cast<TGLUpdateAbleComponent*>(owner_))
    c->SignalChange(this);
  if (OnNotifyChange) OnNotifyChange(this);
}

void TGLUpdateAbleComponent::SignalChange(TObject*) {
  if (auto* o = dynamic_cast<TGLUpdateAbleComponent*>(Owner())) o->SignalChange(this);
}

}  // namespace kv
