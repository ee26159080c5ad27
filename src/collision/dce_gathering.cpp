// Geometry gathering of the collision engine's static colliders.
#include "collision/dce_gathering.h"

#include <algorithm>
#include <cmath>

#include "core/math/vector_geometry.h"
#include "core/scene/base_scene_object.h"
#include "core/scene/proxy_object.h"
#include "mesh/base_mesh.h"
#include "mesh/octree.h"
#include "platform/assertion.h"
#include "world/multi_proxy.h"
#include "world/terrain_renderer.h"

namespace kv {

const TECTriangle kDCEUnitBox[12] = {
    {{{1, -1, -1}, {1, 1, -1}, {1, -1, 1}}},   {{{1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
    {{{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}}},   {{{1, 1, 1}, {1, 1, -1}, {-1, 1, 1}}},
    {{{-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},   {{{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}}},
    {{{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},  {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}}},
    {{{1, -1, 1}, {-1, -1, 1}, {1, -1, -1}}},  {{{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}}},
    {{{1, 1, -1}, {1, -1, -1}, {-1, 1, -1}}},  {{{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}}},
};

namespace {

float MaxComponent(const TAffineVector3f& v) { return MaxOf3Floats(v.x, v.y, v.z); }

bool FiniteTriangle(const TECTriangle& t) {
  for (const TAffineVector3f& v : t)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  return true;
}

// Whether every vertex of `inner` lies within the box of `outer`'s vertices (both finite, so that
// the box is that of all three vertices whatever order they are compared in).
bool WithinBoxOf(const TECTriangle& inner, const TECTriangle& outer) {
  if (!FiniteTriangle(inner) || !FiniteTriangle(outer)) return false;
  for (int i = 0; i < 3; ++i) {
    const float low = std::min({outer[0][i], outer[1][i], outer[2][i]});
    const float high = std::max({outer[0][i], outer[1][i], outer[2][i]});
    for (const TAffineVector3f& v : inner)
      if (v[i] < low || v[i] > high) return false;
  }
  return true;
}

bool BeyondReach(const TECMovePack& pack, const TAffineVector3f& centre, float extent) {
  const float reach = pack.CollisionRange + extent;
  return VectorDistanceSquaredAffine(pack.Position, centre) > reach * reach;
}

// The axis on which a finite triangle lies flat while spanning low..high on the other two; -1 when
// there is none.
int8_t FlatAxisOf(const TECTriangle& t, const TAffineVector3f& low, const TAffineVector3f& high) {
  if (!FiniteTriangle(t)) return -1;
  for (int axis = 0; axis < 3; ++axis) {
    if (t[0][axis] != t[1][axis] || t[0][axis] != t[2][axis]) continue;
    bool spans = true;
    for (int i = 0; i < 3; ++i)
      if (i != axis)
        spans = spans && std::min({t[0][i], t[1][i], t[2][i]}) == low[i] && std::max({t[0][i], t[1][i], t[2][i]}) == high[i];
    if (spans) return int8_t(axis);
  }
  return -1;
}

// The sign of the normal of a triangle lying flat on `axis`, from its edges' cross product there;
// 0 where the two products nearly cancel, so that a rounding could turn it (the faces of an
// unrotated box have one of them exactly 0).
int8_t FacingOf(const TECTriangle& t, int axis) {
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  const float u = (t[1][a] - t[0][a]) * (t[2][b] - t[0][b]), v = (t[1][b] - t[0][b]) * (t[2][a] - t[0][a]);
  const float normal = u - v;
  if (!(std::fabs(normal) > 1e-3f * (std::fabs(u) + std::fabs(v)))) return 0;
  return normal > 0 ? 1 : -1;
}

// Whether the twelve triangles make six faces lying flat across Low..High, triangles 2k and 2k + 1
// face k; fills `faces` if so.
bool FlatFacesOf(const std::array<TECTriangle, 12>& triangles, const TAffineVector3f& low, const TAffineVector3f& high,
                 std::array<TECFlatFace, 6>& faces) {
  for (size_t k = 0; k < 6; ++k) {
    const TECTriangle &first = triangles[2 * k], &second = triangles[2 * k + 1];
    const int8_t axis = FlatAxisOf(first, low, high);
    if (axis < 0 || FlatAxisOf(second, low, high) != axis || first[0][axis] != second[0][axis]) return false;
    const int8_t facing = FacingOf(first, axis);
    faces[k] = {first[0][axis], axis, facing == FacingOf(second, axis) ? facing : int8_t(0)};
  }
  return true;
}

}  // namespace

TAffineVector3f DCESaneRadius(const TAffineVector3f& size) {
  TAffineVector3f r = size;
  for (int i = 0; i < 3; ++i)
    if (!(r[i] > 0) || !std::isfinite(r[i])) r[i] = 0.1f;
  return r;
}

float DCEEllipsoidExtent(const TAffineVector3f& radii) { return MaxComponent(radii); }

float DCEBoxExtent(TGLBaseSceneObject& object, const TAffineVector3f& size) {
  return MaxComponent(size) * MaxComponent(object.Scale()->AsAffineVector());
}

void GatherEllipsoid(TECMovePack& pack, const TAffineVector3f& centre, const TAffineVector3f& radii,
                     const TECColliderInfo& info) {
  if (BeyondReach(pack, centre, DCEEllipsoidExtent(radii))) return;
  pack.Colliders.push_back({centre, radii, info});
}

void DCEBoxShapeOf(TGLBaseSceneObject& object, const TAffineVector3f& size, TDCEBoxShape& box) {
  const TMatrix& world = object.AbsoluteMatrixRef();
  box.Centre = VectorToAffine(world[3]);
  box.Extent = DCEBoxExtent(object, size);
  const TAffineVector3f half = VectorScaleAffine(size, 0.5f);
  for (int t = 0; t < 12; ++t)
    for (int k = 0; k < 3; ++k) {
      TAffineVector3f corner = kDCEUnitBox[t][size_t(k)];
      VectorScaleComponentsAffineInPlace(corner, half);
      box.Triangles[size_t(t)][size_t(k)] = VectorTransformAffine(corner, world);
    }
  box.CoveredPairs = 0;
  for (int k = 0; k < 6; ++k)
    if (WithinBoxOf(box.Triangles[size_t(2 * k + 1)], box.Triangles[size_t(2 * k)])) box.CoveredPairs |= uint8_t(1 << k);
  box.Low = box.High = box.Triangles[0][0];
  for (const TECTriangle& triangle : box.Triangles)
    for (const TAffineVector3f& v : triangle)
      for (int i = 0; i < 3; ++i) {
        box.Low[i] = std::min(box.Low[i], v[i]);
        box.High[i] = std::max(box.High[i], v[i]);
      }
  box.HasFlatFaces = FlatFacesOf(box.Triangles, box.Low, box.High, box.FlatFaces);
}

void GatherBox(TECMovePack& pack, const TDCEBoxShape& box, const TECColliderInfo& info) {
  if (BeyondReach(pack, box.Centre, box.Extent)) return;
  TECTriMesh& mesh = pack.AddSharedTriMesh(box.Triangles);
  mesh.Info = info;
  mesh.Low = box.Low;
  mesh.High = box.High;
  mesh.CoveredPairs = box.CoveredPairs;
  mesh.FlatFaces = box.HasFlatFaces ? box.FlatFaces.data() : nullptr;
}

void GatherTerrain(TECMovePack& pack, float baseY, float step, const TDCEHeightQuery& heightAt,
                   const TECColliderInfo& info) {
  const TAffineVector3f& c = pack.Position;
  const float range = pack.CollisionRange;
  if (!(step > 0) || !(range > 0)) return;
  // Cells counted in integers: a float running total stops advancing far from 0, and a fine step
  // over a long reach is coarsened rather than sampled without end.
  const int cells = std::min(kDCEMaxTerrainCells, int(std::ceil(2 * range / step)));
  step = std::max(step, 2 * range / float(cells));
  auto vertex = [&](float p, float q) {
    return TAffineVector3f{c.x + p, baseY + heightAt(TVector4f{c.x + p, c.y, c.z + q, 1}), c.z + q};
  };
  TECTriMesh& mesh = pack.AddTriMesh();
  mesh.Info = info;
  mesh.Triangles.reserve(size_t(cells) * size_t(cells) * 2);
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const float p = -range + float(i) * step, q = -range + float(j) * step;
      const TAffineVector3f a = vertex(p, q), b = vertex(p, q + step), d = vertex(p + step, q),
                            e = vertex(p + step, q + step);
      mesh.Triangles.push_back({a, b, d});
      mesh.Triangles.push_back({e, d, b});
    }
}

TDCEHeightQuery TerrainHeightQueryOf(TGLBaseSceneObject& object) {
  auto* terrain = dynamic_cast<TGLTerrainRenderer*>(&object);
  if (!terrain) return {};
  return [terrain](const TVector4f& point) { return terrain->InterpolatedHeight(point); };
}

TGLFreeForm* FreeFormOf(TGLBaseSceneObject& object) {
  if (auto* form = dynamic_cast<TGLFreeForm*>(&object)) return form;
  if (auto* proxy = dynamic_cast<TGLProxyObject*>(&object)) return dynamic_cast<TGLFreeForm*>(proxy->MasterObject());
  // A level-of-detail proxy collides as its first master, whatever master is drawn.
  if (auto* multi = dynamic_cast<TGLMultiProxy*>(&object)) return dynamic_cast<TGLFreeForm*>(multi->PrimaryMaster());
  return nullptr;
}

bool GatherFreeForm(TECMovePack& pack, TGLBaseSceneObject& object, const TECColliderInfo& info) {
  TGLFreeForm* form = FreeFormOf(object);
  KV_ASSERT_MSG(form, "Object must be freeform, freeformproxy or freeformbased Multiproxy.");
  TOctree* octree = form->OctreeRef();
  KV_ASSERT_MSG(octree && octree->Root() && octree->TriangleVertices(),
                "Octree must have been prepared and setup before use.");
  const TMatrix& world = object.AbsoluteMatrixRef();
  // The reach in the mesh's own frame: a mesh scaled below 1 needs a larger sphere there, or the
  // leaves the body can touch would be missed.
  const float smallestScale = std::min({VectorMagnitudeXYZ(world[0]), VectorMagnitudeXYZ(world[1]),
                                        VectorMagnitudeXYZ(world[2])});
  if (!(smallestScale > 0)) return false;
  const float reach = pack.CollisionRange / smallestScale;
  const TAffineVector3f centre = object.WorldToLocalAffine(pack.Position);
  // Quick reject against the octree's box: a mesh need not be centred on its object's origin, so
  // a bounding sphere about the origin would drop geometry the body can reach.
  float outside = 0;
  for (int i = 0; i < 3; ++i) {
    const float d = std::max({octree->BoxMin()[i] - centre[i], 0.0f, centre[i] - octree->BoxMax()[i]});
    outside += d * d;
  }
  if (outside > reach * reach) return false;
  octree->CollectLeavesInSphere(octree->Root(), VectorMakePointFromAffine(centre), reach);
  const std::vector<TOctreeNode*>& leaves = octree->FoundLeaves();
  if (leaves.empty()) return false;
  TECFreeForm& entry = pack.FreeForms.emplace_back();
  entry.Leaves.reserve(leaves.size());
  for (const TOctreeNode* leaf : leaves) entry.Leaves.emplace_back(leaf->TriangleStarts);
  const TAffineVectorList& vertices = *octree->TriangleVertices();
  entry.Vertices = std::span<const TAffineVector3f>(vertices.List(), size_t(vertices.Count()));
  entry.Inverted = form->NormalsOrientation() == mnoInvert;
  entry.AbsoluteMatrix = world;
  entry.Info = info;
  return true;
}

}  // namespace kv
