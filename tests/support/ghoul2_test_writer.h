// Writes small Ghoul2 files for tests: GLM meshes (header, surface hierarchy, LODs of surfaces)
// and GLA animations (header, skeleton, frames naming entries of the bone pool).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace kv::test {

struct TGLMTestVertex {
  std::array<float, 3> Normal{0, 0, 1}, Position{};
  uint32_t Packed = 0;  // weight count - 1 in bits 30-31, bone-reference slots in 5-bit steps, high weight bits
  std::array<uint8_t, 4> Weights{};
  std::array<float, 2> TexCoord{};
};

struct TGLMTestSurface {
  std::vector<TGLMTestVertex> Vertices;
  std::vector<std::array<int32_t, 3>> Triangles;
  std::vector<int32_t> BoneRefs;
};

struct TGLMTestEntry {
  std::string Name;
  std::vector<int32_t> Children;  // surface numbers counted from 1
};

// Every LOD holds one surface per hierarchy entry.
inline std::string WriteGLM(const std::vector<TGLMTestEntry>& hierarchy, const std::vector<std::vector<TGLMTestSurface>>& lods,
                            int32_t version = 6) {
  TBytes b;
  b.Name("2LGM", 4);
  b.I32(version);
  b.Name("model", 64);
  b.Name("anim", 64);
  b.I32(0), b.I32(1), b.I32(int32_t(lods.size())), b.I32(0), b.I32(int32_t(hierarchy.size())), b.I32(164), b.I32(0);
  for (size_t i = 0; i < hierarchy.size(); ++i) b.I32(0);
  for (const TGLMTestEntry& h : hierarchy) {
    b.Name(h.Name, 64);
    b.I32(0);
    b.Name("shader", 64);
    b.I32(0), b.I32(-1), b.I32(int32_t(h.Children.size()));
    for (int32_t c : h.Children) b.I32(c);
  }
  for (const auto& lod : lods) {
    const size_t lodStart = b.data.size();
    b.I32(0);  // end, patched below
    for (size_t i = 0; i < lod.size(); ++i) b.I32(0);
    for (const TGLMTestSurface& s : lod) {
      const int32_t n = int32_t(s.Vertices.size()), triangles = int32_t(s.Triangles.size());
      const int32_t trianglesAt = 40, verticesAt = trianglesAt + 12 * triangles, refsAt = verticesAt + 40 * n;
      const int32_t end = refsAt + 4 * int32_t(s.BoneRefs.size());
      b.I32(0), b.I32(0), b.I32(0);
      b.I32(n), b.I32(verticesAt), b.I32(triangles), b.I32(trianglesAt), b.I32(int32_t(s.BoneRefs.size())), b.I32(refsAt);
      b.I32(end);
      for (const auto& t : s.Triangles)
        for (int32_t v : t) b.I32(v);
      for (const TGLMTestVertex& v : s.Vertices) {
        for (float f : v.Normal) b.F32(f);
        for (float f : v.Position) b.F32(f);
        b.Raw(&v.Packed, 4);
        for (uint8_t w : v.Weights) b.U8(w);
      }
      for (const TGLMTestVertex& v : s.Vertices) b.F32(v.TexCoord[0]), b.F32(v.TexCoord[1]);
      for (int32_t r : s.BoneRefs) b.I32(r);
    }
    b.PatchI32(lodStart, int32_t(b.data.size() - lodStart));
  }
  return b.data;
}

struct TGLATestBone {
  std::string Name;
  int32_t Parent = -1;
};

// Pool entries are c0..c6: the rotation's real part and imaginary parts, then the position, each
// biased (32726 for the rotation, position x 64 + 32768).
inline std::string WriteGLA(const std::vector<TGLATestBone>& bones, const std::vector<std::vector<uint32_t>>& frames,
                            const std::vector<std::array<uint16_t, 7>>& pool, int32_t version = 6) {
  TBytes b;
  const int32_t count = int32_t(bones.size());
  const int32_t framesAt = 100 + 4 * count + (64 + 4 + 4 + 96 + 4) * count;
  const int32_t poolAt = framesAt + 3 * count * int32_t(frames.size());
  b.Name("2LGA", 4);
  b.I32(version);
  b.Name("anim", 64);
  b.F32(1);
  b.I32(int32_t(frames.size())), b.I32(framesAt), b.I32(count), b.I32(poolAt), b.I32(100), b.I32(poolAt + 14 * int32_t(pool.size()));
  for (int32_t i = 0; i < count; ++i) b.I32(0);
  for (const TGLATestBone& bone : bones) {
    b.Name(bone.Name, 64);
    b.I32(0), b.I32(bone.Parent);
    b.data.append(96, '\0');
    b.I32(0);
  }
  for (const auto& frame : frames)
    for (uint32_t index : frame) b.U8(uint8_t(index)), b.U8(uint8_t(index >> 8)), b.U8(uint8_t(index >> 16));
  for (const auto& entry : pool)
    for (uint16_t c : entry) b.U16(c);
  return b.data;
}

}  // namespace kv::test
