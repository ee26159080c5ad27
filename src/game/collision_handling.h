// The game's collision reactions that stand on their own; the managers' handler is
// TGameSession::Collision (collision_handling.cpp).
#pragma once

namespace kv {

class TGLBaseSceneObject;

// The game object of a contact that touches the object named exactly "Player", when its kind
// row says that contacts run its scripts; nullptr when none.
TGLBaseSceneObject* GameObjectTouchingPlayer(TGLBaseSceneObject& object1, TGLBaseSceneObject& other2);
// The player's collider event: a movable object (Tag 1) gets its pending world push replaced by
// one of length 200 from the player's centre towards its own (created collider when it has none);
// coinciding centres leave it without push.
void PlayerCollisionPush(TGLBaseSceneObject& player, TGLBaseSceneObject& other);

}  // namespace kv
