// Conversions between the platform's packed 24-bit colours (system colours included) and the
// engine's four-float colours, and the table of the 25 system colours as four-float colours.
#pragma once
#include <array>
#include <cstdint>

#include "core/image/platform_helpers.h"
#include "core/math/vector_types.h"

namespace kv {

// The bytes of a packed colour: red in bits 0-7, green in 8-15, blue in 16-23.
inline uint8_t RedOfRGB(uint32_t color) { return uint8_t(color); }
inline uint8_t GreenOfRGB(uint32_t color) { return uint8_t(color >> 8); }
inline uint8_t BlueOfRGB(uint32_t color) { return uint8_t(color >> 16); }

// The colour (system colours resolved) as red, green, blue in 0..1 and the given alpha.
TVector4f ColorVectorFromTColor(uint32_t color, float alpha = 1);
// x, y, z times 255, rounded to nearest (ties to even), packed.
uint32_t TColorFromColorVector(const TVector4f& color);

// The system colours in this order (alpha 1): scroll bar, background, active caption, inactive
// caption, menu, window, window frame, menu text, window text, caption text, active border, inactive
// border, application workspace, highlight, highlight text, button face, button shadow, grey text,
// button text, inactive caption text, button highlight, 3D dark shadow, 3D light, info text, info
// background.
constexpr int kSystemColorCount = 25;
using TSystemColorTable = std::array<TVector4f, kSystemColorCount>;
// Fills the table from the system colours. The background and highlight entries are asked for with
// -11 and -13, which name no system colour and resolve to black, as the table always had them.
TSystemColorTable BuildSystemColorTable();
// The table built at start.
const TSystemColorTable& SystemColorTable();

}  // namespace kv
