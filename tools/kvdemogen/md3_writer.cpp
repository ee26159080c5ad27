// MD3 writing: header, frame records with their bounds, tags, then each surface's header, shader,
// triangles, texture coordinates and vertices, laid out as the offsets say.
#include "md3_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace kv::demo {

namespace {

// Turns a model held as float vertices into one byte string. The model is checked first, because
// the writers index its frames and tags without looking again; then header, frame records, tags
// and surfaces are appended in exactly that order. Offsets are worked out from these sizes before
// the data they point to exists, so a field added to or dropped from a record must change its size
// here too, or readers land in the wrong place.
constexpr int32_t kHeaderSize = 108, kFrameSize = 56, kTagSize = 112, kSurfaceHeaderSize = 108, kShaderSize = 68;

class TBytesOut {
public:
  void I32(int32_t v) { Raw(&v, 4); }
  void I16(int16_t v) { Raw(&v, 2); }
  void U8(uint8_t v) { Raw(&v, 1); }
  void F32(float v) { Raw(&v, 4); }
  // `text` in a zero-padded field of `size` bytes (cut to leave the last byte zero).
  void Name(const std::string& text, size_t size) {
    // At most size - 1 characters survive, so a 16-byte field keeps 15 and still ends in a zero;
    // resize pads shorter names.
    std::string field = text.substr(0, size - 1);
    field.resize(size, '\0');
    bytes_ += field;
  }
  void Magic() { bytes_ += "IDP3"; }  // the identifier of files and surfaces, not a zero-ended name
  int32_t Size() const { return int32_t(bytes_.size()); }
  std::string Take() { return std::move(bytes_); }

private:
  void Raw(const void* p, size_t n) { bytes_.append(static_cast<const char*>(p), n); }  // little-endian host
  std::string bytes_;
};

// Surfaces decide the count when there are any; a model of tags alone counts its tag lists.
int FrameCount(const TMD3Model& model) {
  if (!model.Surfaces.empty()) return int(model.Surfaces[0].Frames.size());
  return int(model.Tags.size());
}

void Check(const TMD3Model& model, int frames) {
  if (frames < 1) throw std::invalid_argument(model.Name + ": an MD3 model needs a frame");
  // No tags at all is allowed, as for the hero's head; otherwise each frame needs its own list.
  if (!model.Tags.empty() && int(model.Tags.size()) != frames)
    throw std::invalid_argument(model.Name + ": the tags' frames differ from the surfaces'");
  for (const auto& frameTags : model.Tags)
    if (frameTags.size() != model.Tags[0].size()) throw std::invalid_argument(model.Name + ": tag counts differ");
  for (const TMD3Surface& s : model.Surfaces) {
    if (int(s.Frames.size()) != frames) throw std::invalid_argument(s.Name + ": frame count differs");
    for (const auto& frame : s.Frames)
      if (frame.size() != s.TexCoords.size()) throw std::invalid_argument(s.Name + ": vertex count differs");
  }
}

int16_t Step(float coordinate) {
  // Rounds to the nearest 1/64: 0.17 becomes 10.88, stored as 11. The 16-bit range therefore ends
  // just short of 512 units.
  const long steps = std::lround(coordinate * 64);
  if (steps < INT16_MIN || steps > INT16_MAX) throw std::invalid_argument("an MD3 vertex lies too far out");
  return int16_t(steps);
}

// Frame records: the bounds of every surface's vertices in that frame, their centre's distance.
void WriteFrames(TBytesOut& out, const TMD3Model& model, int frames) {
  for (int f = 0; f < frames; ++f) {
    constexpr float kFar = std::numeric_limits<float>::max();
    // Starting inside out lets the first vertex replace both bounds.
    std::array<float, 3> low{kFar, kFar, kFar}, high{-kFar, -kFar, -kFar};
    for (const TMD3Surface& s : model.Surfaces)
      for (const TMD3Vertex& v : s.Frames[size_t(f)])
        for (int k = 0; k < 3; ++k) {
          low[k] = std::min(low[k], v.Position[k]);
          high[k] = std::max(high[k], v.Position[k]);
        }
    if (low[0] > high[0]) low = high = {0, 0, 0};  // no vertices
    float radius = 0;
    // Sums the larger squared bound per axis, giving the box corner farthest from the origin: x
    // from -3 to 2 adds 9.
    for (int k = 0; k < 3; ++k) radius += std::max(low[k] * low[k], high[k] * high[k]);
    for (float v : low) out.F32(v);
    for (float v : high) out.F32(v);
    for (int k = 0; k < 3; ++k) out.F32(0);  // local origin
    out.F32(std::sqrt(radius));
    out.Name("frame" + std::to_string(f), 16);
  }
}

void WriteSurface(TBytesOut& out, const TMD3Surface& s) {
  const auto vertices = int32_t(s.TexCoords.size()), triangles = int32_t(s.Triangles.size());
  // Offsets count from the surface's own start. With 4 vertices, 2 triangles and 1 frame:
  // triangles at 176, texture coordinates at 200, vertices at 232, end at 264.
  const int32_t trianglesAt = kSurfaceHeaderSize + kShaderSize, texAt = trianglesAt + 12 * triangles;
  const int32_t verticesAt = texAt + 8 * vertices;
  const int32_t end = verticesAt + 8 * vertices * int32_t(s.Frames.size());
  out.Magic();
  out.Name(s.Name, 64);
  out.I32(0);  // flags
  out.I32(int32_t(s.Frames.size()));
  out.I32(1);  // shaders
  out.I32(vertices);
  out.I32(triangles);
  for (int32_t offset : {trianglesAt, kSurfaceHeaderSize, texAt, verticesAt, end}) out.I32(offset);
  out.Name(s.Shader, 64);
  out.I32(0);
  for (const auto& t : s.Triangles)
    for (int i : t) {
      // Check does not look at triangle indices, so they are tested here, while writing.
      if (i < 0 || i >= vertices) throw std::invalid_argument(s.Name + ": a triangle names no vertex");
      out.I32(i);
    }
  for (const auto& st : s.TexCoords) out.F32(st[0]), out.F32(st[1]);
  for (const auto& frame : s.Frames)
    for (const TMD3Vertex& v : frame) {
      for (float c : v.Position) out.I16(Step(c));
      const auto packed = PackMD3Normal(v.Normal);
      out.U8(packed[0]);
      out.U8(packed[1]);
    }
}

}  // namespace

std::array<unsigned char, 2> PackMD3Normal(const std::array<float, 3>& n) {
  // Readers decode (cos b sin a, sin b sin a, cos a) with angles in steps of 2 pi / 255.
  constexpr float kStep = 2 * std::numbers::pi_v<float> / 255;
  // Rounding can push a unit normal's z slightly past 1, where acos would give NaN; hence the
  // clamp.
  const float a = std::acos(std::clamp(n[2], -1.0f, 1.0f)), b = std::atan2(n[1], n[0]);
  auto steps = [&](float angle) {
    // Negative angles gain a full turn first, and step 255, a whole turn, wraps to 0. The normal
    // (0, -1, 0) gives 63.75 and 191.25 steps, so bytes 64 and 191.
    const long s = std::lround((angle < 0 ? angle + 2 * std::numbers::pi_v<float> : angle) / kStep);
    return static_cast<unsigned char>(s % 255);
  };
  return {steps(a), steps(b)};
}

std::string MD3FileBytes(const TMD3Model& model) {
  const int frames = FrameCount(model);
  Check(model, frames);
  const auto tagsPerFrame = int32_t(model.Tags.empty() ? 0 : model.Tags[0].size());
  const int32_t framesAt = kHeaderSize, tagsAt = framesAt + kFrameSize * frames;
  const int32_t surfacesAt = tagsAt + kTagSize * tagsPerFrame * int32_t(model.Tags.size());
  TBytesOut out;
  out.Magic();
  out.I32(15);
  out.Name(model.Name, 64);
  out.I32(0);  // flags
  out.I32(frames);
  out.I32(tagsPerFrame);
  out.I32(int32_t(model.Surfaces.size()));
  out.I32(0);  // skins
  out.I32(framesAt);
  out.I32(tagsAt);
  out.I32(surfacesAt);
  // Remembers where the end field sits, since the total length is known only after the last
  // surface.
  const int32_t endAt = out.Size();
  out.I32(0);  // the end, patched below
  WriteFrames(out, model, frames);
  for (const auto& frameTags : model.Tags)
    for (const TMD3TagPlacement& tag : frameTags) {
      out.Name(tag.Name, 64);
      for (float v : tag.Origin) out.F32(v);
      for (const auto& row : tag.Axis)
        for (float v : row) out.F32(v);
    }
  for (const TMD3Surface& s : model.Surfaces) WriteSurface(out, s);
  std::string bytes = out.Take();
  const auto end = int32_t(bytes.size());
  std::memcpy(bytes.data() + endAt, &end, 4);
  return bytes;
}

}  // namespace kv::demo
