// What a body's move gathers from each kind of static collider: the geometry within its reach,
// in the form the ellipsoid sweep takes.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "collision/ellipsoid_sweep.h"

namespace kv {

class TGLBaseSceneObject;

// The twelve triangles of the box from -1 to 1 on each axis, outward faces.
extern const TECTriangle kDCEUnitBox[12];

// The size of an ellipsoid as radii the sweep can divide by: components not above 0 (or not a
// number) become 0.1.
TAffineVector3f DCESaneRadius(const TAffineVector3f& size);
// What a collider adds to a body's reach in its distance test: an ellipsoid its largest radius, a
// box its largest edge times the largest component of its object's scale.
float DCEEllipsoidExtent(const TAffineVector3f& radii);
float DCEBoxExtent(TGLBaseSceneObject& object, const TAffineVector3f& size);

// An ellipsoid collider, unless its centre is beyond the body's reach plus its largest radius.
void GatherEllipsoid(TECMovePack& pack, const TAffineVector3f& centre, const TAffineVector3f& radii,
                     const TECColliderInfo& info);
// A box collider in world coordinates: its centre, its distance-test extent and its triangles.
struct TDCEBoxShape {
  TAffineVector3f Centre{};
  float Extent = 0;
  std::array<TECTriangle, 12> Triangles{};
  TAffineVector3f Low{}, High{};  // the box holding the triangles
  uint8_t CoveredPairs = 0;                  // as TECTriMesh's
  std::array<TECFlatFace, 6> FlatFaces{};    // as TECTriMesh's, when HasFlatFaces
  bool HasFlatFaces = false;
};
// The box of edge lengths `size` in the object's frame.
void DCEBoxShapeOf(TGLBaseSceneObject& object, const TAffineVector3f& size, TDCEBoxShape& box);
// The box's triangles, unless beyond reach. They are swept where they are: `box` must stay as it
// is until the pack's geometry is cleared.
void GatherBox(TECMovePack& pack, const TDCEBoxShape& box, const TECColliderInfo& info);
// Terrain height under a world point, scaled but not offset by the terrain's position.
using TDCEHeightQuery = std::function<float(const TVector4f& point)>;
inline constexpr int kDCEMaxTerrainCells = 256;
// Two triangles per cell of a grid of step `step` (coarsened to at most kDCEMaxTerrainCells cells
// a side) around the body, over the reach, at the heights
// the query gives plus `baseY` (the terrain's world y).
void GatherTerrain(TECMovePack& pack, float baseY, float step, const TDCEHeightQuery& heightAt,
                   const TECColliderInfo& info);
// The height query of a terrain renderer; empty for any other object, whose terrain static is skipped.
TDCEHeightQuery TerrainHeightQueryOf(TGLBaseSceneObject& object);
class TGLFreeForm;
// The free form the object is or shows through a proxy; nullptr when none.
TGLFreeForm* FreeFormOf(TGLBaseSceneObject& object);
// The octree leaves of a free form (or a proxy of one) within the body's reach, in the mesh's frame;
// false when beyond reach or no leaf is near. An object without free form, or a free form without
// octree, fails its assertion.
bool GatherFreeForm(TECMovePack& pack, TGLBaseSceneObject& object, const TECColliderInfo& info);

}  // namespace kv
