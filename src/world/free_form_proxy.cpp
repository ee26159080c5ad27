// The free-form proxy.
#include "world/free_form_proxy.h"

#include "mesh/base_mesh.h"
#include "platform/exceptions.h"

namespace kv {

// Restricts a proxy object's master to free forms, checking the type before the base class stores
// it.
KV_REGISTER_CLASS(TGLFreeFormProxy, TGLProxyObject)

void TGLFreeFormProxy::SetMasterObject(TGLBaseSceneObject* master) {
  // Null passes, so the master can be cleared.
  if (master && !dynamic_cast<TGLFreeForm*>(master))
    throw Exception(std::string(ClassName()) + " accepts only FreeForms as master!");
  TGLProxyObject::SetMasterObject(master);
}

}  // namespace kv
