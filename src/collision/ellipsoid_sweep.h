// Ellipsoid sweep collision: moves one ellipsoid through gathered geometry (triangle meshes in world
// coordinates, free-form octree leaves with their matrix, ellipsoid colliders) and slides it along
// what it hits. All work happens in unit-sphere space, where the body's radii are (1, 1, 1).
#pragma once
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "core/math/matrix_geometry.h"
#include "core/math/vector_types.h"

namespace kv {

// Distance kept between a body and what it hits (times the unit scale).
inline constexpr float VeryCloseDistance = 0.005f;
// The collider identity of "no collider yet" (matches no ObjectID).
inline constexpr int kECNoObject = INT_MIN;

// A plane a x + b y + c z + d = 0 with an origin and its unit normal.
class TECPlane {
public:
  TVector4f Equation{};
  TAffineVector3f Origin{};
  TAffineVector3f Normal{};

  void SetFromPointNormal(const TAffineVector3f& origin, const TAffineVector3f& normal);
  // Normal normalize((p2 - p1) x (p3 - p1)), origin p1.
  void SetFromTriangle(const TAffineVector3f& p1, const TAffineVector3f& p2, const TAffineVector3f& p3);
  // True when the normal does not point along `direction` (Normal . direction <= 0).
  bool FacesDirection(const TAffineVector3f& direction) const;
  // Signed distance of the point.
  float DistanceOf(const TAffineVector3f& point) const;
};

// What every piece of geometry carries into its contacts.
struct TECColliderInfo {
  bool Solid = true;
  int ObjectID = kECNoObject;  // a static's register index, or -1 - index for a dynamic body
};

using TECTriangle = std::array<TAffineVector3f, 3>;

// A face of a box (two triangles) lying flat across the box, as an unrotated box's faces do: at
// Offset on Axis, its normal towards +Axis (Facing 1) or -Axis (-1), or 0 where that is unclear.
struct TECFlatFace {
  float Offset = 0;
  int8_t Axis = 0;
  int8_t Facing = 0;
};

// Triangles in world coordinates.
struct TECTriMesh {
  std::vector<TECTriangle> Triangles;
  // Another's triangles, swept in place of Triangles when not empty: a static box's own, which
  // outlive the move, are gathered without a copy.
  std::span<const TECTriangle> Shared;
  TECColliderInfo Info;
  // A box holding every triangle, so that a move that passes wide of it skips them all; the
  // default holds everything.
  TAffineVector3f Low{-INFINITY, -INFINITY, -INFINITY}, High{INFINITY, INFINITY, INFINITY};
  // Bit k set: triangle 2k + 1 lies within the box of triangle 2k (as the two halves of an
  // unrotated box's face do), so a move that passes wide of triangle 2k passes wide of both.
  uint8_t CoveredPairs = 0;
  // Six when not null (held by whoever holds Shared): face k holds triangles 2k and 2k + 1, and
  // each lies flat on its axis while spanning Low..High on the other two. Such a face meets a box
  // that meets Low..High exactly when its offset lies within the box on its axis.
  const TECFlatFace* FlatFaces = nullptr;

  std::span<const TECTriangle> Swept() const { return Shared.empty() ? std::span<const TECTriangle>(Triangles) : Shared; }
};

// Octree leaves of a free form: each leaf lists its triangles by the index of their first vertex
// in Vertices (three consecutive vertices per triangle, in the mesh's frame).
struct TECFreeForm {
  std::vector<std::span<const int>> Leaves;
  std::span<const TAffineVector3f> Vertices;
  TMatrix AbsoluteMatrix = IdentityHmgMatrix;  // takes the mesh's frame to the world
  bool Inverted = false;                       // triangles taken third, second, first
  TECColliderInfo Info;
};

// An ellipsoid collider (world centre and radii).
struct TECCollider {
  TAffineVector3f Position{};
  TAffineVector3f Radius{};
  TECColliderInfo Info;
};

struct TECContact {
  TAffineVector3f Position{};       // world
  TAffineVector3f SurfaceNormal{};  // unit-sphere space
  float Distance = 0;
  TECColliderInfo Info;
};

using TECTriMeshList = std::vector<TECTriMesh>;
using TECFreeFormList = std::vector<TECFreeForm>;
using TECColliderList = std::vector<TECCollider>;
using TECContactList = std::vector<TECContact>;

// One move of one body: its input, the geometry gathered for it, the working state and the result.
struct TECMovePack {
  TECTriMeshList TriMeshes;
  TECFreeFormList FreeForms;
  TECColliderList Colliders;
  TAffineVector3f Position{};           // body centre (world)
  TAffineVector3f Displacement{};       // free move (world axes)
  TAffineVector3f WorldDisplacement{};  // gravity-pass move
  TAffineVector3f Radius{1, 1, 1};      // the body's radii
  TECColliderInfo ObjectInfo;           // the body's own (only Solid is read)
  float CollisionRange = 0;             // set by UpdateRange
  double UnitScale = 1;
  uint8_t RecursionLimit = 5;
  // Working state of the current slide level (unit-sphere space).
  TAffineVector3f Velocity{}, Direction{}, BasePoint{};
  bool FoundCollision = false;
  float NearestDistance = 0;
  int NearestObject = kECNoObject;
  TAffineVector3f IntersectionPoint{}, IntersectionNormal{};
  uint8_t RecursionCount = 0;
  // Results.
  TAffineVector3f ResultPosition{};  // world on return from SweepAndSlide
  int LastNearestObject = kECNoObject;
  bool MoveCollided = false, GravityCollided = false;
  TAffineVector3f GroundNormal{};
  TECContactList Contacts;

  // CollisionRange = |Displacement| + |WorldDisplacement| + the largest radius.
  void UpdateRange();
  // Empties the gathered geometry (keeping the lists' storage, the triangle lists' included).
  void ClearGeometry();
  // A new empty triangle mesh at the end of TriMeshes, on the storage of an emptied one.
  TECTriMesh& AddTriMesh();
  // A new triangle mesh at the end of TriMeshes that sweeps `triangles` where they are: they must
  // stay as they are until the geometry is cleared.
  TECTriMesh& AddSharedTriMesh(std::span<const TECTriangle> triangles);

private:
  std::vector<std::vector<TECTriangle>> spareTriangles_;
};

// The movement pass, then the gravity pass; sets ResultPosition (world), MoveCollided,
// GravityCollided, GroundNormal, LastNearestObject and appends to Contacts.
void SweepAndSlide(TECMovePack& pack);
// The slide levels from `position` along `velocity` (unit-sphere space); collided tells whether any
// level hit solid geometry.
void SlideStep(TECMovePack& pack, const TAffineVector3f& position, const TAffineVector3f& velocity, bool& collided);
// Every piece of gathered geometry against the current level.
void SweepFreeForms(TECMovePack& pack);
void SweepTriMeshes(TECMovePack& pack);
void TestColliders(TECMovePack& pack);
// One triangle in unit-sphere space against the current level; on a hit fills `contact`
// (position still in unit-sphere space). A triangle of zero area never hits.
bool SweepTriangle(const TECMovePack& pack, const TAffineVector3f& p1, const TAffineVector3f& p2,
                   const TAffineVector3f& p3, const TECColliderInfo& info, TECContact& contact);
// One ellipsoid collider (centre and radii in unit-sphere space); appends its contact itself. A move
// that ends farther from it than it starts is not stopped by it (the way out for a body inside).
bool TestEllipsoidCollider(TECMovePack& pack, const TAffineVector3f& centre, const TAffineVector3f& radii,
                           const TECColliderInfo& info);
bool PointInTriangle(const TAffineVector3f& q, const TAffineVector3f& p1, const TAffineVector3f& p2,
                     const TAffineVector3f& p3);
// The smaller root of a x^2 + b x + c in (0, limit), written to `root`; false when none.
bool SmallestPositiveRoot(float a, float b, float c, float limit, float& root);
// v scaled to `length`; v itself when it has length 0.
TAffineVector3f ResizeVector(const TAffineVector3f& v, float length);

}  // namespace kv
