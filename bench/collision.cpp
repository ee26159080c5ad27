// Collision benchmarks: one body's sweep-and-slide over a large triangle mesh, a frame of 100
// dynamic bodies among boxes, the sphere sweep beside Bullet's convex sweep on the same queries,
// and frames of many bodies (and of few bodies among many statics) beside Bullet's dynamic-tree
// broadphase over the same boxes and beside the engine's own all-pairs gathering.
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

// A field of side sqrt(area per body x bodies) on one floor box, with a box and an ellipsoid static
// per `bodiesPerStatic` bodies and the bodies (ellipsoids of radius 0.5) dropped on it at random.
// The same seed gives the Bullet broadphase the same boxes.
struct TCrowdScene {
  struct TBox {
    TAffineVector3f Centre, Half;
  };
  float Side = 0;
  std::vector<TBox> Statics;  // the floor first
  std::vector<TAffineVector3f> Bodies;
  static constexpr float kBodyRadius = 0.5f;

  TCrowdScene(int bodies, int statics, float areaPerItem) {
    Side = std::sqrt(areaPerItem * float(std::max(bodies, statics)));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(1, Side - 1), height(1, 4), edge(0.5f, 2.5f);
    Statics.push_back({{Side / 2, -0.5f, Side / 2}, {Side / 2 + 2, 0.5f, Side / 2 + 2}});
    for (int s = 0; s < statics; ++s) {
      const float e = edge(random) / 2;
      Statics.push_back({{place(random), e, place(random)}, {e, e, e}});
    }
    for (int b = 0; b < bodies; ++b) Bodies.push_back({place(random), height(random), place(random)});
  }
};

// The crowd scene in the collision engine: statics alternately boxes and spheres, bodies under
// gravity pushed about every 30 frames and dropped anywhere on the field again when they leave it
// (so the density stays even).
struct TCrowdWorld {
  TGLBaseSceneObject Root;
  TGLDCEManager Manager;
  std::vector<TGLDCEDynamic*> Bodies;
  float Side;
  std::mt19937 Random{5};
  double Time = 0;
  int Frame = 0;

  explicit TCrowdWorld(const TCrowdScene& scene) : Side(scene.Side) {
    Manager.SetGravity(-30);
    for (size_t s = 0; s < scene.Statics.size(); ++s) {
      const TCrowdScene::TBox& box = scene.Statics[s];
      TGLDCEStatic* item = FindOrAddDCEStatic(Node(box.Centre)->Behaviours());
      const bool sphere = s > 0 && s % 2 == 0;
      item->SetShape(sphere ? csEllipsoid : csBox);
      const float k = sphere ? 1 : 2;
      item->SetSize({box.Half.x * k, box.Half.y * k, box.Half.z * k, 0});
      item->SetManager(&Manager);
    }
    for (const TAffineVector3f& at : scene.Bodies) {
      TGLDCEDynamic* body = FindOrAddDCEDynamic(Node(at)->Behaviours());
      const float r = TCrowdScene::kBodyRadius;
      body->SetSize({r, r, r, 0});
      body->SetManager(&Manager);
      Bodies.push_back(body);
    }
  }
  TGLBaseSceneObject* Node(const TAffineVector3f& at) {
    auto* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(&Root);
    node->SetPositionXYZ(at.x, at.y, at.z);
    return node;
  }
  void Step() {
    if (Frame++ % 30 == 0) {
      std::uniform_real_distribution<float> push(-20, 20);
      for (TGLDCEDynamic* body : Bodies) {
        TGLBaseSceneObject* node = body->OwnerObject();
        const TVector4f p = node->AbsolutePosition();
        if (p.y < -5 || p.x < 0 || p.z < 0 || p.x > Side || p.z > Side) {
          std::uniform_real_distribution<float> place(1, Side - 1);
          node->SetPositionXYZ(place(Random), 3, place(Random));
          body->SetWorldSpeed({});
          body->SetGravitySpeed({});
        }
        body->PushAbsolute({push(Random), 0, push(Random), 0});
      }
    }
    Root.AdvanceTime(1.0 / 60, Time += 1.0 / 60);
  }
};

void RunCrowd(benchmark::State& state, int bodies, int statics, float areaPerItem, bool broadPhase = true) {
  const TCrowdScene scene(bodies, statics, areaPerItem);
  TCrowdWorld world(scene);
  world.Manager.SetUseBroadPhase(broadPhase);
  for (int f = 0; f < 60; ++f) world.Step();  // settled on the floor
  for (auto _ : state) world.Step();
  state.counters["bodies"] = bodies;
  state.counters["statics"] = double(scene.Statics.size());
}

// The same boxes in Bullet's dynamic-tree broadphase: each frame every body's box moves as far as
// a body of the engine does in a frame and the overlapping pairs are brought up to date.
void RunCrowdBullet(benchmark::State& state, int bodies, int statics, float areaPerItem) {
  const TCrowdScene scene(bodies, statics, areaPerItem);
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  auto bt = [](const TAffineVector3f& v) { return btVector3(v.x, v.y, v.z); };
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  auto add = [&](const TAffineVector3f& centre, const TAffineVector3f& half, bool isStatic) {
    auto& object = objects.emplace_back(std::make_unique<btCollisionObject>());
    const int group = isStatic ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter;
    const int mask = isStatic ? btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter : btBroadphaseProxy::AllFilter;
    object->setBroadphaseHandle(broadphase.createProxy(bt(centre) - bt(half), bt(centre) + bt(half), 0, object.get(),
                                                       group, mask, &dispatcher));
  };
  for (const TCrowdScene::TBox& box : scene.Statics) add(box.Centre, box.Half, true);
  const float r = TCrowdScene::kBodyRadius;
  const size_t firstBody = objects.size();
  for (const TAffineVector3f& at : scene.Bodies) add({at.x, r, at.z}, {r, r, r}, false);
  std::vector<btVector3> speed(scene.Bodies.size());
  std::mt19937 random(5);
  std::uniform_real_distribution<float> push(-0.2f, 0.2f);
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 30 == 0)
      for (btVector3& v : speed) v = {push(random), 0, push(random)};
    for (size_t b = 0; b < speed.size(); ++b) {
      btBroadphaseProxy* proxy = objects[firstBody + b]->getBroadphaseHandle();
      btVector3 centre = (proxy->m_aabbMin + proxy->m_aabbMax) * 0.5f + speed[b];
      if (centre.x() < 0 || centre.z() < 0 || centre.x() > scene.Side || centre.z() > scene.Side) {
        speed[b] = -speed[b];
        centre += 2 * speed[b];
      }
      const btVector3 half(r, r, r);
      broadphase.setAabb(proxy, centre - half, centre + half, &dispatcher);
    }
    broadphase.calculateOverlappingPairs(&dispatcher);
    benchmark::DoNotOptimize(broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
  }
  state.counters["pairs"] = broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
  for (auto& object : objects) broadphase.destroyProxy(object->getBroadphaseHandle(), &dispatcher);
}

// Bodies at a constant density (8 square units each, a static of each kind per 20 bodies).
void BM_CollisionFrame(benchmark::State& state) { RunCrowd(state, int(state.range(0)), int(state.range(0)) / 10, 8); }
BENCHMARK(BM_CollisionFrame)->Arg(200)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);
void BM_CollisionFrameBullet(benchmark::State& state) {
  RunCrowdBullet(state, int(state.range(0)), int(state.range(0)) / 10, 8);
}
BENCHMARK(BM_CollisionFrameBullet)->Arg(200)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same frames gathering by testing every registered collider (the engine's switch for
// comparison); 20,000 bodies take half a minute a frame that way.
void BM_CollisionFrameAllPairs(benchmark::State& state) {
  RunCrowd(state, int(state.range(0)), int(state.range(0)) / 10, 8, false);
}
BENCHMARK(BM_CollisionFrameAllPairs)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// 100 bodies among many statics (4 square units each).
void BM_CollisionAmongStatics(benchmark::State& state) { RunCrowd(state, 100, int(state.range(0)), 4); }
// With 1,000 statics beside 20,000: the frame of a static level should cost what moves in it.
BENCHMARK(BM_CollisionAmongStatics)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
void BM_CollisionAmongStaticsBullet(benchmark::State& state) { RunCrowdBullet(state, 100, int(state.range(0)), 4); }
BENCHMARK(BM_CollisionAmongStaticsBullet)->Arg(20000)->Unit(benchmark::kMillisecond);
void BM_CollisionAmongStaticsAllPairs(benchmark::State& state) { RunCrowd(state, 100, int(state.range(0)), 4, false); }
BENCHMARK(BM_CollisionAmongStaticsAllPairs)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
