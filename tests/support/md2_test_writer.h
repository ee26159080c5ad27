// Writes small MD2 files for tests.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

// A small MD2 file: 3 vertices, 4 texture coordinates, `triangles`, and one frame per name whose
// vertex 0 sits at x = 2 * frame index (scale 2, translate (1, 0, -1)).
inline std::string WriteMD2(const std::vector<std::string>& frameNames,
                     const std::vector<std::array<int16_t, 6>>& triangles = {{0, 1, 2, 0, 1, 3}}) {
  std::string b;
  auto i32 = [&](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  auto i16 = [&](int16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
  auto f32 = [&](float v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  const int vertices = 3, frameSize = 40 + 4 * vertices;
  for (int32_t v : {0x32504449, 8, 64, 32, frameSize, 1, vertices, 4, int(triangles.size()), 0, int(frameNames.size())})
    i32(v);
  for (int k = 0; k < 6; ++k) i32(0);  // offsets: not used
  b.append(64, 's');                    // one skin name
  for (int16_t v : {0, 0, 32, 8, 64, 32, 16, 16}) i16(v);
  for (const auto& t : triangles)
    for (int16_t v : t) i16(v);
  for (size_t f = 0; f < frameNames.size(); ++f) {
    for (float v : {2.f, 1.f, 1.f, 1.f, 0.f, -1.f}) f32(v);
    std::string name = frameNames[f];
    name.resize(16, '\0');
    b += name;
    for (uint8_t v : {uint8_t(f), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(1), uint8_t(0), uint8_t(0), uint8_t(0),
                      uint8_t(0), uint8_t(1), uint8_t(0), uint8_t(0)})
      b += char(v);
  }
  return b;
}

}  // namespace kv::test
