// Writes small MD3 files for tests: a header, frames, tags and surfaces laid out as real files are.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace kv::test {

// Turns a model described in plain structs into the bytes of an MD3 file. WriteMD3 computes the
// block offsets from the counts first, then appends the blocks in that same order, so a change to
// a record's size or place must be made in both. Only the file's end is filled in afterwards.
struct TMD3TestTag {
  std::string Name;
  std::array<float, 3> Origin{};
  std::array<float, 9> Axis{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The vertex count comes from TexCoords, so 3 vertices over 2 frames need 3 coordinates but 6
// positions and 6 normals.
struct TMD3TestSurface {
  std::string Name;
  int FrameCount = 1;  // the surface header's count; Positions holds FrameCount x vertices
  std::vector<std::array<int16_t, 3>> Positions;
  std::vector<std::array<uint8_t, 2>> Normals;  // one per position
  std::vector<std::array<int32_t, 3>> Triangles;
  std::vector<std::array<float, 2>> TexCoords;  // one per vertex
};

// FrameCount sizes the frame records alone; tags and surfaces carry their own counts, which the
// caller keeps in agreement.
struct TMD3TestModel {
  int FrameCount = 1;
  std::vector<std::vector<TMD3TestTag>> Tags;  // per frame, the same count each
  std::vector<TMD3TestSurface> Surfaces;
};

inline std::string WriteMD3(const TMD3TestModel& model) {
  TBytes b;
  // Taken from the first frame; a frame with another count would shift the surfaces away from
  // their offset.
  const int tagCount = model.Tags.empty() ? 0 : int(model.Tags[0].size());
  b.Name("IDP3", 4);
  b.I32(15);
  b.Name("test", 64);
  b.I32(0);
  b.I32(model.FrameCount);
  b.I32(tagCount);
  b.I32(int(model.Surfaces.size()));
  b.I32(0);
  const int framesOffset = 108, tagsOffset = framesOffset + 56 * model.FrameCount;
  // A tag takes 64 + 12 + 36 = 112 bytes. With 2 frames of 1 tag, tags start at 220 and surfaces
  // at 444.
  const int surfacesOffset = tagsOffset + 112 * tagCount * int(model.Tags.size());
  b.I32(framesOffset);
  b.I32(tagsOffset);
  b.I32(surfacesOffset);
  const size_t endAt = b.data.size();
  b.I32(0);
  b.data.append(size_t(56 * model.FrameCount), '\0');
  for (const auto& frame : model.Tags)
    for (const TMD3TestTag& tag : frame) {
      b.Name(tag.Name, 64);
      for (float f : tag.Origin) b.F32(f);
      for (float f : tag.Axis) b.F32(f);
    }
  for (const TMD3TestSurface& s : model.Surfaces) {
    const size_t start = b.data.size();
    const int vertices = int(s.TexCoords.size());
    const int triangles = int(s.Triangles.size());
    // Offsets count from the surface's own start. One triangle and 3 vertices give 108, 120 and
    // 144, and one frame of positions ends at 168.
    const int trianglesAt = 108, texAt = trianglesAt + 12 * triangles, vertAt = texAt + 8 * vertices;
    const int end = vertAt + 8 * int(s.Positions.size());
    b.Name("IDP3", 4);
    b.Name(s.Name, 64);
    b.I32(0);
    b.I32(s.FrameCount);
    b.I32(0);
    b.I32(vertices);
    b.I32(triangles);
    b.I32(trianglesAt);
    // The shader list is empty, so its offset coincides with that of the triangles.
    b.I32(108);
    b.I32(texAt);
    b.I32(vertAt);
    b.I32(end);
    for (const auto& t : s.Triangles)
      for (int32_t i : t) b.I32(i);
    for (const auto& st : s.TexCoords) b.F32(st[0]), b.F32(st[1]);
    for (size_t i = 0; i < s.Positions.size(); ++i) {
      for (int16_t c : s.Positions[i]) b.I16(c);
      // Normals is indexed by position and must be at least as long as Positions.
      b.U8(s.Normals[i][0]);
      b.U8(s.Normals[i][1]);
    }
    (void)start;
  }
  b.PatchI32(endAt, int32_t(b.data.size()));
  return b.data;
}

}  // namespace kv::test
