// Stereolithography files ("stl"): read in their binary and text forms into one mesh object of
// triangles whose corners carry the facet's normal; written in the binary form.
#pragma once
#include <cstdint>

#include "mesh/vector_file.h"

namespace kv {

// The binary form: an 80-byte header, the facet count, then 50 bytes a facet.
constexpr int64_t kSTLHeaderSize = 84, kSTLFacetSize = 50;

// Reads and writes STL files. A file is binary when its first 80 bytes hold no control character
// but zero, or when it does not begin with "solid" and its size holds the facets it counts; otherwise
// it is text, which must begin with "solid" and holds one or more solids of seven-line facets
// (blank lines are passed over). Each facet's corners keep their order unless the stored normal
// points against their winding (then C, B, A); every corner gets the stored normal, or the corners'
// own where it is zero. A bad or truncated file raises EReadError naming the line or the counts.
class TGLSTLVectorFile : public TVectorFile {
  KV_CLASS(TGLSTLVectorFile)
public:
  using TVectorFile::TVectorFile;
  unsigned SupportedAccess() const override { return dfcRead | dfcWrite; }
  void LoadDataFromStream(TStream& stream) override;
  // The triangles of all the owner's mesh objects, binary, each with the normal of its corners'
  // winding (zero for a triangle without area).
  void SaveDataToStream(TStream& stream) override;
};

}  // namespace kv
