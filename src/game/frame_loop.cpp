// The tag blend of the MD3 parts.
#include "game/frame_loop.h"

namespace kv {

TMatrix InterpolateMatrix(const TMatrix& a, const TMatrix& b, float t) {
  TMatrix result;
  const float *pa = a.Data(), *pb = b.Data();
  float* out = result.Data();
  for (int i = 0; i < 16; ++i) out[i] = pa[i] + (pb[i] - pa[i]) * t;
  return result;
}

}  // namespace kv
