// Quake-3 style MD3 models: the parsed file (TFileMD3), the model reader that makes one morphable
// mesh object per surface with one morph target per frame (TGLMD3VectorFile), and the tag list that
// answers the attachment transforms of a character's parts (TMD3TagList).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector_types.h"
#include "mesh/vector_file.h"
#include "platform/streams.h"

namespace kv {

// One named attachment frame: origin and three axis rows.
struct TMD3Tag {
  std::string Name;  // up to the first zero byte of the 64-byte field
  TAffineVector3f Origin;
  TAffineVector3f Axis[3];
};

// One surface: its triangles, texture coordinates and per-frame vertices.
struct TMD3MeshData {
  std::string Name;
  int FrameCount = 0;  // the surface header's own frame count
  int VertexCount = 0;
  std::vector<int32_t> Triangles;        // three vertex indices per triangle, each checked
  std::vector<TTexPoint> TexCoords;      // one per vertex, (s, t) as stored
  // VertexCount x FrameCount records of 8 bytes (x, y, z as 16-bit integers in 1/64 units, then the
  // packed normal's two angle bytes), frame after frame, in the bytes the file was parsed from
  // (checked to lie within them).
  const uint8_t* VertexRecords = nullptr;
};

// A parsed MD3 file. Every count and offset is checked against the data before anything is sized
// from it; bad data raises EReadError, a wrong identifier or version EAssertionFailed ("Incorrect
// MD3 file ID", "Incorrect MD3 version number").
class TFileMD3 {
public:
  // Parses `size` bytes at `data`, which must outlive the surfaces' vertex records.
  void Parse(const uint8_t* data, size_t size);

  int FrameCount = 0;
  int TagCount = 0;  // tags per frame
  std::vector<TMD3Tag> Tags;  // FrameCount x TagCount, frame after frame
  std::vector<TMD3MeshData> Surfaces;
};

// The normal a packed MD3 normal encodes: angles a, b in steps of 2 pi / 255.
TAffineVector3f DecodeMD3Normal(uint8_t a, uint8_t b);

// The library material a surface of this family names (the surface's name), appended with its
// texture enabled when the mesh has a material library without it.
void EnsureSurfaceMaterial(TGLBaseMesh& mesh, const std::string& name);

// Reads MD3 files ("md3") into morphable mesh objects, one per surface, with a TFGIndexTexCoordList
// face group (winding reversed, t flipped) and a morph target per frame that every surface holds.
class TGLMD3VectorFile : public TVectorFile {
  KV_CLASS(TGLMD3VectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

// The tags of one MD3 file, for placing attached parts. Empty (TagsPerFrame 0) until read.
class TMD3TagList {
public:
  // Nothing for an empty name; a missing file raises EFOpenError "File not found". A bad file
  // raises (naming it) and leaves the list as it was.
  void ReadTagsFromFile(const std::string& fileName);
  void ReadTagsFromStream(TStream& stream);
  int TagsPerFrame() const { return tagsPerFrame_; }
  int TagFrames() const { return tagFrames_; }
  // The transform of the tag named `tagName` (blanks and case ignored) in `frame`: axis rows in
  // rows 0..2, origin in row 3. The identity for an unknown name or a frame outside 0..TagFrames-1.
  TMatrix TagMatrix(const std::string& tagName, int frame) const;

private:
  std::vector<TMD3Tag> tags_;
  int tagsPerFrame_ = 0;
  int tagFrames_ = 0;
};

}  // namespace kv
