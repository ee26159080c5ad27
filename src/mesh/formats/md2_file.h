// Quake-II style MD2 models: the parsed file (TFileMD2) and the reader that makes one morphable
// mesh object with a morph target per frame and, for actors, animations named after the frames.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/math/vector_types.h"
#include "mesh/vector_file.h"
#include "platform/streams.h"

namespace kv {

// One frame as stored: scale and translate, then per vertex x, y, z bytes and a normal index.
struct TMD2Frame {
  TAffineVector3f Scale, Translate;
  std::string_view Name;            // up to the first zero byte, trimmed; inside the file's bytes
  const uint8_t* Packed = nullptr;  // VertexTotal x 4 bytes, inside the file's bytes
};

// A parsed MD2 file. Every count is checked against the data before anything is sized from it,
// every index against its count; bad data raises EReadError. Frames are read from Bytes when asked.
class TFileMD2 {
public:
  void LoadFromStream(TStream& stream);
  TMD2Frame Frame(int frame) const;
  // The frame's positions: (x, y, z) x scale + translate.
  void DecodeFrame(int frame, TAffineVector3f* positions) const;
  // TriangleTotal x 3 corners, each file triangle (a, b, c) as c, b, a: the vertex index, and the
  // texture coordinate divided by the skin size as the mesh draws it, (s, -t, 0).
  void DecodeCornerVertices(int32_t* vertexIndices) const;
  void DecodeCornerTexCoords(TAffineVector3f* texCoords) const;

  int FrameTotal = 0;
  int VertexTotal = 0;
  int TriangleTotal = 0;
  const uint8_t* Triangles = nullptr;  // TriangleTotal x 12 bytes, inside the file's bytes
  const uint8_t* TexCoords = nullptr;  // TexCoordTotal x 4 bytes, every triangle's index into them checked
  int TexCoordTotal = 0;
  int SkinWidth = 0, SkinHeight = 0;
  const uint8_t* FrameBytes = nullptr;  // FrameTotal x FrameSize bytes, inside the file's bytes
  int FrameSize = 0;                     // checked to hold the frame's header and vertices
  // Animation names with the first frame that bore each, in order of first appearance (the name is
  // the frame name without one or two trailing digits; names compare ignoring case).
  std::vector<std::pair<std::string, int>> AnimationStarts;
  std::unique_ptr<uint8_t[]> Bytes;  // the file, which the frames point into
  size_t ByteCount = 0;
};

// The animation a frame name belongs to: the name without its trailing frame number of one or two
// digits; a name without trailing digits is kept whole.
std::string_view MD2AnimationName(std::string_view frameName);

// Reads MD2 files ("md2"). Each frame's positions are decoded on first use, its normals when
// they are first read.
class TGLMD2VectorFile : public TVectorFile {
  KV_CLASS(TGLMD2VectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
