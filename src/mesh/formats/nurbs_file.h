// NURBS surface files ("nurbs"): a small keyword text read into one parametric surface drawn as a
// B-spline through the GLU NURBS tessellator.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads NURBS files. Each line loses what follows its first "#", is trimmed, lower-cased and split
// like a comma text; lines of fewer than two fields are skipped. "uorder", "vorder", "udimension"
// and "vdimension" set the orders and the net's size; "uknot", "vknot", "weight" and
// "controlpoint" open a block of numbers (three per point line) that ends at a line "]"; "ccw"
// "false" turns the net's rows over. A number beyond the range of a float raises EReadError naming
// the line; a field that is no number reads as 0 and other keywords are ignored.
class TGLNurbsVectorFile : public TVectorFile {
  KV_CLASS(TGLNurbsVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
