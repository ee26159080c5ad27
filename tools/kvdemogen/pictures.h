// The demo game's pictures, drawn by code and written with the engine's own picture writers.
#pragma once
#include <string>

namespace kv::demo {

// Writes floor.bmp (a grey-green checkerboard), wall.tga (red bricks), hero.jpg (the hero's
// orange suit) and DefaultSkin.bmp (the GUI skin) into `folder`, which must exist.
void WriteDemoPictures(const std::string& folder);

}  // namespace kv::demo
