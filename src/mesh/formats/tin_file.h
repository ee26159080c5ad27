// Triangular irregular networks ("tin"): text whose lines "t x1 y1 z1 x2 y2 z2 x3 y3 z3" are
// triangles, read into one mesh object of triangles with flat normals.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads TIN files. Only lines beginning with a lower-case "t" and a blank whose rest splits into
// exactly nine fields are triangles; every other line is passed over. Numbers take "." or "," as
// the decimal point and read as 0 when they are no number.
class TGLTINVectorFile : public TVectorFile {
  KV_CLASS(TGLTINVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
