// Colours as pixel tests compare them: red, green and blue from 0 to 255.
#pragma once
#include <array>

namespace kv {

using Rgb3 = std::array<int, 3>;

inline constexpr Rgb3 kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kYellow{255, 255, 0};

}  // namespace kv
