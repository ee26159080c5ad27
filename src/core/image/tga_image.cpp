// Targa reading and writing.
#include "core/image/tga_image.h"

#include <cstdint>
#include <cstring>

#include "core/persist/byte_reader.h"
#include "platform/text_utils.h"

namespace kv {

// Reads 24-bit and 32-bit Targa pictures, raw or run-length packed, into a top-row-first bitmap,
// and writes them raw with the bottom row first. Loading checks the header and size before it
// allocates pixel buffers, then takes or expands the data, reorders rows where needed and hands
// the buffer to Adopt. FailTga doubles as the byte reader's error handler, so short data also ends
// in ETGAException.
KV_CLASS_IMPL(TTGAImage, TBitmap)

namespace {

[[noreturn]] void FailTga(const std::string& message) {
  // The comparison depends on the reader's exact wording; other messages pass through unchanged.
  throw ETGAException(message == "unexpected end of data" ? "TGA data truncated" : message);
}

constexpr size_t kHeaderSize = 18;

// Expands run-length packets into `out` (exactly out.size() bytes); a run that would pass the end
// of the image is cut there.
void DecodeRle(TByteReader& r, std::vector<uint8_t>& out, size_t pixelSize) {
  uint8_t* dest = out.data();
  uint8_t* const end = dest + out.size();
  while (dest < end) {
    uint8_t head = r.U8();
    // The low seven bits hold the count less one: 0x82 means one stored pixel repeated 3 times,
    // 0x02 means 3 literal pixels.
    size_t count = (head & 0x7F) + 1u;
    size_t bytes = std::min(count * pixelSize, size_t(end - dest));
    if (head & 0x80) {
      const uint8_t* pixel = r.Take(pixelSize);
      for (size_t i = 0; i < bytes; i += pixelSize) std::memcpy(dest + i, pixel, std::min(pixelSize, bytes - i));
    } else {
      // Takes the whole packet even when the copy is cut, so the reader's position ends after it.
      const uint8_t* literal = r.Take(count * pixelSize);
      std::memcpy(dest, literal, bytes);
    }
    dest += bytes;
  }
}

}  // namespace

void TTGAImage::LoadFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  TByteReader r(bytes.Data(), bytes.Size(), FailTga);
  const uint8_t* header = r.Take(kHeaderSize);
  uint8_t idLength = header[0], colorMapType = header[1], imageType = header[2];
  // Sizes are stored low byte first: 0x80, 0x02 reads as 640.
  int width = header[12] | header[13] << 8, height = header[14] | header[15] << 8;
  uint8_t bitsPerPixel = header[16], descriptor = header[17];
  if (colorMapType != 0) FailTga("ColorMapped TGA unsupported");
  TPixelFormat format;
  if (bitsPerPixel == 24) {
    format = TPixelFormat::pf24bit;
  } else if (bitsPerPixel == 32) {
    format = TPixelFormat::pf32bit;
  } else {
    FailTga("Unsupported TGA ImageType");
  }
  bool topDown = descriptor & 0x20;
  r.Skip(idLength);
  // Type 0 carries no picture: the result is an empty bitmap, though the depth and colour map
  // checks above still apply.
  if (imageType == 0) {
    Adopt(0, 0, format, {});
    bytes.Finish(r.Position());
    return;
  }
  if (imageType != 2 && imageType != 10) FailTga(Format("Unsupported TGA ImageType %d", imageType));
  // Data too short for the size is found below, as the data is taken or decoded.
  if (const char* fault = PictureDecodeFault(width, height, SIZE_MAX))
    FailTga(Format("TGA image size %dx%d %s", width, height, fault));
  size_t pixelSize = bitsPerPixel / 8;
  size_t rowSize = size_t(width) * pixelSize;
  size_t imageBytes = rowSize * size_t(height);
  const uint8_t* source;
  std::vector<uint8_t> decoded;
  if (imageType == 2) {
    source = r.Take(imageBytes);
  } else {
    // A packet of 1 + pixelSize bytes gives at most 128 pixels: refuse sizes the data cannot fill.
    if (size_t(width) * size_t(height) > r.Left() / (1 + pixelSize) * 128 + 128) FailTga("TGA data truncated");
    // Reached only once the size is plausible: with 8 bytes left at 24 bits, the check allows 8 /
    // 4 * 128 + 128 = 384 pixels.
    decoded.resize(imageBytes);
    DecodeRle(r, decoded, pixelSize);
    source = decoded.data();
  }
  std::vector<uint8_t> pixels;
  // Expanded rows already in top-down order are moved without a copy; otherwise rows are copied,
  // and in a bottom-up file of height 4 row 0 lands in row 3.
  if (topDown && !decoded.empty()) {
    pixels = std::move(decoded);
  } else if (imageBytes != 0) {
    pixels.resize(imageBytes);
    for (int row = 0; row < height; ++row)
      std::memcpy(pixels.data() + size_t(topDown ? row : height - 1 - row) * rowSize,
                  source + size_t(row) * rowSize, rowSize);
  }
  bytes.Finish(r.Position());
  Adopt(width, height, format, std::move(pixels));
}

void TTGAImage::SaveToStream(TStream& stream) const {
  uint8_t bitsPerPixel;
  switch (PixelFormat()) {
    case TPixelFormat::pf24bit: bitsPerPixel = 24; break;
    case TPixelFormat::pf32bit: bitsPerPixel = 32; break;
    default: throw ETGAException("Unsupported Bitmap format");
  }
  // The header has 16 bits for each dimension, so a larger one would be silently truncated.
  if (Width() > 0xFFFF || Height() > 0xFFFF) throw ETGAException("Bitmap too large for TGA");
  uint8_t header[kHeaderSize] = {};
  // Type 2 is raw true colour. The descriptor byte stays 0, which marks the file bottom-up, so the
  // loop below must start from the last row.
  header[2] = 2;
  header[12] = uint8_t(Width()), header[13] = uint8_t(Width() >> 8);
  header[14] = uint8_t(Height()), header[15] = uint8_t(Height() >> 8);
  header[16] = bitsPerPixel;
  stream.WriteBuffer(header, kHeaderSize);
  for (int row = Height() - 1; row >= 0; --row) stream.WriteBuffer(ScanLine(row), int64_t(RowSize()));
}

std::unique_ptr<TGraphic> TTGAImage::Clone() const {
  auto copy = std::make_unique<TTGAImage>();
  copy->Assign(*this);
  return copy;
}

}  // namespace kv
