// PointObjectAt: the orientation steps with a reference axis that always gives an Up.
#include "gameapi/object_pointing.h"

#include "core/math/vector_geometry.h"
#include "core/scene/base_scene_object.h"

namespace kv {

namespace {
constexpr float kParallel = 1e-12f;  // squared length of a cross product of parallel unit vectors
}

void PointObjectAt(TGLBaseSceneObject& object, const TVector4f& target) {
  const TVector4f away = VectorSubtract(object.AbsolutePosition(), target);
  if (VectorMagnitudeSquaredXYZ(away) <= kParallel) return;
  const TVector4f direction = VectorNormalize(away);
  const TVector4f references[] = {{0, 1, 0, 0}, object.Up()->AsVector(), object.Direction()->AsVector(), {1, 0, 0, 0}};
  for (const TVector4f& reference : references) {
    const TVector4f up = VectorCrossProduct(reference, direction);
    if (VectorMagnitudeSquaredXYZ(up) <= kParallel) continue;
    object.Direction()->SetAsVector(direction);
    object.Up()->SetAsVector(VectorNormalize(up));
    break;
  }
  object.Pitch(90);
  object.Roll(-90);
  object.InvalidateTransform();
}

}  // namespace kv
