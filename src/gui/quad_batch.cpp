// TQuadBatch: one interleaved array, one draw call.
#include "gui/quad_batch.h"

#include "core/gl/gl_binding.h"

namespace kv {

void TQuadBatch::Draw() const {
  if (data_.empty()) return;
  GL->glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  GL->glInterleavedArrays(GL_T2F_V3F, 0, data_.data());
  GL->glDrawArrays(GL_QUADS, 0, GLsizei(data_.size() / 5));
  GL->glPopClientAttrib();
}

}  // namespace kv
