// Mesh queries on a 20,000-triangle mesh: connectivity building (edges found through their smaller
// end, and the linear edge search it replaces), silhouettes from the cached connectivity, and sphere
// sweeps through the octree against the same sweep over every triangle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "mesh/base_mesh.h"
#include "mesh/connectivity.h"
#include "mesh/octree.h"

namespace {

using namespace kv;

constexpr int kGrid = 100;  // 100 x 100 quads = 20,000 triangles

// A bumpy height field of kGrid x kGrid quads as one triangle face group.
void BuildTerrain(TGLBaseMesh& mesh) {
  auto* object = new TMeshObject(&mesh.MeshObjects());
  object->SetMode(moFaceGroups);
  for (int y = 0; y <= kGrid; ++y)
    for (int x = 0; x <= kGrid; ++x)
      object->Vertices().AppendXYZ(float(x), float(y), std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f));
  auto* group = new TFGVertexIndexList(&object->FaceGroups());
  auto at = [](int x, int y) { return y * (kGrid + 1) + x; };
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      for (int i : {at(x, y), at(x + 1, y), at(x + 1, y + 1)}) group->AddIndex(i);
      for (int i : {at(x, y), at(x + 1, y + 1), at(x, y + 1)}) group->AddIndex(i);
    }
}

void BM_ConnectivityBuildIndexedEdges(benchmark::State& state) {
  TGLFreeForm mesh;
  BuildTerrain(mesh);
  for (auto _ : state) {
    TGLBaseMeshConnectivity connectivity(mesh);
    benchmark::DoNotOptimize(connectivity.EdgeTotal());
  }
}
BENCHMARK(BM_ConnectivityBuildIndexedEdges)->Unit(benchmark::kMillisecond);

// The edge table built by searching the edges found so far for each new edge, as a connectivity
// without a hash would: quadratic in the number of edges.
void BM_ConnectivityBuildLinearSearch(benchmark::State& state) {
  TGLFreeForm mesh;
  BuildTerrain(mesh);
  const TIntegerList& corners = static_cast<TFGVertexIndexList*>(mesh.MeshObjects()[0]->FaceGroups().FaceGroupAt(0))->VertexIndices();
  for (auto _ : state) {
    std::vector<int> ends, sides;
    auto registerEdge = [&](int a, int b, int face) {
      for (size_t e = 0; e < ends.size(); e += 2)
        if ((ends[e] == a && ends[e + 1] == b) || (ends[e] == b && ends[e + 1] == a)) {
          sides[e + 1] = face;
          return;
        }
      ends.insert(ends.end(), {a, b});
      sides.insert(sides.end(), {face, -1});
    };
    for (int f = 0; f * 3 + 2 < corners.Count(); ++f) {
      const int a = corners[f * 3], b = corners[f * 3 + 1], c = corners[f * 3 + 2];
      registerEdge(a, b, f);
      registerEdge(b, c, f);
      registerEdge(c, a, f);
    }
    benchmark::DoNotOptimize(ends.size());
  }
}
BENCHMARK(BM_ConnectivityBuildLinearSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SilhouetteFromCachedConnectivity(benchmark::State& state) {
  TGLFreeForm mesh;
  BuildTerrain(mesh);
  mesh.Connectivity();
  TGLSilhouetteParameters parameters;
  parameters.SeenFrom = {30, 40, 20};
  parameters.CappingRequired = true;
  for (auto _ : state) benchmark::DoNotOptimize(mesh.BuildSilhouette(parameters));
}
BENCHMARK(BM_SilhouetteFromCachedConnectivity)->Unit(benchmark::kMicrosecond);

struct TSweep {
  TVector4f start, direction;
  float velocity, radius;
};

std::vector<TSweep> RandomSweeps() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> across(0, float(kGrid)), height(-1.5f, 2.5f), unit(-1, 1), step(0.1f, 1);
  std::vector<TSweep> sweeps(1024);
  for (auto& s : sweeps)
    s = {{across(random), across(random), height(random), 1}, {unit(random), unit(random), unit(random), 0},
         step(random), step(random) / 2};
  return sweeps;
}

// Sweeps through a tree of `depth`; depth 0 is one leaf holding every triangle, so every sweep
// tests every triangle.
void SweepThrough(benchmark::State& state, int depth) {
  TGLFreeForm mesh;
  BuildTerrain(mesh);
  TAffineVector3f min, max;
  mesh.MeshExtents(min, max);
  TOctree tree;
  tree.Build(min, max, *mesh.MeshObjects().CollectTriangles(), depth);
  const std::vector<TSweep> sweeps = RandomSweeps();
  size_t i = 0;
  for (auto _ : state) {
    const TSweep& s = sweeps[i++ % sweeps.size()];
    benchmark::DoNotOptimize(tree.SweepSphere(s.start, s.direction, s.velocity, s.radius));
  }
}

void BM_SphereSweepOctreeDepth3(benchmark::State& state) { SweepThrough(state, 3); }
BENCHMARK(BM_SphereSweepOctreeDepth3)->Unit(benchmark::kMicrosecond);

void BM_SphereSweepEveryTriangle(benchmark::State& state) { SweepThrough(state, 0); }
BENCHMARK(BM_SphereSweepEveryTriangle)->Unit(benchmark::kMicrosecond);

void BM_OctreeBuildDepth3(benchmark::State& state) {
  TGLFreeForm mesh;
  BuildTerrain(mesh);
  for (auto _ : state) mesh.PrepareOctree(3);
}
BENCHMARK(BM_OctreeBuildDepth3)->Unit(benchmark::kMillisecond);

}  // namespace
