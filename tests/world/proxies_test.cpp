// The free-form proxy's master check.
#include <gtest/gtest.h>

#include "mesh/base_mesh.h"
#include "world/cube.h"
#include "world/free_form_proxy.h"

namespace kv {
namespace {

// Sets a free form as master, then a cube, which must throw and leave the free form in place. Null
// is accepted and clears the master, so it is not held to the type check.
TEST(FreeFormProxy, AcceptsOnlyFreeFormsAsMaster) {
  TGLFreeFormProxy proxy;
  TGLFreeForm form;
  proxy.SetMasterObject(&form);
  TGLCube cube;
  try {
    proxy.SetMasterObject(&cube);
    FAIL() << "a cube was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TGLFreeFormProxy accepts only FreeForms as master!");
  }
  EXPECT_EQ(proxy.MasterObject(), &form);
  proxy.SetMasterObject(nullptr);
  EXPECT_EQ(proxy.MasterObject(), nullptr);
}

}  // namespace
}  // namespace kv
