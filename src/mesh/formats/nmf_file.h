// Triangle files of a normal-map generator ("nmf"): a flat list of triangles with a position, a
// normal and a texture coordinate per corner, read into one mesh object of triangles and written
// from the triangles of all mesh objects.
#pragma once
#include <cstdint>
#include <vector>

#include "core/math/vector_types.h"
#include "mesh/vector_file.h"

namespace kv {

// One triangle record (96 bytes): corners 1 to 3 in each array.
struct TNMFTriangle {
  TAffineVector3f Positions[3];
  TAffineVector3f Normals[3];
  TTexPoint TexCoords[3];
};

// An NMF file: "NMF " and the file size, then chunks of a tag and a size, of which "TRIS" holds the
// triangle count and the records.
class TFileNMF {
public:
  // Reads the layout. Headers before "TRIS" are passed over 8 bytes at a time. Raises EReadError
  // for a file without the "NMF " tag or the "TRIS" chunk, a negative count, and a count of records
  // the file does not hold.
  void LoadFromStream(TStream& stream);
  // Writes the layout with the size fields 96 x n + 16 and 96 x n + 8.
  void SaveToStream(TStream& stream) const;

  std::vector<TNMFTriangle> Triangles;
};

// Reads and writes NMF files.
class TGLNMFVectorFile : public TVectorFile {
  KV_CLASS(TGLNMFVectorFile)
public:
  using TVectorFile::TVectorFile;
  unsigned SupportedAccess() const override { return dfcRead | dfcWrite; }
  void LoadDataFromStream(TStream& stream) override;
  // The triangles of all the owner's mesh objects in order, each corner with its normal and texture
  // coordinate; a mesh object without normals gives its triangles' face normals, one without
  // texture coordinates gives (0, 0).
  void SaveDataToStream(TStream& stream) override;
};

}  // namespace kv
