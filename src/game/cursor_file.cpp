// The cursor file reader.
#include "game/cursor_file.h"

#include <cstring>

#include "core/persist/utilities.h"

namespace kv {

namespace {

// Little-endian reads inside the file's bytes; every read is checked against the end.
class TCursorBytes {
public:
  TCursorBytes(std::string_view bytes, const std::string& fileName) : bytes_(bytes), fileName_(fileName) {}
  // Reads 1 to 4 bytes; a larger size would shift the first ones out of the result.
  uint32_t Read(size_t at, int size) const {
    // The position is tested first so that the subtraction cannot wrap; adding size to a huge
    // offset taken from the file could.
    if (at > bytes_.size() || size_t(size) > bytes_.size() - at) Fail("the file ends early");
    uint32_t value = 0;
    // Runs from the last byte to the first, so the bytes 28 00 00 00 (hexadecimal) give 40.
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | uint8_t(bytes_[at + size_t(i)]);
    return value;
  }
  uint8_t Byte(size_t at) const { return uint8_t(Read(at, 1)); }
  [[noreturn]] void Fail(const std::string& what) const {
    throw ECursorFileError("Cursor file \"" + fileName_ + "\": " + what);
  }

private:
  std::string_view bytes_;
  // Held by reference: the name must outlive the reader.
  const std::string& fileName_;
};

// Bitmap rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, which round up
// to 32 bytes.
size_t RowBytes(int width, int bits) { return (size_t(width) * size_t(bits) + 31) / 32 * 4; }

}  // namespace

TCursorImage DecodeCursorFile(std::string_view bytes, const std::string& fileName) {
  TCursorBytes in(bytes, fileName);
  // The file starts with a 6-byte header whose second field is 2 for cursors; the first image's
  // directory entry follows at offset 6.
  if (in.Read(0, 2) != 0 || in.Read(2, 2) != 2) in.Fail("not a cursor file");
  if (in.Read(4, 2) == 0) in.Fail("no image");
  TCursorImage cursor;
  cursor.HotSpotX = int(in.Read(6 + 4, 2));
  cursor.HotSpotY = int(in.Read(6 + 6, 2));
  const size_t image = in.Read(6 + 12, 4);
  // 40 is the size of the plain bitmap header, so an image stored as PNG is refused here.
  if (in.Read(image, 4) != 40) in.Fail("the image is not a plain bitmap");
  const int32_t width = int32_t(in.Read(image + 4, 4));
  const int32_t height = int32_t(in.Read(image + 8, 4)) / 2;  // the XOR image, then the AND mask
  const int bits = int(in.Read(image + 14, 2));
  if (in.Read(image + 16, 4) != 0) in.Fail("compressed images are not supported");
  // Checked before the sizes reach size_t arithmetic and the allocation. A negative height, which
  // marks a top-down bitmap, is refused too.
  if (width <= 0 || height <= 0 || width > 256 || height > 256) in.Fail("image size out of range");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    in.Fail(std::to_string(bits) + " bits per pixel are not supported");
  cursor.Width = width;
  cursor.Height = height;

  const size_t palette = image + 40;
  // A count of 0 stands for the full palette, so 8 bits give 256 entries and the pixels start 1024
  // bytes after the palette does. True-colour images have their pixels directly after the header.
  size_t colours = bits <= 8 ? in.Read(image + 32, 4) : 0;
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  const size_t pixels = palette + colours * 4;
  const size_t mask = pixels + RowBytes(width, bits) * size_t(height);
  cursor.Rgba.resize(size_t(width) * size_t(height) * 4);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    const size_t row = pixels + RowBytes(width, bits) * size_t(height - 1 - y);  // rows run bottom-up
    for (int x = 0; x < width; ++x) {
      uint8_t* out = &cursor.Rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      size_t at;  // the pixel's blue, green, red (and alpha) bytes
      if (bits <= 8) {
        const size_t bit = size_t(x) * size_t(bits);
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12, which is
        // byte 1 with a shift of 0, its low half.
        const unsigned index = (in.Byte(row + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // A palette may be shorter than the pixel depth allows; without this test the index would
        // read pixel data as a colour.
        if (index >= colours) in.Fail("a pixel names a colour beyond the palette");
        at = palette + index * 4;
      } else {
        at = row + size_t(x) * size_t(bits / 8);
      }
      out[0] = in.Byte(at + 2);
      out[1] = in.Byte(at + 1);
      out[2] = in.Byte(at);
      out[3] = bits == 32 ? in.Byte(at + 3) : 255;
      // A 32-bit image whose alpha bytes are all 0 counts as having no alpha; otherwise it would
      // be wholly invisible.
      anyAlpha |= bits == 32 && out[3] != 0;
    }
  }
  // Without alpha of its own the image is opaque where the AND mask bit is clear.
  if (!anyAlpha)
    for (int y = 0; y < height; ++y) {
      // The mask has its own row size, 1 bit per pixel padded to 4 bytes, and runs bottom-up like
      // the colours. It is read only here, so an image with alpha loads even if its mask is cut
      // off.
      const size_t row = mask + RowBytes(width, 1) * size_t(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const bool transparent = (in.Byte(row + size_t(x) / 8) >> (7 - x % 8)) & 1;
        cursor.Rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  return cursor;
}

TCursorImage LoadCursorFile(const std::string& path) { return DecodeCursorFile(LoadStringFromFile(path), path); }

}  // namespace kv
