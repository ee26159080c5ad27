// The demo game's pictures, drawn by code and written with the engine's own picture writers.
#pragma once
#include <string>

namespace kv::demo {

// Writes into `folder`, which must exist: floor.bmp (meadow grass), sand.bmp, reflection.bmp (a
// cloudy sky for the pond to mirror), wall.tga (red bricks), DefaultSkin.bmp (the GUI skin), two sky boxes' faces
// sky_front/back/left/right/up/down.bmp and haze_*.bmp (blue overhead, paler at the horizon, and
// below it the far meadow's colour or the haze's) and hill.bmp (a height map: a round hill, grey
// 203 at its top, on level ground of grey 128). The surfaces tile without a seam.
void WriteDemoPictures(const std::string& folder);
// Writes the hero character's picture, a JPEG 256 pixels square: the orange shirt with dark
// seams and a yellow stripe, blue trousers, the face and hair, boots and hands, one a quarter.
void WriteHeroSkin(const std::string& file);

}  // namespace kv::demo
