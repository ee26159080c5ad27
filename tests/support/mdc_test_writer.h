// Writes small MDC files for tests: the header, frame records and surfaces laid out as real files
// are (each surface's blocks follow its header in the order triangles, texture coordinates, the two
// frame tables, base vertices, compressed vertices).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace kv::test {

struct TMDCTestVertex {
  std::array<int16_t, 3> Position{};  // 1/64 units
  std::array<uint8_t, 2> Normal{};
};

struct TMDCTestSurface {
  std::string Name;
  int VertexCount = 0;
  std::vector<std::array<int32_t, 3>> Triangles;
  std::vector<std::array<float, 2>> TexCoords;               // one per vertex
  std::vector<std::vector<TMDCTestVertex>> BaseFrames;        // VertexCount each
  std::vector<std::vector<std::array<uint8_t, 3>>> CompFrames;  // VertexCount each
  std::vector<uint16_t> BaseOfFrame, CompOfFrame;            // one per file frame; 65535: no compressed frame
};

struct TMDCTestModel {
  std::vector<std::array<float, 3>> Origins;  // one per frame
  std::vector<TMDCTestSurface> Surfaces;
};

// Where the fields of the first surface header lie, for tests that break them.
constexpr size_t kMDCHeaderSize = 112, kMDCFrameSize = 56;
inline size_t MDCFirstSurface(const TMDCTestModel& m) { return kMDCHeaderSize + kMDCFrameSize * m.Origins.size(); }

inline std::string WriteMDC(const TMDCTestModel& m) {
  TBytes b;
  b.Name("IDPC", 4);
  b.I32(2);
  b.Name("test", 64);
  b.I32(0);
  b.I32(int(m.Origins.size()));
  b.I32(0);
  b.I32(int(m.Surfaces.size()));
  b.I32(0);
  b.I32(int(kMDCHeaderSize));                // frames
  b.I32(0);                                  // tag names
  b.I32(0);                                  // tags
  b.I32(int(MDCFirstSurface(m)));            // surfaces
  b.I32(0);                                  // end
  for (const auto& origin : m.Origins) {
    for (int k = 0; k < 6; ++k) b.F32(0);
    for (float f : origin) b.F32(f);
    b.F32(0);
    b.Name("frame", 16);
  }
  for (const TMDCTestSurface& s : m.Surfaces) {
    const int n = s.VertexCount;
    const int trianglesAt = 124, texAt = trianglesAt + 12 * int(s.Triangles.size()), baseTableAt = texAt + 8 * n;
    const int compTableAt = baseTableAt + 2 * int(s.BaseOfFrame.size()), baseAt = compTableAt + 2 * int(s.CompOfFrame.size());
    const int compAt = baseAt + 8 * n * int(s.BaseFrames.size()), endAt = compAt + 4 * n * int(s.CompFrames.size());
    b.Name("IDPS", 4);
    b.Name(s.Name, 64);
    b.I32(0);
    b.I32(int(s.CompFrames.size()));
    b.I32(int(s.BaseFrames.size()));
    b.I32(0);
    b.I32(n);
    b.I32(int(s.Triangles.size()));
    for (int offset : {trianglesAt, 0, texAt, baseAt, compAt, baseTableAt, compTableAt, endAt}) b.I32(offset);
    for (const auto& t : s.Triangles)
      for (int32_t v : t) b.I32(v);
    for (const auto& st : s.TexCoords) b.F32(st[0]), b.F32(st[1]);
    for (uint16_t v : s.BaseOfFrame) b.U16(v);
    for (uint16_t v : s.CompOfFrame) b.U16(v);
    for (const auto& frame : s.BaseFrames)
      for (const TMDCTestVertex& v : frame) {
        for (int16_t c : v.Position) b.I16(c);
        b.U8(v.Normal[0]), b.U8(v.Normal[1]);
      }
    for (const auto& frame : s.CompFrames)
      for (const auto& d : frame) b.U8(d[0]), b.U8(d[1]), b.U8(d[2]), b.U8(0);
  }
  return b.data;
}

}  // namespace kv::test
