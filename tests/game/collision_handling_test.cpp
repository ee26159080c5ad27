// The game object of a contact with the player, and the player's push of movable objects.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "collision/dce_colliders.h"
#include "game/collision_handling.h"
#include "game/game_classes.h"

namespace kv::test {
namespace {

TEST(CollisionHandling, TheGameObjectTouchingPlayerIsFoundEitherWayRoundByExactName) {
  auto root = std::make_unique<TGLBaseSceneObject>();
  auto named = [&](auto* object, const char* name) {
    object->SetName(name);
    return static_cast<TGLBaseSceneObject*>(object);
  };
  TGLBaseSceneObject* player = named(TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root.get()), "Player");
  // Names are unique among siblings whatever their case: the other player lives elsewhere.
  auto otherRoot = std::make_unique<TGLBaseSceneObject>();
  TGLBaseSceneObject* lowerPlayer = named(TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(otherRoot.get()), "player");
  TGLBaseSceneObject* cube = named(TGLBaseSceneObject::CreateAsChild<TGameCube>(root.get()), "Box");
  TGLBaseSceneObject* md3 = named(TGLBaseSceneObject::CreateAsChild<TGameMD3Object>(root.get()), "M");
  TGLBaseSceneObject* sprite = named(TGLBaseSceneObject::CreateAsChild<TGameSprite>(root.get()), "S");
  const struct {
    TGLBaseSceneObject *A, *B, *Expected;
  } cases[] = {
      {cube, player, cube}, {player, cube, cube}, {md3, player, md3}, {player, md3, md3},
      {cube, lowerPlayer, nullptr}, {sprite, player, nullptr}, {cube, md3, nullptr}, {player, player, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameObjectTouchingPlayer(*c.A, *c.B), c.Expected) << c.A->Name() << " / " << c.B->Name();
}

TEST(CollisionHandling, PlayerPushGivesAMovableObjectOnePushOfLength200FromThePlayer) {
  auto root = std::make_unique<TGLBaseSceneObject>();
  TGLBaseSceneObject* player = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root.get());
  player->SetPositionXYZ(1, 1, 1);
  TGLBaseSceneObject* other = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root.get());
  struct TCase {
    long long Tag;
    TAffineVector3f Position, Push;
  } cases[] = {
      {1, {4, 5, 1}, {120, 160, 0}},   // (3, 4, 0) from the player
      {1, {1, 1, -9}, {0, 0, -200}},
      {1, {1, 1, 1}, {0, 0, 0}},       // coinciding centres: no direction, no push (and no NaN)
      {0, {4, 5, 1}, {0, 0, 0}},       // not movable
  };
  for (const TCase& c : cases) {
    other->SetTag(c.Tag);
    other->SetPositionXYZ(c.Position.x, c.Position.y, c.Position.z);
    TGLDCEDynamic* collider = FindOrAddDCEDynamicOfObject(other);
    collider->PushAbsolute({7, 7, 7, 0});  // a stale push of an earlier contact
    if (c.Tag != 1) collider->ClearAbsolutePush();
    // The collision engine calls the handler twice per contact: one push all the same.
    PlayerCollisionPush(*player, *other);
    PlayerCollisionPush(*player, *other);
    const TAffineVector3f push = collider->AbsolutePush();
    EXPECT_NEAR(push.x, c.Push.x, 1e-3);
    EXPECT_NEAR(push.y, c.Push.y, 1e-3);
    EXPECT_NEAR(push.z, c.Push.z, 1e-3);
  }
}

}  // namespace
}  // namespace kv::test
