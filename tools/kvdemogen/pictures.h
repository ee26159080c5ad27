// The demo game's pictures, drawn by code and written with the engine's own picture writers.
#pragma once
#include <string>

namespace kv::demo {

// Writes floor.bmp (a grey-green checkerboard), wall.tga (red bricks), hero.jpg (the hero's
// orange suit), DefaultSkin.bmp (the GUI skin), the sky box's faces sky_front/back/left/right/
// up/down.bmp (blue overhead, paler at the horizon, grey haze below it) and hill.bmp (a height
// map: a round hill, grey 203 at its top, on level ground of grey 128) into `folder`, which must
// exist.
void WriteDemoPictures(const std::string& folder);

}  // namespace kv::demo
