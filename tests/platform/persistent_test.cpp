// The persistent base: assign errors and name paths.
#include <gtest/gtest.h>

#include "platform/component.h"
#include "platform/persistent.h"

namespace kv {
namespace {

// A small persistent object with one value and an optional owner. The owner is only referenced,
// and GetOwner exposes it for the name path.
class TSetting : public TPersistent {
  KV_CLASS(TSetting)
public:
  explicit TSetting(TPersistent* owner = nullptr) : owner_(owner) {}
  TPersistent* GetOwner() const override { return owner_; }
  int Value = 0;
  // Copies the value but not the owner. A source of another class, or null, fails the cast and
  // goes to the base, which raises the conversion error that names both sides.
  void Assign(const TPersistent* source) override {
    if (auto* other = dynamic_cast<const TSetting*>(source)) {
      Value = other->Value;
      return;
    }
    TPersistent::Assign(source);
  }

private:
  TPersistent* owner_;
};
KV_CLASS_IMPL(TSetting, TPersistent)

TEST(Persistent, AssignsKnownSourcesAndNamesTheOthers) {
  TSetting a, b;
  a.Value = 4;
  b.Assign(&a);
  EXPECT_EQ(b.Value, 4);
  TComponent component;
  try {
    b.Assign(&component);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TSetting");
  }
  try {
    b.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TSetting");
  }
}

TEST(Persistent, NamePathFollowsTheOwner) {
  TComponent scene;
  TComponent cube(&scene);
  cube.SetName("Cube1");
  TSetting onCube(&cube), alone;
  // A setting has no name of its own, so its class name stands at the end of the path, after the
  // owner's name.
  EXPECT_EQ(onCube.GetNamePath(), "Cube1.TSetting");
  EXPECT_EQ(alone.GetNamePath(), "TSetting");
  EXPECT_EQ(cube.GetOwner(), &scene);
  // The scene was never named, so it adds nothing to the path, not even a dot.
  TSetting onUnnamed(&scene);
  EXPECT_EQ(onUnnamed.GetNamePath(), "TSetting");
}

}  // namespace
}  // namespace kv
