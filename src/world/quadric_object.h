// TGLQuadricObject: base of the round primitives. It holds the normal settings they share and
// configures a GLU quadric from them for the subclasses that draw through GLU.
#pragma once
#include "core/scene/scene_object_kinds.h"
#include "world/normal_direction.h"

struct GLUquadric;

namespace kv {

enum TNormalSmoothing : unsigned char { nsFlat, nsSmooth, nsNone };

class TGLQuadricObject : public TGLSceneObject {
  KV_CLASS(TGLQuadricObject)
public:
  using TGLSceneObject::TGLSceneObject;

  // Both setters store and invalidate the geometry only when the value differs.
  TNormalSmoothing Normals() const { return normals_; }
  void SetNormals(TNormalSmoothing v);
  TNormalDirection NormalDirection() const { return normalDirection_; }
  void SetNormalDirection(TNormalDirection v);

  // Normals and NormalDirection.
  void Assign(const TPersistent* source) override;

  // Filled style, the Normals mode, the orientation and texture coordinates on.
  void ApplyQuadricSettings(GLUquadric* quadric) const;
  // The orientation NormalDirection asks for.
  void ApplyOrientation(GLUquadric* quadric) const;
  // The opposite orientation, for surfaces facing the other way (the bottom disks of cones).
  void ApplyInvertedOrientation(GLUquadric* quadric) const;

private:
  TNormalSmoothing normals_ = nsSmooth;
  TNormalDirection normalDirection_ = ndOutside;
};

}  // namespace kv
