// Material pictures decoded by their TexType.
#include "game/material_picture.h"

#include "core/image/jpeg_image.h"
#include "core/image/tga_image.h"
#include "core/persist/byte_view_stream.h"

namespace kv {

namespace {

// A TGA has no signature: its header is taken as one when its colour-map type, image type and
// pixel depth are values the format defines.
bool LooksLikeTga(std::string_view b) {
  // The tests below read up to index 17, the last byte of an 18-byte header, so a shorter blob has
  // to stop here.
  if (b.size() < 18) return false;
  // Read unsigned: where char is signed, a byte of 0xFF would be -1 and pass the colour-map test
  // `<= 1`.
  const auto u = [&](size_t i) { return uint8_t(b[i]); };
  const bool imageType = u(2) == 1 || u(2) == 2 || u(2) == 3 || u(2) == 9 || u(2) == 10 || u(2) == 11;
  const bool depth = u(16) == 8 || u(16) == 15 || u(16) == 16 || u(16) == 24 || u(16) == 32;
  // Width and height take two bytes each, and OR-ing a pair only asks whether the size is nonzero:
  // 256 is stored as 0, 1 and passes.
  return u(1) <= 1 && imageType && depth && (u(12) | u(13)) != 0 && (u(14) | u(15)) != 0;
}

// The data kind TexType names, in PictureDataKind's words.
std::string_view KindOfType(TPictureType type) {
  switch (type) {
    case TPictureType::Jpeg: return "JPEG";
    case TPictureType::Bitmap: return "BMP";
    case TPictureType::Targa: return "TGA";
  }
  return {};
}

}  // namespace

std::unique_ptr<TGraphic> NewPictureGraphic(TPictureType type) {
  switch (type) {
    case TPictureType::Jpeg: return std::make_unique<TJPEGImage>();
    case TPictureType::Bitmap: return std::make_unique<TBitmap>();
    case TPictureType::Targa: return std::make_unique<TTGAImage>();
  }
  return nullptr;
}

std::string_view PictureDataKind(std::string_view b) {
  if (b.starts_with("\x89PNG")) return "PNG";
  if (b.starts_with("\xFF\xD8\xFF")) return "JPEG";
  if (b.starts_with("BM")) return "BMP";
  if (b.starts_with("GIF8")) return "GIF";
  if (b.starts_with("DDS ")) return "DDS";
  // The length is spelled out because these signatures hold a zero byte: built from the bare
  // literal, "MM\0*" would shrink to "MM" and match far more data.
  if (b.starts_with(std::string_view("II*\0", 4)) || b.starts_with(std::string_view("MM\0*", 4))) return "TIFF";
  if (b.starts_with("RIFF") && b.size() >= 12 && b.substr(8, 4) == "WEBP") return "WebP";
  if (LooksLikeTga(b)) return "TGA";
  return {};
}

TMaterialPicture DecodeMaterialPicture(std::string_view bytes, std::string_view texType) {
  TMaterialPicture picture;
  // Comes before the TexType test, so an empty blob has no fault even under an unknown type.
  if (bytes.empty()) return picture;
  const std::string_view kind = PictureDataKind(bytes);
  const std::optional<TPictureType> type = PictureTypeOfText(texType);
  if (!type) {
    picture.FaultColumn = "TexType";
    picture.Fault = "'" + std::string(texType) + "' is no picture type the game reads (.bmp, .jpg, .tga)";
    if (!kind.empty()) picture.Fault += "; the picture is " + std::string(kind) + " data";
    return picture;
  }
  try {
    TByteViewStream stream(bytes);
    std::unique_ptr<TGraphic> graphic = NewPictureGraphic(*type);
    graphic->LoadFromStream(stream);
    // Handed over only once the load has succeeded; when the reader raises, Graphic stays null
    // beside the fault.
    picture.Graphic = std::move(graphic);
  } catch (const Exception& error) {
    picture.FaultColumn = "TexImagem";
    picture.Fault = error.Message();
    // A damaged JPEG under ".jpg" keeps just the reader's message, as do bytes of no recognised
    // kind.
    if (!kind.empty() && kind != KindOfType(*type))
      picture.Fault += " (" + std::string(kind) + " data, TexType says " + std::string(texType) + ")";
  }
  return picture;
}

}  // namespace kv
