// Colour conversions and the system colour table.
#include "core/material/color_conversion.h"

#include <cmath>

namespace kv {

TVector4f ColorVectorFromTColor(uint32_t color, float alpha) {
  uint32_t rgb = ResolveSystemColor(color);
  return {RedOfRGB(rgb) / 255.0f, GreenOfRGB(rgb) / 255.0f, BlueOfRGB(rgb) / 255.0f, alpha};
}

uint32_t TColorFromColorVector(const TVector4f& color) {
  // nearbyint rounds ties to even in the default rounding mode; wrap like a byte cast would.
  auto byte = [](float c) { return uint8_t(int64_t(std::nearbyint(double(c) * 255.0)) & 0xFF); };
  return MakeColorFromRGB(byte(color.x), byte(color.y), byte(color.z));
}

TSystemColorTable BuildSystemColorTable() {
  constexpr uint32_t kSystem = 0x80000000u;
  TSystemColorTable table;
  for (int i = 0; i < kSystemColorCount; ++i) table[size_t(i)] = ColorVectorFromTColor(kSystem | uint32_t(i));
  table[1] = ColorVectorFromTColor(uint32_t(-11));
  table[13] = ColorVectorFromTColor(uint32_t(-13));
  return table;
}

const TSystemColorTable& SystemColorTable() {
  static const TSystemColorTable table = BuildSystemColorTable();
  return table;
}

}  // namespace kv
