// Windows cursor files (.cur): the first image of the file as top-down RGBA pixels with its hot
// spot. Palette images of 1, 4 and 8 bits and true-colour images of 24 and 32 bits are read; the
// AND mask gives transparency where the image has no alpha of its own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

// A cursor file that cannot be read; the message names the file and what is wrong.
KV_EXCEPTION(ECursorFileError, EReadError);

struct TCursorImage {
  int Width = 0, Height = 0;
  int HotSpotX = 0, HotSpotY = 0;
  std::vector<uint8_t> Rgba;  // Width x Height pixels, top row first, 4 bytes each
};

// Decodes the bytes of a cursor file; `fileName` names it in errors.
TCursorImage DecodeCursorFile(std::string_view bytes, const std::string& fileName);
// Reads and decodes the cursor file at `path` (a file-system path).
TCursorImage LoadCursorFile(const std::string& path);

}  // namespace kv
