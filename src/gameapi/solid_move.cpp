// The player pushed out of a solid that a script moved onto it.
#include "gameapi/solid_move.h"

#include <cmath>

#include "collision/dce_colliders.h"
#include "core/math/vector_geometry.h"
#include "core/scene/base_scene_object.h"

namespace kv {

namespace {

template <class TCollider>
TCollider* ColliderOf(TGLBaseSceneObject& object) {
  if (!object.HasBehaviours()) return nullptr;
  for (int i = 0; i < object.Behaviours().Count(); ++i)
    if (auto* collider = dynamic_cast<TCollider*>(object.Behaviours().BehaviourAt(i))) return collider;
  return nullptr;
}

// A little room beyond the touching place, so that the next sweep starts outside the box.
constexpr float kClearance = 1e-3f;

}  // namespace

void PushPlayerOutOfSolid(TGLBaseSceneObject& object, TGLBaseSceneObject* player) {
  TGLDCEStatic* box = ColliderOf<TGLDCEStatic>(object);
  TGLDCEDynamic* body = player ? ColliderOf<TGLDCEDynamic>(*player) : nullptr;
  if (!box || !body || box->Shape() != csBox || !box->Solid() || !box->Active() || !body->Solid()) return;
  const TMatrix& frame = object.AbsoluteMatrixRef();
  const TVector4f centre = object.WorldToLocal(player->AbsolutePosition());
  const TAffineVector3f size = box->Size()->AsAffineVector(), radii = body->Size()->AsAffineVector();
  // Per side of the box (axis i, sign s): how far the player must go, in the object's units, to be
  // outside it through that side. Apart along any axis, there is no overlap.
  float units[3], exits[3][2];
  for (int i = 0; i < 3; ++i) {
    units[i] = VectorMagnitudeXYZ(frame[i]);
    if (!(units[i] > 0) || !std::isfinite(units[i])) return;
    const float reach = std::fabs(size[i]) / 2 + std::fabs(radii[i]) / units[i];
    if (!(reach - std::fabs(centre[i]) > 0)) return;
    exits[i][0] = reach + centre[i];  // through the negative side
    exits[i][1] = reach - centre[i];  // through the positive side
  }
  // The shortest way out, but never down: a player pushed down would end inside the floor it
  // stands on, which is the trap this avoids.
  TVector4f best{0, 0, 0, 0};
  float shortest = 0;
  for (int i = 0; i < 3; ++i)
    for (int side = 0; side < 2; ++side) {
      TVector4f push{0, 0, 0, 0};
      push[i] = (side ? 1.0f : -1.0f) * (exits[i][side] + kClearance / units[i]);
      const TVector4f world = VectorTransform(push, frame);  // w 0: the frame's axes only
      if (world.y < -0.5f * VectorMagnitudeXYZ(world)) continue;
      const float distance = VectorMagnitudeXYZ(world);
      if (shortest == 0 || distance < shortest) best = world, shortest = distance;
    }
  if (shortest == 0) return;
  TVector4f position = player->AbsolutePosition();
  position.x += best.x, position.y += best.y, position.z += best.z;
  player->SetAbsolutePosition(position);
}

}  // namespace kv
