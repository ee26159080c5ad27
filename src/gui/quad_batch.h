// Textured quads gathered and drawn as one vertex array: texts and skins emit hundreds of small
// quads a frame, which one draw call sends far cheaper than a call per vertex.
#pragma once
#include <vector>

namespace kv {

class TQuadBatch {
public:
  void Clear() { data_.clear(); }
  bool Empty() const { return data_.empty(); }
  // One corner: texture (s, t) at (x, y, 0); four in drawing order make a quad.
  void AddVertex(float s, float t, float x, float y) { data_.insert(data_.end(), {s, t, x, y, 0.0f}); }
  // Draws the quads with the current GL state; the client array state is saved and restored.
  void Draw() const;

private:
  std::vector<float> data_;
};

}  // namespace kv
