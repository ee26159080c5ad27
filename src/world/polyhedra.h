// The regular polyhedra of fixed size: TGLDodecahedron (circumradius 0.3.sqrt(3), about 0.52) and
// TGLIcosahedron (circumradius about 0.59), sized through Scale, with the face-drawing routines
// that line node markers share.
#pragma once
#include <array>
#include <span>

#include "core/scene/scene_object_kinds.h"

namespace kv {

// The dodecahedron's 20 vertices and 12 pentagons, the icosahedron's 12 vertices and 20
// triangles, each face counter-clockwise seen from outside.
extern const std::array<TAffineVector3f, 20> kDodecahedronVertices;
extern const std::array<std::array<int, 5>, 12> kDodecahedronFaces;
extern const std::array<TAffineVector3f, 12> kIcosahedronVertices;
extern const std::array<std::array<int, 3>, 20> kIcosahedronFaces;

// Each pentagon in table order: its unit normal, then one triangle fan. No texture coordinates.
void BuildDodecahedron();
// Each triangle in table order: its unit normal, then one triangle block. No texture coordinates.
void BuildIcosahedron();

class TGLDodecahedron : public TGLSceneObject {
  KV_CLASS(TGLDodecahedron)
public:
  using TGLSceneObject::TGLSceneObject;
  void EmitGeometry(TRenderContextInfo& rci) override;
};

class TGLIcosahedron : public TGLSceneObject {
  KV_CLASS(TGLIcosahedron)
public:
  using TGLSceneObject::TGLSceneObject;
  void EmitGeometry(TRenderContextInfo& rci) override;
};

}  // namespace kv
