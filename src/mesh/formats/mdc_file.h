// MDC models, a compressed relative of MD3: one morphable mesh object per surface with one morph
// target per frame, rebuilt from a base frame plus an optional compressed delta frame.
#pragma once
#include <cstdint>

#include "mesh/vector_file.h"

namespace kv {

// One frame's vertex of a surface as stored: position in 1/64 units and the two normal bytes.
struct TMDCBaseFrame {
  int16_t X, Y, Z;
  uint8_t NormalA, NormalB;
};

// One frame's compressed offset of a vertex: bytes biased by 128, in steps of 3/64.
struct TMDCCompFrame {
  uint8_t DX, DY, DZ;
};

// Reads MDC files ("mdc"). Every count, offset and frame index is checked against the file before
// use; the file's z axis becomes the mesh's y axis: (x, y, z) is stored as (x, z, -y).
class TGLMDCVectorFile : public TVectorFile {
  KV_CLASS(TGLMDCVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
