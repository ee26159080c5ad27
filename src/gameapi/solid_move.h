// What a script's move of a solid object does to the player: a solid box closing over the player
// pushes it out, the shortest way, so that the player never ends inside a collider it cannot leave.
#pragma once

namespace kv {

class TGLBaseSceneObject;

// When `object` carries an active, solid static box collider and the player's collider (its
// ellipsoid, taken as its bounding box in the object's frame) now overlaps that box, moves the
// player out through the nearest side of the box that does not push it down: up when a platform
// rises under it, sideways when a wall slides into it or a platform comes down on it. Anything
// else is left alone.
void PushPlayerOutOfSolid(TGLBaseSceneObject& object, TGLBaseSceneObject* player);

}  // namespace kv
