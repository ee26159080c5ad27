// Turning an object towards a point, as PointObjectTo and PointObjectToPoint do.
#pragma once
#include "core/math/vector_types.h"

namespace kv {

class TGLBaseSceneObject;

// Direction := the unit vector from `target` to the object's absolute position, Up := R x
// Direction normalised, then a pitch by 90 and a roll by -90 degrees. R is the world up (0, 1, 0);
// when Direction is parallel to it, the object's own Up, then its Direction, then the world x
// axis: the result is never not-a-number. An object standing at the target is left as it is.
void PointObjectAt(TGLBaseSceneObject& object, const TVector4f& target);

}  // namespace kv
