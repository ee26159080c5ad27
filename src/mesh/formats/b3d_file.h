// Blitz 3D chunked model files: the parsed file (textures, brushes, the node tree) and the reader
// that turns brushes into library materials and every node with a mesh into one mesh object.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/math/vector_types.h"
#include "mesh/vector_file.h"
#include "platform/streams.h"

namespace kv {

struct TB3DTexture {
  std::string FileName;
  int32_t Flags = 0, Blend = 0;
  float X = 0, Y = 0, ScaleX = 1, ScaleY = 1, Rotation = 0;
};

// One brush: colour, shininess and the texture ids (-1 for none) of its texture layers.
struct TB3DMaterial {
  std::string Name;
  float Red = 1, Green = 1, Blue = 1, Alpha = 1, Shininess = 0;
  int32_t Blend = 0, Fx = 0;
  std::vector<int32_t> TextureIds;
};

// The vertices of a mesh, left in the parsed bytes: Count records of Stride bytes from Records,
// each a position, a normal when Flags has bit 1, a colour (four floats) when it has bit 2, then
// SetCount x SetSize texture coordinate floats, all little-endian.
struct TB3DVertices {
  int32_t Flags = 0, SetCount = 0, SetSize = 0;
  const uint8_t* Records = nullptr;
  size_t Count = 0, Stride = 0;
};

// A triangle list whose IndexCount little-endian 32-bit vertex numbers stay in the parsed bytes
// from Indices, every one checked to name a vertex.
struct TB3DTriangles {
  int32_t BrushId = -1;
  const uint8_t* Indices = nullptr;
  size_t IndexCount = 0;
};

struct TB3DMesh {
  int32_t BrushId = -1;
  TB3DVertices Vertices;
  std::vector<TB3DTriangles> TriangleLists;
};

struct TB3DNode {
  std::string Name;
  TAffineVector3f Position{0, 0, 0}, Scale{1, 1, 1};
  float RotationW = 1, RotationX = 0, RotationY = 0, RotationZ = 0;
  std::optional<TB3DMesh> Mesh;
  std::vector<std::unique_ptr<TB3DNode>> Children;
  int Depth = 0;
};

// A parsed B3D file. Chunk lengths, counts, brush, texture and vertex ids are checked against the
// file; bad data raises EReadError. Vertices and triangle lists point into the parsed bytes.
class TFileB3D {
public:
  // Parses `size` bytes at `data`, which must outlive every use of the meshes' vertices and
  // triangle lists.
  void Parse(const uint8_t* data, size_t size);

  std::vector<TB3DTexture> Textures;  // position = texture id
  std::vector<TB3DMaterial> Brushes;  // position = brush id
  std::unique_ptr<TB3DNode> Root;     // the first top-level node, null when none
};

// Reads B3D files ("b3d") into mesh objects, file positions (x, y, z) stored as (y, x, z).
class TGLB3DVectorFile : public TVectorFile {
  KV_CLASS(TGLB3DVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
