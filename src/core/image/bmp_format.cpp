// The Windows BMP file format of TBitmap: reading every depth (1, 4, 8, 16, 24, 32 bits), the
// run-length compressions (RLE4, RLE8), bit-field masks, OS/2 core headers and top-down rows;
// writing 24- and 32-bit uncompressed files.
#include <bit>
#include <cstring>

#include "core/persist/byte_reader.h"
#include "core/image/graphics.h"

namespace kv {

namespace {

// Loading parses the header into a TBmpHeader, seeks to the pixel offset, then either decodes
// run-length data to palette indexes or converts stored rows one at a time, and the bitmap adopts
// the resulting top-first pixels. The header checks all run before the pixel buffer is allocated,
// so the decoding steps rely on the depth, size and offset they establish. Format errors are
// thrown by the function below, which is also handed to the byte reader. Saving fills a 54-byte
// header and writes padded rows from the bottom up.
[[noreturn]] void FailBmp(const std::string& message) {
  throw EInvalidGraphic("Bitmap image is not valid: " + message);
}

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5,
                  BI_ALPHABITFIELDS = 6 };
constexpr size_t kFileHeaderSize = 14;

// One colour channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
struct TChannelMask {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  explicit TChannelMask(uint32_t m = 0) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      bits = std::popcount(m);
    }
  }
  // Channels of 8 or more bits keep their top 8. Narrower ones are scaled with rounding so that
  // full intensity stays full: with 5 bits, 31 becomes 255 and 16 becomes (16 * 255 + 15) / 31 =
  // 132.
  uint8_t Extract(uint32_t pixel) const {
    // An absent channel must leave here, because with zero bits the divisor below would be 0.
    if (!mask) return 0;
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    uint32_t top = (1u << bits) - 1;
    return uint8_t((v * 255 + top / 2) / top);
  }
};

struct TBmpHeader {
  // Held in 64 bits so that negating a stored height of -2147483648 cannot overflow.
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = BI_RGB;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<uint8_t> palette;      // blue, green, red per entry
  size_t pixelOffset = 0;
  size_t fileSize = 0;               // bytes this bitmap takes in the stream
};

void CheckDepth(int bpp) {
  switch (bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: FailBmp("unsupported bit depth " + std::to_string(bpp));
  }
}

TBmpHeader ReadHeader(TByteReader& r) {
  TBmpHeader h;
  if (r.U16() != 0x4D42) FailBmp("missing \"BM\" signature");
  uint32_t declaredSize = r.U32();
  r.Skip(4);
  h.pixelOffset = r.U32();
  uint32_t infoSize = r.U32();
  bool core = infoSize == 12;
  if (core) {
    h.width = r.U16();
    h.height = r.U16();
    r.Skip(2);
    h.bpp = r.U16();
    CheckDepth(h.bpp);
  } else if (infoSize >= 40 && infoSize <= 124) {
    h.width = r.I32();
    h.height = r.I32();
    r.Skip(2);
    h.bpp = r.U16();
    CheckDepth(h.bpp);
    h.compression = r.U32();
    r.Skip(12);
    uint32_t colorsUsed = r.U32();
    r.Skip(4);
    // A 64-byte header is the OS/2 2.x form, which has other fields where the masks would be.
    if (infoSize >= 52 && infoSize != 64) {
      for (int i = 0; i < (infoSize >= 56 ? 4 : 3); ++i) h.masks[i] = r.U32();
    }
    // Skips the header fields that were not read, so that what follows starts at the right byte:
    // offset 54 for a 40-byte header, where any bit-field masks come next and then the palette.
    r.Seek(kFileHeaderSize + infoSize);
    if (infoSize == 40 && (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS))
      for (int i = 0; i < (h.compression == BI_ALPHABITFIELDS ? 4 : 3); ++i) h.masks[i] = r.U32();
    // Limits the count to 256 at most before it sizes the read below.
    if (h.bpp <= 8 && colorsUsed > (1u << h.bpp)) FailBmp("too many palette colours");
    if (h.bpp <= 8) {
      // A count of zero stands for a full table, such as 16 entries at 4 bits. Entries take four
      // bytes in the file and the fourth is dropped.
      size_t count = colorsUsed ? colorsUsed : size_t(1) << h.bpp;
      const uint8_t* entries = r.Take(count * 4);
      for (size_t i = 0; i < count; ++i) h.palette.insert(h.palette.end(), entries + i * 4, entries + i * 4 + 3);
    }
  } else {
    FailBmp("unsupported header size " + std::to_string(infoSize));
  }
  if (core) {
    r.Seek(kFileHeaderSize + infoSize);
    if (h.bpp <= 8) {
      size_t count = size_t(1) << h.bpp;
      // Core files may hold fewer entries when the pixels start earlier.
      if (h.pixelOffset > r.Position()) count = std::min(count, (h.pixelOffset - r.Position()) / 3);
      // With 4 bits a pixel and pixels starting at offset 56, (56 - 26) / 3 = 10 entries are read
      // instead of 16, and indexes 10 to 15 later come out black.
      const uint8_t* entries = r.Take(count * 3);
      h.palette.assign(entries, entries + count * 3);
    }
  }
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  switch (h.compression) {
    case BI_RGB: break;
    // DecodeRle yields the bottom row first and LoadFromStream flips its result without consulting
    // topDown, so top-down run-length files are refused.
    case BI_RLE8: if (h.bpp != 8 || h.topDown) FailBmp("invalid RLE8 bitmap"); break;
    case BI_RLE4: if (h.bpp != 4 || h.topDown) FailBmp("invalid RLE4 bitmap"); break;
    case BI_BITFIELDS: case BI_ALPHABITFIELDS:
      if (h.bpp != 16 && h.bpp != 32) FailBmp("bit fields need 16 or 32 bits a pixel");
      break;
    case BI_JPEG: case BI_PNG: FailBmp("embedded JPEG or PNG data is not supported");
    default: FailBmp("unknown compression " + std::to_string(h.compression));
  }
  // Plain 16-bit pixels have five bits a channel; filling in the masks lets ConvertRow handle them
  // exactly like bit fields.
  if (h.compression == BI_RGB && h.bpp == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  }
  CheckPictureSize("Bitmap", h.width, h.height);
  // Has to precede the next check, whose subtraction needs an offset no larger than the data.
  if (h.pixelOffset < r.Position() || h.pixelOffset > r.Size()) FailBmp("pixel data offset out of range");
  CheckPictureToDecode("Bitmap", h.width, h.height, r.Size() - h.pixelOffset);
  // The declared size counts only if it lies between the pixel offset and the end of the data;
  // otherwise the bitmap is taken to reach the end.
  h.fileSize = declaredSize >= h.pixelOffset && declaredSize <= r.Size() ? declaredSize : r.Size();
  return h;
}

// Palette colour of an index; indexes past the palette are black.
inline void PutIndexed(const TBmpHeader& h, unsigned index, uint8_t* out) {
  if (size_t(index) * 3 + 3 <= h.palette.size()) {
    std::memcpy(out, &h.palette[index * 3], 3);
  } else {
    out[0] = out[1] = out[2] = 0;
  }
}

// Converts one stored row of an uncompressed bitmap to 24/32-bit pixels.
void ConvertRow(const TBmpHeader& h, const uint8_t* src, uint8_t* out, int width) {
  switch (h.bpp) {
    case 1: case 4: case 8: {
      int perByte = 8 / h.bpp;
      unsigned valueMask = (1u << h.bpp) - 1;
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; at 1 bit, x = 0 shifts by 7.
        int shift = 8 - h.bpp * (x % perByte + 1);
        PutIndexed(h, (src[x / perByte] >> shift) & valueMask, out + x * 3);
      }
      break;
    }
    case 24:
      std::memcpy(out, src, size_t(width) * 3);
      break;
    case 16: case 32: {
      if (h.bpp == 32 && h.compression == BI_RGB) {
        std::memcpy(out, src, size_t(width) * 4);
        break;
      }
      TChannelMask red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
      int outBytes = h.bpp == 32 ? 4 : 3;
      for (int x = 0; x < width; ++x) {
        uint32_t p = h.bpp == 16 ? uint32_t(src[x * 2] | src[x * 2 + 1] << 8)
                                 : uint32_t(src[x * 4]) | uint32_t(src[x * 4 + 1]) << 8 |
                                       uint32_t(src[x * 4 + 2]) << 16 | uint32_t(src[x * 4 + 3]) << 24;
        uint8_t* o = out + x * outBytes;
        o[0] = blue.Extract(p);
        o[1] = green.Extract(p);
        o[2] = red.Extract(p);
        // Without an alpha mask the pixel becomes opaque; Extract alone would return 0.
        if (outBytes == 4) o[3] = alpha.mask ? alpha.Extract(p) : 255;
      }
      break;
    }
  }
}

// Decodes RLE4/RLE8 data into palette indexes, bottom row first; untouched pixels stay index 0.
std::vector<uint8_t> DecodeRle(const TBmpHeader& h, TByteReader& r) {
  size_t width = size_t(h.width), height = size_t(h.height);
  std::vector<uint8_t> indexes(width * height, 0);
  bool four = h.compression == BI_RLE4;
  size_t x = 0, y = 0;
  // Pixels outside the picture are dropped but x still advances, so an overlong run neither writes
  // out of bounds nor spills into the next row.
  auto put = [&](uint8_t value) {
    if (x < width && y < height) indexes[y * width + x] = value;
    ++x;
  };
  while (y < height) {
    // A nonzero count starts a run. After a zero count the second byte is a command: 0 ends the
    // row, 1 ends the picture, 2 moves the position, and 3 or more announces that many literal
    // pixels.
    uint8_t count = r.U8(), value = r.U8();
    if (count > 0) {
      // RLE4 runs alternate the two halves of the byte, high half first: count 5 with value 0x12
      // writes 1, 2, 1, 2, 1.
      for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      x += r.U8();
      y += r.U8();
    } else {
      // Five RLE4 literals take (5 + 1) / 2 = 3 bytes. Literal blocks are padded to an even
      // length, so one more byte is then skipped.
      size_t bytes = four ? (value + 1u) / 2 : value;
      const uint8_t* literal = r.Take(bytes);
      for (unsigned i = 0; i < value; ++i)
        put(four ? (i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
      if (bytes % 2) r.Skip(1);
    }
  }
  return indexes;
}

}  // namespace

void TBitmap::LoadFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  TByteReader r(bytes.Data(), bytes.Size(), FailBmp);
  TBmpHeader h = ReadHeader(r);
  int width = int(h.width), height = int(h.height);
  TPixelFormat format = h.bpp == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
  size_t outRow = size_t(width) * (format == TPixelFormat::pf32bit ? 4 : 3);
  std::vector<uint8_t> pixels(outRow * size_t(height));
  r.Seek(h.pixelOffset);
  if (pixels.empty()) {
    // A zero width or height: no pixels to decode.
  } else if (h.compression == BI_RLE4 || h.compression == BI_RLE8) {
    std::vector<uint8_t> indexes = DecodeRle(h, r);
    for (int y = 0; y < height; ++y) {
      // Index row 0 is the bottom of the picture and lands in the last output row. Three bytes a
      // pixel is right here because run-length files have 4 or 8 bits, which load as pf24bit.
      uint8_t* out = pixels.data() + size_t(height - 1 - y) * outRow;
      const uint8_t* in = indexes.data() + size_t(y) * width;
      for (int x = 0; x < width; ++x) PutIndexed(h, in[x], out + x * 3);
    }
  } else {
    // Stored rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, giving a stride of 16
    // with 15 bytes in use. The final row is requested without its padding, so a file that ends
    // right after the last pixel still loads.
    size_t stride = (size_t(width) * h.bpp + 31) / 32 * 4;
    size_t lastRow = (size_t(width) * h.bpp + 7) / 8;
    if (height > 0) r.Need(stride * size_t(height - 1) + lastRow);
    for (int i = 0; i < height; ++i) {
      int row = h.topDown ? i : height - 1 - i;
      ConvertRow(h, r.Take(i + 1 < height ? stride : lastRow), pixels.data() + size_t(row) * outRow, width);
    }
  }
  // The declared size may be smaller than what decoding consumed, so the larger of the two is
  // passed on.
  bytes.Finish(std::max(h.fileSize, r.Position()));
  Adopt(width, height, format, std::move(pixels));
}

void TBitmap::SaveToStream(TStream& stream) const {
  int bpp = BytesPerPixel() * 8;
  size_t stride = (RowSize() + 3) / 4 * 4;
  size_t imageSize = stride * size_t(height_);
  uint32_t offset = kFileHeaderSize + 40;
  uint8_t header[kFileHeaderSize + 40] = {};
  // Writes the low byte first whatever the machine's own byte order.
  auto put16 = [&](size_t at, uint32_t v) { header[at] = uint8_t(v), header[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
  put16(0, 0x4D42);
  put32(2, uint32_t(offset + imageSize));
  put32(10, offset);
  put32(14, 40);
  put32(18, uint32_t(width_));
  // A positive height marks the rows as bottom-up, which is why the loop below starts at the last
  // scan line.
  put32(22, uint32_t(height_));
  put16(26, 1);
  put16(28, uint32_t(bpp));
  put32(34, uint32_t(imageSize));
  stream.WriteBuffer(header, sizeof header);
  // Zeroed once; the loop overwrites only the first RowSize() bytes, so the padding is zero in
  // every row written.
  std::vector<uint8_t> row(stride, 0);
  for (int y = height_ - 1; y >= 0; --y) {
    std::memcpy(row.data(), ScanLine(y), RowSize());
    stream.WriteBuffer(row.data(), int64_t(stride));
  }
}

}  // namespace kv
