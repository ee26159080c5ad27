// A material row's picture: the bytes of its TexImagem blob decoded as its TexType says, or the
// column at fault and why. The game's material load and kvtables validate both decode through
// here, so a picture the check passes is one the game draws.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "core/image/graphics.h"
#include "game/material_columns.h"

namespace kv {

// An empty graphic of the picture type, to read an image file into.
std::unique_ptr<TGraphic> NewPictureGraphic(TPictureType type);

// What picture bytes are by their first bytes ("PNG", "JPEG", "BMP", "GIF", "TGA", ...); empty
// when they look like none of them.
std::string_view PictureDataKind(std::string_view bytes);

struct TMaterialPicture {
  std::unique_ptr<TGraphic> Graphic;  // the decoded picture; null for no picture or a fault
  const char* FaultColumn = nullptr;  // "TexType" or "TexImagem" when the picture cannot be used
  std::string Fault;                  // why, with what the bytes are when TexType says otherwise
};

// Decodes `bytes` as `texType` says. No bytes: no picture, no fault. Bytes under a TexType that is
// no picture type are a fault of TexType (the picture would never be drawn); bytes the reader of
// the type refuses are a fault of TexImagem, the reader's message followed by what the bytes are
// when that differs ("ColorMapped TGA unsupported (PNG data, TexType says .tga)").
TMaterialPicture DecodeMaterialPicture(std::string_view bytes, std::string_view texType);

}  // namespace kv
