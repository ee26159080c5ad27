// Writes small Quake-3 BSP maps for tests.
#pragma once
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace kv::test {

struct TQ3BSPContent {
  struct Plane {
    float nx, ny, nz, d;
  };
  struct Node {
    int32_t plane, front, back;  // children: c >= 0 node c, c < 0 leaf -(c + 1)
  };
  struct Leaf {
    int32_t cluster, firstLeafFace, leafFaceCount;
  };
  struct Vertex {
    float x, y, z, s = 0, t = 0, ls = 0, lt = 0, nx = 0, ny = 0, nz = 1;
  };
  struct Face {
    int32_t shader, type, firstVertex, vertexCount, lightmap = -1;
  };
  std::vector<std::string> shaders;
  std::vector<Plane> planes;
  std::vector<Node> nodes;
  std::vector<Leaf> leaves;
  std::vector<int32_t> leafFaces;
  std::vector<Vertex> vertices;
  std::vector<Face> faces;
  std::vector<std::string> lightmaps;  // 128 x 128 texels of red, green, blue each
  int32_t clusters = 0, rowBytes = 0;
  std::vector<uint8_t> visibility;  // clusters x rowBytes
};

// Header and lump table, then the lumps in order of their numbers (the unused ones empty).
inline std::string WriteQ3BSP(const TQ3BSPContent& c) {
  std::vector<TBytes> lumps(17);
  for (const std::string& name : c.shaders) lumps[1].Name(name, 64).I32(0).I32(0);
  for (const auto& p : c.planes) lumps[2].F32(p.nx).F32(p.ny).F32(p.nz).F32(p.d);
  for (const auto& n : c.nodes) lumps[3].I32(n.plane).I32(n.front).I32(n.back).Zeros(24);
  for (const auto& l : c.leaves) lumps[4].I32(l.cluster).I32(0).Zeros(24).I32(l.firstLeafFace).I32(l.leafFaceCount).Zeros(8);
  for (int32_t f : c.leafFaces) lumps[5].I32(f);
  for (const auto& v : c.vertices)
    lumps[10].F32(v.x).F32(v.y).F32(v.z).F32(v.s).F32(v.t).F32(v.ls).F32(v.lt).F32(v.nx).F32(v.ny).F32(v.nz).Zeros(4);
  for (const auto& f : c.faces)
    lumps[13].I32(f.shader).I32(-1).I32(f.type).I32(f.firstVertex).I32(f.vertexCount).I32(0).I32(0).I32(f.lightmap).Zeros(72);
  for (const std::string& lightmap : c.lightmaps) lumps[14].Text(lightmap);
  if (c.clusters) lumps[16].I32(c.clusters).I32(c.rowBytes).Raw(c.visibility.data(), c.visibility.size());
  TBytes file;
  file.Text("IBSP").I32(46);
  int32_t offset = 8 + 17 * 8;
  for (const TBytes& lump : lumps) {
    file.I32(offset).I32(int32_t(lump.data.size()));
    offset += int32_t(lump.data.size());
  }
  for (const TBytes& lump : lumps) file.Text(lump.data);
  return file.data;
}

// A map split at x = 0: in front leaf 0 (cluster 0) with an 18 x 18 quad right of the split, behind
// leaf 1 (cluster 1) with one left of it, both in the plane z = 0 with the shader "wall". Cluster 0
// sees only cluster 1; cluster 1 sees both.
inline TQ3BSPContent TwoClusterMap() {
  TQ3BSPContent c;
  c.shaders = {"wall"};
  c.planes = {{1, 0, 0, 0}};
  c.nodes = {{0, -1, -2}};
  c.leaves = {{0, 0, 1}, {1, 1, 1}};
  c.leafFaces = {0, 1};
  for (float x0 : {0.f, -9.f}) {
    c.vertices.push_back({x0, -9, 0});
    c.vertices.push_back({x0 + 9, -9, 0});
    c.vertices.push_back({x0 + 9, 9, 0});
    c.vertices.push_back({x0, 9, 0});
  }
  c.faces = {{0, 1, 0, 4}, {0, 1, 4, 4}};
  c.clusters = 2;
  c.rowBytes = 1;
  c.visibility = {0b10, 0b11};
  return c;
}

// TwoClusterMap where leaf 1 lists face 0 too, as maps do for a face crossing a split: the leaves
// list faces 0 | 1, 0.
inline TQ3BSPContent SharedFaceMap() {
  TQ3BSPContent c = TwoClusterMap();
  c.leaves = {{0, 0, 1}, {1, 1, 2}};
  c.leafFaces = {0, 1, 0};
  return c;
}

// The offset of lump `n` as written.
inline int32_t Q3BSPLumpOffset(const std::string& file, int n) {
  int32_t v;
  std::memcpy(&v, file.data() + 8 + 8 * n, 4);
  return v;
}

}  // namespace kv::test
