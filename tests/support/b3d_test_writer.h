// Writes small B3D files for tests, chunk by chunk: each helper answers one chunk (tag, length,
// content) that the caller nests inside the next.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace kv::test {

inline std::string B3DChunk(const std::string& tag, const std::string& content) {
  TBytes b;
  b.Name(tag, 4);
  b.I32(int32_t(content.size()));
  return b.data + content;
}

// The whole file: "BB3D", version 1, the chunks.
inline std::string B3DFile(const std::string& chunks) {
  TBytes version;
  version.I32(1);
  return B3DChunk("BB3D", version.data + chunks);
}

struct TB3DTestTransform {
  std::array<float, 3> Position{0, 0, 0}, Scale{1, 1, 1};
  std::array<float, 4> Rotation{1, 0, 0, 0};  // w, x, y, z
};

inline std::string B3DNode(const std::string& name, const TB3DTestTransform& t, const std::string& subChunks) {
  TBytes b;
  b.Raw(name.c_str(), name.size() + 1);
  for (float f : t.Position) b.F32(f);
  for (float f : t.Scale) b.F32(f);
  for (float f : t.Rotation) b.F32(f);
  return B3DChunk("NODE", b.data + subChunks);
}

inline std::string B3DMesh(int32_t brush, const std::string& subChunks) {
  TBytes b;
  b.I32(brush);
  return B3DChunk("MESH", b.data + subChunks);
}

// `floats` holds every vertex's fields in file order (position, normal, colour, coordinates).
inline std::string B3DVertices(int32_t flags, int32_t sets, int32_t setSize, const std::vector<float>& floats) {
  TBytes b;
  b.I32(flags), b.I32(sets), b.I32(setSize);
  for (float f : floats) b.F32(f);
  return B3DChunk("VRTS", b.data);
}

inline std::string B3DTriangles(int32_t brush, const std::vector<int32_t>& indices) {
  TBytes b;
  b.I32(brush);
  for (int32_t i : indices) b.I32(i);
  return B3DChunk("TRIS", b.data);
}

struct TB3DTestTexture {
  std::string FileName;
  int32_t Flags = 1;
  std::array<float, 4> Placement{0, 0, 1, 1};  // x, y position, x, y scale
};

inline std::string B3DTextures(const std::vector<TB3DTestTexture>& textures) {
  TBytes b;
  for (const TB3DTestTexture& t : textures) {
    b.Raw(t.FileName.c_str(), t.FileName.size() + 1);
    b.I32(t.Flags), b.I32(2);
    for (float f : t.Placement) b.F32(f);
    b.F32(0);
  }
  return B3DChunk("TEXS", b.data);
}

struct TB3DTestBrush {
  std::string Name;
  std::array<float, 4> Color{1, 1, 1, 1};
  float Shininess = 0;
  std::vector<int32_t> TextureIds;  // as many as the chunk's texture count
};

inline std::string B3DBrushes(int32_t textureCount, const std::vector<TB3DTestBrush>& brushes) {
  TBytes b;
  b.I32(textureCount);
  for (const TB3DTestBrush& brush : brushes) {
    b.Raw(brush.Name.c_str(), brush.Name.size() + 1);
    for (float f : brush.Color) b.F32(f);
    b.F32(brush.Shininess);
    b.I32(1), b.I32(0);
    for (int32_t id : brush.TextureIds) b.I32(id);
  }
  return B3DChunk("BRUS", b.data);
}

}  // namespace kv::test
