// Radiosity scene files ("oct"): one polygon mesh with texture and light-map coordinates per vertex,
// and 128 x 128 light-map images that become materials of the mesh's lightmap library.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vector_types.h"
#include "mesh/vector_file.h"

namespace kv {

// One vertex record.
struct TOCTVertex {
  float TexU, TexV, LightmapU, LightmapV;
  TAffineVector3f Position;
};

// One face record: a fan of VertexCount vertices from FirstVertex.
struct TOCTFace {
  int32_t FirstVertex, VertexCount, LightmapId;
};

// Light maps are 128 x 128 pixels of three bytes, after four unused bytes.
constexpr int kOCTLightmapSize = 128;
constexpr size_t kOCTLightmapRecordSize = 4 + 3 * kOCTLightmapSize * kOCTLightmapSize;

// A parsed OCT file. The header's five counts are checked against the bytes that follow before
// anything is sized from them; a count the file does not hold raises EReadError. Texture and light
// records are passed over, the 12-byte trailer is not required.
class TOCTFile {
public:
  void LoadFromStream(TStream& stream);
  // Light map n's rows as stored, bottom row first: 128 rows of 384 bytes.
  const uint8_t* LightmapPixels(int n) const { return Bytes.data() + LightmapOffset + size_t(n) * kOCTLightmapRecordSize + 4; }

  int32_t VertexCount = 0, FaceCount = 0, TextureCount = 0, LightmapCount = 0, LightCount = 0;
  std::vector<TOCTVertex> Vertices;
  std::vector<TOCTFace> Faces;
  std::vector<uint8_t> Bytes;  // the file, which the light maps are read from
  size_t LightmapOffset = 0;
};

// Reads OCT files into one mesh object of triangle-fan face groups, one per face, with the
// positions, texture coordinates and light-map coordinates of the vertices. With a lightmap library
// on the owner each light map n becomes a library material named n (flipped to a top-first bitmap,
// linear filter, no wrap, RGB), and each face group's LightmapIndex the position of its face's
// light map in the library (left -1 for a light-map id beyond the file's light maps). A face whose
// vertices run beyond the vertex records, or faces with more corners together than there are
// vertices (each face owns its run), raise EReadError.
class TGLOCTVectorFile : public TVectorFile {
  KV_CLASS(TGLOCTVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
