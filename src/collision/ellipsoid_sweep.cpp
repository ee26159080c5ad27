// Ellipsoid sweep collision in unit-sphere space.
#include "collision/ellipsoid_sweep.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "collision/lane_roots.h"
#include "core/math/vector_geometry.h"

namespace kv {

namespace {

TAffineVector3f Add(const TAffineVector3f& a, const TAffineVector3f& b) { return VectorAddAffine(a, b); }
TAffineVector3f Sub(const TAffineVector3f& a, const TAffineVector3f& b) { return VectorSubtractAffine(a, b); }
TAffineVector3f Scaled(const TAffineVector3f& v, float f) { return VectorScaleAffine(v, f); }
float Dot(const TAffineVector3f& a, const TAffineVector3f& b) { return VectorDotProductAffine(a, b); }
TAffineVector3f DivideComponents(const TAffineVector3f& v, const TAffineVector3f& d) {
  return {v.x / d.x, v.y / d.y, v.z / d.z};
}
TAffineVector3f MultiplyComponents(const TAffineVector3f& v, const TAffineVector3f& m) {
  return {v.x * m.x, v.y * m.y, v.z * m.z};
}

// The unit vector of v; of `fallback` when v has no length; zero when neither has one. Never NaN.
TAffineVector3f NormalizeOr(const TAffineVector3f& v, const TAffineVector3f& fallback) {
  const float sq = VectorMagnitudeSquaredAffine(v);
  if (sq > 0 && std::isfinite(sq)) return Scaled(v, 1.0f / std::sqrt(sq));
  const float fsq = VectorMagnitudeSquaredAffine(fallback);
  if (fsq > 0 && std::isfinite(fsq)) return Scaled(fallback, 1.0f / std::sqrt(fsq));
  return {0, 0, 0};
}

// Keeps the hit as the level's nearest when it is nearer and both parties are solid.
void ConsiderNearest(TECMovePack& pack, const TECContact& hit, const TAffineVector3f& unitPoint) {
  if ((!pack.FoundCollision || hit.Distance < pack.NearestDistance) && pack.ObjectInfo.Solid && hit.Info.Solid) {
    pack.NearestDistance = hit.Distance;
    pack.NearestObject = hit.Info.ObjectID;
    pack.IntersectionPoint = unitPoint;
    pack.IntersectionNormal = hit.SurfaceNormal;
    pack.FoundCollision = true;
  }
}

// An axis-aligned box that refuses the triangles lying wholly on one side of it. (A triangle with
// a coordinate that is not a number has no plane and is never hit, whatever the box says.)
struct TAxisBox {
  TAffineVector3f Min{}, Max{};
  bool Misses(const TAffineVector3f& p1, const TAffineVector3f& p2, const TAffineVector3f& p3) const {
    return MissesOn(p1.x, p2.x, p3.x, Min.x, Max.x) || MissesOn(p1.y, p2.y, p3.y, Min.y, Max.y) ||
           MissesOn(p1.z, p2.z, p3.z, Min.z, Max.z);
  }
  static bool MissesOn(float a, float b, float c, float low, float high) {
    return std::max(std::max(a, b), c) < low || std::min(std::min(a, b), c) > high;
  }
  // Whether the box Low..High lies wholly on one side of this one.
  bool MissesBox(const TAffineVector3f& low, const TAffineVector3f& high) const {
    for (int i = 0; i < 3; ++i)
      if (high[i] < Min[i] || low[i] > Max[i]) return true;
    return false;
  }
};

// The box the unit sphere sweeps through in the current level: a triangle outside it cannot be
// touched, which spares the full test for most of the gathered triangles.
TAxisBox SweptBox(const TECMovePack& pack) {
  const TAffineVector3f a = pack.BasePoint, b = Add(pack.BasePoint, pack.Velocity);
  TAxisBox box;
  for (int i = 0; i < 3; ++i) {
    box.Min[i] = std::min(a[i], b[i]) - 1;
    box.Max[i] = std::max(a[i], b[i]) + 1;
  }
  return box;
}

// The swept box taken into a mesh's own frame (the box of its corners there), slightly enlarged
// against rounding, so that most triangles are refused before they are transformed. Nothing for a
// matrix without inverse.
std::optional<TAxisBox> LocalBox(const TAxisBox& swept, const TAffineVector3f& radius, const TMatrix& toWorld) {
  const TVector4f &r0 = toWorld[0], &r1 = toWorld[1], &r2 = toWorld[2];
  const float det = r0.x * (r1.y * r2.z - r1.z * r2.y) - r0.y * (r1.x * r2.z - r1.z * r2.x) +
                    r0.z * (r1.x * r2.y - r1.y * r2.x);
  if (!(std::fabs(det) > 1e-12f)) return std::nullopt;
  TMatrix toLocal = toWorld;
  InvertMatrix(toLocal);
  TAxisBox box;
  for (int corner = 0; corner < 8; ++corner) {
    TAffineVector3f c;
    for (int i = 0; i < 3; ++i) c[i] = ((corner >> i) & 1 ? swept.Max[i] + 0.01f : swept.Min[i] - 0.01f) * radius[i];
    const TAffineVector3f l = VectorTransformAffine(c, toLocal);
    for (int i = 0; i < 3; ++i) {
      box.Min[i] = corner == 0 ? l[i] : std::min(box.Min[i], l[i]);
      box.Max[i] = corner == 0 ? l[i] : std::max(box.Max[i], l[i]);
    }
  }
  return box;
}

// The swept box in world units, widened well beyond the rounding of the division by the radii: a
// triangle wholly outside it lies outside the swept box in unit-sphere space too, so it is refused
// before it is divided. Radii that are not positive finite numbers refuse nothing.
TAxisBox WorldBox(const TAxisBox& unit, const TAffineVector3f& radius) {
  TAxisBox box;
  for (int i = 0; i < 3; ++i) {
    if (!(radius[i] > 0) || !std::isfinite(radius[i]))
      return {{-INFINITY, -INFINITY, -INFINITY}, {INFINITY, INFINITY, INFINITY}};
    // Products that overflow make a bound of infinity or NaN, which refuses nothing beyond it.
    const float low = unit.Min[i] * radius[i], high = unit.Max[i] * radius[i];
    box.Min[i] = low - 1e-5f * (1 + std::fabs(low));
    box.Max[i] = high + 1e-5f * (1 + std::fabs(high));
  }
  return box;
}

// The body's unit sphere centred at `probe` against an ellipsoid: K, the ellipsoid's surface point
// (from its centre) towards the sphere's nearest point, and Gap, the distance between the surfaces
// along that line (below 0 when they overlap). `direction` stands in for directions without length.
struct TEllipsoidGap {
  TAffineVector3f K{};
  float Gap = 0;
};
TEllipsoidGap GapToEllipsoid(const TAffineVector3f& probe, const TAffineVector3f& centre, const TAffineVector3f& radii,
                             const TAffineVector3f& direction) {
  const TAffineVector3f u = NormalizeOr(DivideComponents(Sub(centre, probe), radii), direction);
  const TAffineVector3f q = Add(probe, u);
  const TAffineVector3f k =
      MultiplyComponents(NormalizeOr(DivideComponents(Sub(q, centre), radii), VectorOppositeAffine(direction)), radii);
  return {k, VectorDistanceAffine(probe, centre) - 1.0f - VectorMagnitudeAffine(k)};
}

// Whether GapToEllipsoid(probe, centre, radii, ...) is surely above VeryCloseDistance, told from the
// distance alone: its K is at most the largest radius long (give or take a few units in the last
// place), so a probe beyond 1 + that radius, widened by 1e-4 of it and by 0.01, is more than 0.01
// away whatever the rounding. Radii above 1e6 (or not positive finite numbers) are left to the full
// measure: the normalisation inside it may then lose its precision.
bool SurelyApart(const TAffineVector3f& probe, const TAffineVector3f& centre, const TAffineVector3f& radii) {
  for (int i = 0; i < 3; ++i)
    if (!(radii[i] > 0 && radii[i] <= 1e6f)) return false;
  const float reach = (1 + std::max({radii.x, radii.y, radii.z})) * 1.0001f + 0.01f;
  return VectorDistanceSquaredAffine(probe, centre) > reach * reach;
}

// Sweeps a triangle given in unit-sphere space and records its hit.
// `contact` is the caller's, made once for many triangles: a hit fills every field of it.
void SweepAndRecord(TECMovePack& pack, const TAxisBox& box, const TAffineVector3f& p1, const TAffineVector3f& p2,
                    const TAffineVector3f& p3, const TECColliderInfo& info, TECContact& contact) {
  if (box.Misses(p1, p2, p3)) return;
  if (!SweepTriangle(pack, p1, p2, p3, info, contact)) return;
  const TAffineVector3f unitPoint = contact.Position;
  contact.Position = MultiplyComponents(unitPoint, pack.Radius);
  pack.Contacts.push_back(contact);
  ConsiderNearest(pack, contact, unitPoint);
}

// A triangle in world coordinates, taken into unit-sphere space, swept and recorded.
void SweepWorldTriangle(TECMovePack& pack, const TAxisBox& box, const TECTriangle& tri, const TECColliderInfo& info,
                        TECContact& contact) {
  SweepAndRecord(pack, box, DivideComponents(tri[0], pack.Radius), DivideComponents(tri[1], pack.Radius),
                 DivideComponents(tri[2], pack.Radius), info, contact);
}

// The faces of a box lying flat across it (`world` meets the box): a face is swept only when its
// offset lies within `world` on its axis and it does not face away from the move. (Its normal is 0
// on the other axes, and dividing by the radii keeps its sign; a product below 1e-30 may have lost
// its sign to underflow.)
void SweepFlatFaces(TECMovePack& pack, const TAxisBox& box, const TAxisBox& world, const TECTriMesh& mesh,
                    std::span<const TECTriangle, 12> triangles, TECContact& contact) {
  for (size_t k = 0; k < 6; ++k) {
    const TECFlatFace& face = mesh.FlatFaces[k];
    if (face.Offset < world.Min[face.Axis] || face.Offset > world.Max[face.Axis]) continue;
    if (float(face.Facing) * pack.Direction[face.Axis] > 1e-30f) continue;
    SweepWorldTriangle(pack, box, triangles[2 * k], mesh.Info, contact);
    SweepWorldTriangle(pack, box, triangles[2 * k + 1], mesh.Info, contact);
  }
}

// Whether the unit sphere keeps beyond the plane through one edge of a triangle of normal n (of
// any length, nn its square), square to the triangle and facing out of it, all the way from the
// move's start to its end: the triangle lies wholly on the other side, so that nothing of it (its
// inside, its corners, its edges) can be met. Lane k: the edge (ex, ey, ez) from vertex k, (gx, gy,
// gz) from the start to vertex k, ee and gg their lengths squared. The margin over a distance of 1
// (0.1 %, and some millionths of the squared lengths) lies far beyond the rounding of these sums and
// of the tests they spare, so that no touch those would find is refused; sums too large for a float
// refuse nothing.
bool BeyondAnEdge(const TLanes& ex, const TLanes& ey, const TLanes& ez, const TLanes& gx, const TLanes& gy,
                  const TLanes& gz, const TLanes& ee, const TLanes& gg, const TAffineVector3f& n, float nn,
                  const TAffineVector3f& velocity, float vv) {
  const TLanes mx = ey * n.z - ez * n.y, my = ez * n.x - ex * n.z, mz = ex * n.y - ey * n.x;
  const TLanes start = -(mx * gx + my * gy + mz * gz);
  const TLanes end = start + (mx * velocity.x + my * velocity.y + mz * velocity.z);
  const TLanes nearer = start < end ? start : end;
  const auto beyond = (nearer > 0) & (nearer * nearer > ee * nn * (1.002f + 2e-6f * (gg + vv)));
  return beyond[0] | beyond[1] | beyond[2];
}

}  // namespace

void TECPlane::SetFromPointNormal(const TAffineVector3f& origin, const TAffineVector3f& normal) {
  Normal = normal;
  Origin = origin;
  Equation = {normal.x, normal.y, normal.z, -Dot(normal, origin)};
}

void TECPlane::SetFromTriangle(const TAffineVector3f& p1, const TAffineVector3f& p2, const TAffineVector3f& p3) {
  SetFromPointNormal(p1, VectorNormalizeAffine(VectorCrossProductAffine(Sub(p2, p1), Sub(p3, p1))));
}

bool TECPlane::FacesDirection(const TAffineVector3f& direction) const { return Dot(Normal, direction) <= 0; }

float TECPlane::DistanceOf(const TAffineVector3f& point) const { return Dot(point, Normal) + Equation.w; }

void TECMovePack::UpdateRange() {
  CollisionRange = VectorMagnitudeAffine(Displacement) + VectorMagnitudeAffine(WorldDisplacement) +
                   MaxOf3Floats(Radius.x, Radius.y, Radius.z);
}

void TECMovePack::ClearGeometry() {
  for (TECTriMesh& mesh : TriMeshes) {
    if (mesh.Triangles.capacity() == 0) continue;  // a shared mesh's holds no storage
    mesh.Triangles.clear();
    spareTriangles_.push_back(std::move(mesh.Triangles));
  }
  TriMeshes.clear();
  FreeForms.clear();
  Colliders.clear();
}

TECTriMesh& TECMovePack::AddTriMesh() {
  TECTriMesh& mesh = TriMeshes.emplace_back();
  if (!spareTriangles_.empty()) {
    mesh.Triangles = std::move(spareTriangles_.back());
    spareTriangles_.pop_back();
  }
  return mesh;
}

TECTriMesh& TECMovePack::AddSharedTriMesh(std::span<const TECTriangle> triangles) {
  TECTriMesh& mesh = TriMeshes.emplace_back();
  mesh.Shared = triangles;
  return mesh;
}

TAffineVector3f ResizeVector(const TAffineVector3f& v, float length) {
  const float magnitude = VectorMagnitudeAffine(v);
  if (magnitude == 0) return v;
  return Scaled(v, length / magnitude);
}

bool PointInTriangle(const TAffineVector3f& q, const TAffineVector3f& p1, const TAffineVector3f& p2,
                     const TAffineVector3f& p3) {
  const TAffineVector3f e1 = Sub(p2, p1), e2 = Sub(p3, p1);
  const float a = Dot(e1, e1), b = Dot(e1, e2), c = Dot(e2, e2);
  const float k = a * c - b * b;
  const TAffineVector3f w = Sub(q, p1);
  const float d = Dot(w, e1), e = Dot(w, e2);
  const float x = d * c - e * b, y = e * a - d * b, z = x + y - k;
  return z < 0 && x >= 0 && y >= 0;
}

bool SmallestPositiveRoot(float a, float b, float c, float limit, float& root) {
  const float d = b * b - 4 * a * c;
  if (d < 0) return false;
  if (a == 0) a = -0.01f;
  const float sqrtD = std::sqrt(d);
  float r1 = (-b - sqrtD) / (2 * a), r2 = (-b + sqrtD) / (2 * a);
  if (r1 > r2) std::swap(r1, r2);
  if (r1 > 0 && r1 < limit) {
    root = r1;
    return true;
  }
  if (r2 > 0 && r2 < limit) {
    root = r2;
    return true;
  }
  return false;
}

bool SweepTriangle(const TECMovePack& pack, const TAffineVector3f& p1, const TAffineVector3f& p2,
                   const TAffineVector3f& p3, const TECColliderInfo& info, TECContact& contact) {
  // A triangle without area has no plane: it cannot be hit (its edges belong to its neighbours).
  const TAffineVector3f cross = VectorCrossProductAffine(Sub(p2, p1), Sub(p3, p1));
  const float area2 = VectorMagnitudeSquaredAffine(cross);
  if (!(area2 > 0)) return false;
  // A triangle plainly turned away from the move is refused before its normal is worked out (a
  // square root and a division); only a sign too near 0 for that to tell waits for the normal.
  const float turned = Dot(cross, pack.Direction);
  if (turned > 0 && turned * turned > 1e-10f * area2) return false;

  // The three vertices and the three edges (edge k from vertex k to the next) side by side, lane k
  // of each, every lane exactly as its one expression would be. A triangle whose edge the sphere
  // keeps well beyond is refused before its plane is worked out.
  const TAffineVector3f& base = pack.BasePoint;
  const TAffineVector3f& velocity = pack.Velocity;
  const float vv = VectorMagnitudeSquaredAffine(velocity);
  const TLanes px = {p1.x, p2.x, p3.x, 0}, py = {p1.y, p2.y, p3.y, 0}, pz = {p1.z, p2.z, p3.z, 0};
  const TLanes ex = TLanes{p2.x, p3.x, p1.x, 0} - px, ey = TLanes{p2.y, p3.y, p1.y, 0} - py,
               ez = TLanes{p2.z, p3.z, p1.z, 0} - pz;
  const TLanes gx = px - base.x, gy = py - base.y, gz = pz - base.z;
  const TLanes gg = gx * gx + gy * gy + gz * gz;
  const TLanes ee = ex * ex + ey * ey + ez * ez;
  if (BeyondAnEdge(ex, ey, ez, gx, gy, gz, ee, gg, cross, area2, velocity, vv)) return false;

  TECPlane plane;
  plane.SetFromPointNormal(p1, Scaled(cross, 1 / std::sqrt(area2)));
  if (!plane.FacesDirection(pack.Direction)) return false;
  const double s = plane.DistanceOf(base);
  const double nv = Dot(plane.Normal, velocity);
  bool embedded = false;
  double t0 = 0;
  if (nv == 0) {
    if (std::fabs(s) >= 1) return false;
    embedded = true;
  } else {
    t0 = (-1 - s) / nv;
    double t1 = (1 - s) / nv;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > 1 || t1 < 0) return false;
    t0 = std::clamp(t0, 0.0, 1.0);
  }

  float t = 1.0f;
  bool found = false;
  TAffineVector3f point{};
  if (!embedded) {
    const TAffineVector3f q = Add(Sub(base, plane.Normal), Scaled(velocity, float(t0)));
    if (PointInTriangle(q, p1, p2, p3)) {
      found = true;
      t = float(t0);
      point = q;
    }
  }
  if (!found) {
    // The vertices' and edges' quadratics; one whose discriminant is below 0 has no root, which
    // spares most of them the root finding.
    const TLanes vertexB = 2.0f * (velocity.x * (base.x - px) + velocity.y * (base.y - py) + velocity.z * (base.z - pz));
    const TLanes vertexC = gg - 1.0f;
    const TLanes vertexD = vertexB * vertexB - 4.0f * vv * vertexC;
    const TLanes ev = ex * velocity.x + ey * velocity.y + ez * velocity.z,
                 eg = ex * gx + ey * gy + ez * gz, vg = velocity.x * gx + velocity.y * gy + velocity.z * gz;
    const TLanes edgeA = ee * -vv + ev * ev;
    const TLanes edgeB = ee * (2.0f * vg) - 2.0f * ev * eg;
    const TLanes edgeC = ee * (1.0f - gg) + eg * eg;
    const TLanes edgeD = edgeB * edgeB - 4.0f * edgeA * edgeC;
    const TLaneRoots vertexRoots(TLanes{} + vv, vertexB, vertexD), edgeRoots(edgeA, edgeB, edgeD);
    const TAffineVector3f* vertices[] = {&p1, &p2, &p3};
    for (int k = 0; k < 3; ++k)
      if (!(vertexD[k] < 0) && vertexRoots.FirstBelow(k, t, t)) {
        found = true;
        point = *vertices[k];
      }
    for (int k = 0; k < 3; ++k) {
      float x;
      if (!(edgeD[k] < 0) && edgeRoots.FirstBelow(k, t, x)) {
        const float f = (ev[k] * x - eg[k]) / ee[k];
        if (f >= 0 && f <= 1) {
          t = x;
          found = true;
          point = Add(*vertices[k], Scaled({ex[k], ey[k], ez[k]}, f));
        }
      }
    }
  }
  if (!found) return false;
  contact.Position = point;
  contact.SurfaceNormal = plane.Normal;
  contact.Distance = t * VectorMagnitudeAffine(velocity);
  contact.Info = info;
  return true;
}

void SweepTriMeshes(TECMovePack& pack) {
  const TAxisBox box = SweptBox(pack), world = WorldBox(box, pack.Radius);
  TECContact contact;
  for (const TECTriMesh& mesh : pack.TriMeshes) {
    if (world.MissesBox(mesh.Low, mesh.High)) continue;  // so does every triangle of it
    const std::span<const TECTriangle> triangles = mesh.Swept();
    if (mesh.FlatFaces && triangles.size() == 12) {
      SweepFlatFaces(pack, box, world, mesh, triangles.first<12>(), contact);
      continue;
    }
    for (size_t t = 0; t < triangles.size(); ++t) {
      const TECTriangle& tri = triangles[t];
      if (world.Misses(tri[0], tri[1], tri[2])) {
        if (t % 2 == 0 && t / 2 < 8 && (mesh.CoveredPairs >> (t / 2) & 1)) ++t;  // its pair misses too
        continue;
      }
      SweepWorldTriangle(pack, box, tri, mesh.Info, contact);
    }
  }
}

void SweepFreeForms(TECMovePack& pack) {
  if (pack.FreeForms.empty()) return;  // as most moves gather none, their levels skip the box and contact
  const TAxisBox box = SweptBox(pack);
  TECContact contact;
  for (const TECFreeForm& form : pack.FreeForms) {
    const TMatrix& m = form.AbsoluteMatrix;
    const std::optional<TAxisBox> local = LocalBox(box, pack.Radius, m);
    const size_t vertexCount = form.Vertices.size();
    for (const std::span<const int> leaf : form.Leaves) {
      for (const int first : leaf) {
        // Indices come from the octree of the same mesh; one past the end would read foreign memory.
        if (first < 0 || size_t(first) + 3 > vertexCount) continue;
        const TAffineVector3f* v = &form.Vertices[size_t(first)];
        if (local && local->Misses(v[0], v[1], v[2])) continue;
        TAffineVector3f p[3];
        for (int k = 0; k < 3; ++k) p[k] = DivideComponents(VectorTransformAffine(v[k], m), pack.Radius);
        if (form.Inverted) std::swap(p[0], p[2]);
        SweepAndRecord(pack, box, p[0], p[1], p[2], form.Info, contact);
      }
    }
  }
}

bool TestEllipsoidCollider(TECMovePack& pack, const TAffineVector3f& centre, const TAffineVector3f& radii,
                           const TECColliderInfo& info) {
  const TAffineVector3f& base = pack.BasePoint;
  const TAffineVector3f& velocity = pack.Velocity;
  const TAffineVector3f away = Sub(base, centre);
  const TAffineVector3f probe =
      VectorMagnitudeSquaredAffine(velocity) < VectorMagnitudeSquaredAffine(away)
          ? Add(base, velocity)
          : Add(centre, NormalizeOr(away, VectorOppositeAffine(pack.Direction)));
  if (SurelyApart(probe, centre, radii)) return false;
  const TEllipsoidGap end = GapToEllipsoid(probe, centre, radii, pack.Direction);
  if (end.Gap > VeryCloseDistance) return false;
  const TAffineVector3f unitPoint = Add(centre, end.K);
  TECContact contact;
  contact.Position = MultiplyComponents(unitPoint, pack.Radius);
  contact.SurfaceNormal = NormalizeOr(DivideComponents(Sub(probe, centre), radii), VectorOppositeAffine(pack.Direction));
  contact.Distance = std::max(end.Gap, 0.0f);
  contact.Info = info;
  pack.Contacts.push_back(contact);
  // The gap is measured where the move ends, so a body touching or inside the ellipsoid would be held
  // by every move that ends within reach of it, its way out included: a move that leaves it farther
  // than it starts is not stopped.
  if (end.Gap <= GapToEllipsoid(base, centre, radii, pack.Direction).Gap) ConsiderNearest(pack, contact, unitPoint);
  return true;
}

void TestColliders(TECMovePack& pack) {
  for (const TECCollider& collider : pack.Colliders)
    TestEllipsoidCollider(pack, DivideComponents(collider.Position, pack.Radius),
                          DivideComponents(collider.Radius, pack.Radius), collider.Info);
}

void SlideStep(TECMovePack& pack, const TAffineVector3f& position, const TAffineVector3f& velocity, bool& collided) {
  if (pack.RecursionCount == 0) collided = false;
  const float close = float(VeryCloseDistance * pack.UnitScale);
  TAffineVector3f base = position, move = velocity;
  // Each level slides the rest of the move along the plane it hit; the loop is the recursion of
  // one level calling the next.
  for (;;) {
    pack.ResultPosition = base;
    if (pack.RecursionCount > pack.RecursionLimit) return;
    pack.Velocity = move;
    pack.Direction = NormalizeOr(move, {0, 0, 0});
    pack.BasePoint = base;
    pack.FoundCollision = false;
    SweepFreeForms(pack);
    SweepTriMeshes(pack);
    TestColliders(pack);
    if (!pack.FoundCollision) {
      pack.ResultPosition = Add(base, move);
      return;
    }
    collided = true;
    pack.LastNearestObject = pack.NearestObject;
    const TAffineVector3f destination = Add(base, move);
    TAffineVector3f newBase = base;
    if (pack.NearestDistance >= close) {
      const TAffineVector3f w = ResizeVector(move, pack.NearestDistance - close);
      newBase = Add(pack.BasePoint, w);
      pack.IntersectionPoint = Sub(pack.IntersectionPoint, Scaled(NormalizeOr(w, pack.Direction), close));
    }
    TECPlane slidePlane;
    const TAffineVector3f n =
        NormalizeOr(Sub(newBase, pack.IntersectionPoint), VectorOppositeAffine(pack.Direction));
    slidePlane.SetFromPointNormal(pack.IntersectionPoint, n);
    const TAffineVector3f newDestination = Sub(destination, Scaled(n, slidePlane.DistanceOf(destination)));
    TAffineVector3f newVelocity = Sub(newDestination, pack.IntersectionPoint);
    if (pack.NearestDistance == 0) newVelocity = Add(newVelocity, Scaled(n, close));
    if (VectorMagnitudeSquaredAffine(newVelocity) < close * close) {
      pack.ResultPosition = newBase;
      return;
    }
    base = newBase;
    if (pack.RecursionCount == UINT8_MAX) {  // the next level would count from 0 again
      pack.ResultPosition = base;
      return;
    }
    ++pack.RecursionCount;
    move = newVelocity;
  }
}

void SweepAndSlide(TECMovePack& pack) {
  pack.RecursionCount = 0;
  SlideStep(pack, DivideComponents(pack.Position, pack.Radius), DivideComponents(pack.Displacement, pack.Radius),
            pack.MoveCollided);
  pack.GroundNormal = {0, 0, 0};
  pack.GravityCollided = false;
  if (!VectorIsZeroAffine(pack.WorldDisplacement)) {
    pack.RecursionCount = 0;
    SlideStep(pack, pack.ResultPosition, DivideComponents(pack.WorldDisplacement, pack.Radius), pack.GravityCollided);
    if (pack.GravityCollided) pack.GroundNormal = pack.IntersectionNormal;
  }
  pack.ResultPosition = MultiplyComponents(pack.ResultPosition, pack.Radius);
}

}  // namespace kv
