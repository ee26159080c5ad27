// Collision benchmarks: one body's sweep-and-slide over a large triangle mesh, a frame of 100
// dynamic bodies among boxes, and the sphere sweep beside Bullet's convex sweep on the same queries.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "collision/dce_colliders.h"
#include "collision/dce_manager.h"
#include "collision/dce_gathering.h"
#include "collision/ellipsoid_sweep.h"
#include "core/scene/base_scene_object.h"
#include "mesh/base_mesh.h"
#include "mesh/mesh_object.h"
#include "mesh/octree.h"

namespace kv {
namespace {

float GroundHeight(float x, float z) { return 2 * std::sin(x * 0.3f) * std::cos(z * 0.3f); }

// A free form holding a rolling height field of n x n unit cells (2 n^2 triangles, facing up),
// with its octree prepared.
struct TBenchMesh {
  int Cells = 0;
  std::unique_ptr<TGLFreeForm> Form = std::make_unique<TGLFreeForm>();

  explicit TBenchMesh(int cells, int octreeDepth = 3) : Cells(cells) {
    auto* mesh = new TMeshObject(&Form->MeshObjects());
    auto v = [](float x, float z) { return TAffineVector3f{x, GroundHeight(x, z), z}; };
    for (int i = 0; i < cells; ++i)
      for (int j = 0; j < cells; ++j) {
        const float x = float(i), z = float(j);
        for (const TAffineVector3f& p : {v(x, z), v(x, z + 1), v(x + 1, z), v(x + 1, z + 1), v(x + 1, z), v(x, z + 1)})
          mesh->Vertices().AppendVector(p);
      }
    Form->StructureChanged();
    Form->PrepareOctree(octreeDepth);
  }
  int TriangleCount() const { return 2 * Cells * Cells; }
  // The octree leaves within the pack's reach, as the collision manager gathers them.
  void Gather(TECMovePack& pack) const {
    pack.ClearGeometry();
    GatherFreeForm(pack, *Form, TECColliderInfo{});
  }
};

struct TQuery {
  TAffineVector3f Start, Move;
};

std::vector<TQuery> Queries(const TBenchMesh& mesh, float lift, TAffineVector3f move) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(4, float(mesh.Cells) - 4), jitter(-1, 1);
  std::vector<TQuery> queries(1024);
  for (TQuery& q : queries) {
    const float x = place(random), z = place(random);
    q.Start = {x, GroundHeight(x, z) + lift, z};
    q.Move = {move.x * jitter(random), move.y, move.z * jitter(random)};
  }
  return queries;
}

void SweepAndSlideOverFreeForm(benchmark::State& state) {
  const TBenchMesh mesh(158);  // 49,928 triangles
  const std::vector<TQuery> queries = Queries(mesh, 1.1f, {0.4f, 0, 0.4f});
  TECMovePack pack;
  pack.Radius = {0.5f, 1, 0.5f};
  size_t i = 0;
  for (auto _ : state) {
    const TQuery& q = queries[i++ % queries.size()];
    pack.Position = q.Start;
    pack.Displacement = q.Move;
    pack.WorldDisplacement = {0, -0.3f, 0};
    pack.UpdateRange();
    pack.Contacts.clear();
    mesh.Gather(pack);
    SweepAndSlide(pack);
    benchmark::DoNotOptimize(pack.ResultPosition);
  }
  state.counters["triangles"] = mesh.TriangleCount();
}
BENCHMARK(SweepAndSlideOverFreeForm);

// Our sphere sweep alone (one level, no slide) of a sphere of radius 0.5.
struct TOurSphereSweep {
  const TBenchMesh& Mesh;
  TECMovePack Pack;
  explicit TOurSphereSweep(const TBenchMesh& mesh) : Mesh(mesh) {
    Pack.Radius = {0.5f, 0.5f, 0.5f};
    Pack.RecursionLimit = 0;
  }
  // True on a hit; the centre stops where the sweep placed it.
  bool Run(const TQuery& q) {
    Pack.Position = q.Start;
    Pack.Displacement = q.Move;
    Pack.UpdateRange();
    Pack.Contacts.clear();
    Mesh.Gather(Pack);
    SweepAndSlide(Pack);
    return Pack.MoveCollided;
  }
};

void SphereSweepOurs(benchmark::State& state) {
  const TBenchMesh mesh(158);
  const std::vector<TQuery> queries = Queries(mesh, 3, {1, -6, 1});
  TOurSphereSweep sweep(mesh);
  size_t i = 0, hits = 0;
  for (auto _ : state) hits += sweep.Run(queries[i++ % queries.size()]);
  state.counters["hit_ratio"] = double(hits) / double(std::max<size_t>(i, 1));
}
BENCHMARK(SphereSweepOurs);

void SphereSweepBullet(benchmark::State& state) {
  const TBenchMesh mesh(158);
  const std::vector<TQuery> queries = Queries(mesh, 3, {1, -6, 1});
  btTriangleMesh triangles;
  const TAffineVectorList& vertices = *mesh.Form->OctreeRef()->TriangleVertices();
  for (int t = 0; t + 2 < vertices.Count(); t += 3) {
    auto bt = [&](int k) { return btVector3(vertices[k].x, vertices[k].y, vertices[k].z); };
    triangles.addTriangle(bt(t), bt(t + 1), bt(t + 2));
  }
  btBvhTriangleMeshShape shape(&triangles, true);
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  btCollisionObject ground;
  ground.setCollisionShape(&shape);
  world.addCollisionObject(&ground);
  world.updateAabbs();
  btSphereShape sphere(0.5f);
  // The sweep of one query: whether it hit and where the centre stops.
  auto sweep = [&](const TQuery& q, btVector3& stop) {
    const btVector3 from(q.Start.x, q.Start.y, q.Start.z), to = from + btVector3(q.Move.x, q.Move.y, q.Move.z);
    btTransform fromPlace, toPlace;
    fromPlace.setIdentity();
    toPlace.setIdentity();
    fromPlace.setOrigin(from);
    toPlace.setOrigin(to);
    btCollisionWorld::ClosestConvexResultCallback result(from, to);
    world.convexSweepTest(&sphere, fromPlace, toPlace, result);
    stop = from.lerp(to, result.m_closestHitFraction);
    return result.hasHit();
  };
  size_t i = 0, hits = 0;
  btVector3 stop;
  for (auto _ : state) hits += sweep(queries[i++ % queries.size()], stop);
  // The two agree: the largest distance between Bullet's stop and ours (which keeps 0.005 away).
  TOurSphereSweep ours(mesh);
  float largestGap = 0;
  for (const TQuery& q : queries) {
    sweep(q, stop);
    ours.Run(q);
    const TAffineVector3f& mine = ours.Pack.ResultPosition;
    largestGap = std::max(largestGap, float((stop - btVector3(mine.x, mine.y, mine.z)).length()));
  }
  world.removeCollisionObject(&ground);
  state.counters["hit_ratio"] = double(hits) / double(std::max<size_t>(i, 1));
  state.counters["largest_gap_to_ours"] = largestGap;
}
BENCHMARK(SphereSweepBullet);

// One frame of 100 dynamic bodies under gravity among 20 boxes (one of them the floor) and a
// 10,082-triangle free form.
void HundredBodiesFrame(benchmark::State& state) {
  TGLBaseSceneObject root;
  TGLDCEManager manager;
  manager.SetGravity(-30);
  auto addStatic = [&](TAffineVector3f at, TAffineVector3f size) {
    auto* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(&root);
    node->SetPositionXYZ(at.x, at.y, at.z);
    TGLDCEStatic* item = FindOrAddDCEStatic(node->Behaviours());
    item->SetShape(csBox);
    item->SetSize({size.x, size.y, size.z, 0});
    item->SetManager(&manager);
  };
  addStatic({25, -0.5f, 25}, {60, 1, 60});
  for (int b = 0; b < 19; ++b) addStatic({float(b % 5) * 10 + 3, 1, float(b / 5) * 10 + 3}, {2, 2, 2});
  TBenchMesh hills(71);
  root.AddChild(hills.Form.get());
  TGLDCEStatic* hillsCollider = FindOrAddDCEStatic(hills.Form->Behaviours());
  hillsCollider->SetShape(csFreeform);
  hillsCollider->SetManager(&manager);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> place(0, 50), height(1, 6), push(-20, 20);
  std::vector<TGLDCEDynamic*> bodies;
  for (int n = 0; n < 100; ++n) {
    auto* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(&root);
    node->SetPositionXYZ(place(random), height(random), place(random));
    TGLDCEDynamic* body = FindOrAddDCEDynamic(node->Behaviours());
    body->SetSize({0.5f, 0.9f, 0.5f, 0});
    body->SetManager(&manager);
    bodies.push_back(body);
  }
  double time = 0;
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 30 == 0)
      for (TGLDCEDynamic* body : bodies) body->PushAbsolute({push(random), 0, push(random), 0});
    root.AdvanceTime(1.0 / 60, time += 1.0 / 60);
  }
  root.RemoveChild(hills.Form.get(), false);
}
BENCHMARK(HundredBodiesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
