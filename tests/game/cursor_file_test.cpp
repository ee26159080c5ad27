// Cursor files: palette and true-colour images with their masks, and bad files named in errors.
#include <gtest/gtest.h>

#include "game/cursor_file.h"

namespace kv {
namespace {

std::string Le(uint32_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
  return bytes;
}

// A cursor file of one `width` x `height` image with `bits` per pixel, the given palette (BGRA
// entries), pixel rows (bottom-up, padded) and AND mask rows.
std::string Cursor(int width, int height, int bits, const std::string& palette, const std::string& pixels,
                   const std::string& mask, int hotX = 0, int hotY = 0) {
  std::string header = Le(40, 4) + Le(uint32_t(width), 4) + Le(uint32_t(height * 2), 4) + Le(1, 2) +
                       Le(uint32_t(bits), 2) + Le(0, 4) + Le(0, 4) + Le(0, 4) + Le(0, 4) +
                       Le(uint32_t(palette.size() / 4), 4) + Le(0, 4);
  const std::string image = header + palette + pixels + mask;
  return Le(0, 2) + Le(2, 2) + Le(1, 2) + char(width) + char(height) + Le(0, 2) + Le(uint32_t(hotX), 2) +
         Le(uint32_t(hotY), 2) + Le(uint32_t(image.size()), 4) + Le(22, 4) + image;
}

TEST(CursorFile, PaletteImageTakesItsTransparencyFromTheMask) {
  // 2 x 2, 1 bit: palette black and white; bottom row white/black, top row black/white.
  const std::string palette = std::string("\0\0\0\0", 4) + std::string("\xff\xff\xff\0", 4);
  const std::string pixels = std::string("\x80\0\0\0", 4) + std::string("\x40\0\0\0", 4);
  const std::string mask = std::string("\0\0\0\0", 4) + std::string("\x80\0\0\0", 4);  // top-left transparent
  const TCursorImage cursor = DecodeCursorFile(Cursor(2, 2, 1, palette, pixels, mask, 1, 0), "a.cur");
  ASSERT_EQ(cursor.Width, 2);
  ASSERT_EQ(cursor.Height, 2);
  EXPECT_EQ(cursor.HotSpotX, 1);
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 255, 255, 255, 255,  // top row
                                         255, 255, 255, 255, 0, 0, 0, 255};
  EXPECT_EQ(cursor.Rgba, expected);
}

TEST(CursorFile, TrueColourImageKeepsItsAlpha) {
  const std::string pixels = std::string("\x10\x20\x30\x80", 4) + std::string(4, '\0');
  const TCursorImage cursor = DecodeCursorFile(Cursor(1, 1, 32, "", pixels, std::string(4, '\xff')), "b.cur");
  EXPECT_EQ(cursor.Rgba, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x80}));
}

TEST(CursorFile, BadFilesRaiseAnErrorNamingTheFile) {
  const std::string good = Cursor(1, 1, 24, "", std::string(4, '\0'), std::string(4, '\0'));
  std::string palette = Cursor(1, 1, 8, std::string(4, '\0'), std::string("\x05\0\0\0", 4), std::string(4, '\0'));
  std::string icon = good;
  icon[2] = 1;
  std::string compressed = good;
  compressed[22 + 16] = 1;
  for (const std::string& bytes : {std::string("garbage"), good.substr(0, good.size() - 5), icon, compressed,
                                   palette, Cursor(1, 1, 16, "", std::string(4, '\0'), std::string(4, '\0'))}) {
    try {
      DecodeCursorFile(bytes, "Data/Cursos.cur");
      ADD_FAILURE() << "accepted";
    } catch (const ECursorFileError& error) {
      EXPECT_NE(error.Message().find("\"Data/Cursos.cur\""), std::string::npos) << error.Message();
    }
  }
}

}  // namespace
}  // namespace kv
