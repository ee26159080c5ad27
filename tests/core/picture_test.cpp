// Picture readers and writers: BMP of every depth, JPEG, Targa, the picture holder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "core/image/graphics.h"
#include "core/image/jpeg_image.h"
#include "core/image/tga_image.h"
#include "picture_fixtures.h"

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;

// Top-down pixel bytes (blue, green, red[, alpha]) of a decoded bitmap.
Bytes PixelsOf(const TBitmap& bitmap) { return bitmap.Pixels(); }

// Reads the bytes through a memory stream into a default-constructed graphic and returns it by
// value. Whatever LoadFromStream raises passes straight to the caller, and the rejection tests
// rely on that.
template <class G>
G Decode(const std::string& file) {
  G graphic;
  TMemoryStream stream(file);
  graphic.LoadFromStream(stream);
  return graphic;
}

// The 3x2 test picture: top row red, green, blue; bottom row white, black, grey.
const Bytes kPicture24 = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128};
// Entries follow the pixels of kPicture24 in reading order, so indexes 0 to 5 written row by row
// reproduce that picture exactly.
const std::string kPalette = Palette({{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}});

// One file with the pixels and format it must decode to. Only the 32-bit case expects pf32bit; the
// shallower depths must all come out as pf24bit.
struct BmpCase {
  const char* name;
  std::string file;
  Bytes expected;
  TPixelFormat format;
};

TEST(BmpReader, DecodesEveryDepthAndRowOrder) {
  // 24-bit rows are 9 bytes padded to 12; file rows run bottom-up unless the height is negative.
  std::string rows24 = Row({255, 255, 255, 0, 0, 0, 128, 128, 128}, 12) + Row({0, 0, 255, 0, 255, 0, 255, 0, 0}, 12);
  std::string rowsTopDown = Row({0, 0, 255, 0, 255, 0, 255, 0, 0}, 12) + Row({255, 255, 255, 0, 0, 0, 128, 128, 128}, 12);
  // Three 4-byte pixels fill 12 bytes, so these rows need no padding. The fourth bytes 1 to 6 all
  // differ, which exposes both a lost alpha and swapped rows.
  std::string rows32 = Row({255, 255, 255, 1, 0, 0, 0, 2, 128, 128, 128, 3}, 12) +
                       Row({0, 0, 255, 4, 0, 255, 0, 5, 255, 0, 0, 6}, 12);
  Bytes expected32 = {0, 0, 255, 4, 0, 255, 0, 5, 255, 0, 0, 6, 255, 255, 255, 1, 0, 0, 0, 2, 128, 128, 128, 3};
  // 555: red 0x7C00, green 0x03E0, blue 0x001F, white 0x7FFF, grey 0x4210 (16 of 31 -> 132).
  std::string rows555 = Row({0xFF, 0x7F, 0, 0, 0x10, 0x42}, 8) + Row({0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, 8);
  // 565 bit fields: red 0xF800, green 0x07E0, blue 0x001F.
  std::string rows565 = Row({0xFF, 0xFF, 0, 0, 0x10, 0x84}, 8) + Row({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}, 8);
  // Bytes 15 to 17 are the blue, green and red of the sixth pixel, the grey one. 128 has no exact
  // 5- or 6-bit form: 0x8410 holds 16, 32 and 16, and 16 * 255 / 31 rounds to 132 while 32 * 255 /
  // 63 rounds to 130.
  Bytes grey565 = kPicture24;
  grey565[15] = grey565[17] = 132, grey565[16] = 130;  // 16/31 and 32/63
  Bytes grey555 = kPicture24;
  grey555[15] = grey555[16] = grey555[17] = 132;
  std::string masks565 = U32(0xF800) + U32(0x07E0) + U32(0x001F);
  // Indexed: palette as kPicture24's colours, indexes 0 1 2 over 3 4 5.
  std::string rows8 = Row({3, 4, 5}, 4) + Row({0, 1, 2}, 4);
  // Two pixels share a byte with the left one in the high half, so 0x34 0x50 gives 3, 4, 5 and an
  // unused zero. The two bytes are then padded to the 4-byte row.
  std::string rows4 = Row({0x34, 0x50}, 4) + Row({0x01, 0x20}, 4);
  std::string rows1 = Row({0x40}, 4) + Row({0xA0}, 4);  // bottom 0 1 0, top 1 0 1
  Bytes expected1 = {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0};
  // Bottom row first: 0 3 announces three literal indexes 3 4 5, followed by a zero that pads them
  // to an even length. 0 0 ends the line, three runs of length one give 0 1 2, and 0 1 ends the
  // bitmap.
  std::string rle8 = Raw({0, 3, 3, 4, 5, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1});
  // The same picture with two indexes per byte. The three literals take two bytes, already even,
  // so no pad follows; the run 2 0x01 alternates the two halves into 0 1, and 1 0x20 gives the 2.
  std::string rle4 = Raw({0, 3, 0x34, 0x50, 0, 0, 2, 0x01, 1, 0x20, 0, 1});
  // RLE8 with a delta that skips the first bottom pixel (left at index 0) and an end-of-bitmap
  // before the top row is written (top row stays index 0).
  std::string rle8Delta = Raw({0, 2, 1, 0, 1, 4, 1, 5, 0, 1});
  // Index 0 is red in kPalette, so the whole top row and the skipped bottom pixel are red. The
  // delta 0 2 1 0 moves one pixel right and no rows, after which the runs write 4 (black) and 5
  // (grey).
  Bytes expectedDelta = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 128, 128, 128};

  // The palette cases state six used colours, except the 1-bit one: it leaves the count at 0,
  // which in a BMP means the full two entries for that depth. The core header has no compression
  // or colour count fields, so Bmp drops those arguments.
  const BmpCase cases[] = {
      {"24-bit", Bmp(40, 3, 2, 24, 0, "", rows24), kPicture24, TPixelFormat::pf24bit},
      {"24-bit top-down", Bmp(40, 3, -2, 24, 0, "", rowsTopDown), kPicture24, TPixelFormat::pf24bit},
      {"24-bit core header", Bmp(12, 3, 2, 24, 0, "", rows24), kPicture24, TPixelFormat::pf24bit},
      {"24-bit V5 header", Bmp(124, 3, 2, 24, 0, "", rows24), kPicture24, TPixelFormat::pf24bit},
      {"32-bit keeps alpha", Bmp(40, 3, 2, 32, 0, "", rows32), expected32, TPixelFormat::pf32bit},
      {"16-bit 555", Bmp(40, 3, 2, 16, 0, "", rows555), grey555, TPixelFormat::pf24bit},
      {"16-bit 565 fields", Bmp(40, 3, 2, 16, 3, masks565, rows565), grey565, TPixelFormat::pf24bit},
      {"8-bit", Bmp(40, 3, 2, 8, 0, kPalette, rows8, 6), kPicture24, TPixelFormat::pf24bit},
      {"4-bit", Bmp(40, 3, 2, 4, 0, kPalette, rows4, 6), kPicture24, TPixelFormat::pf24bit},
      {"1-bit", Bmp(40, 3, 2, 1, 0, Palette({{0, 0, 0}, {255, 255, 255}}), rows1), expected1, TPixelFormat::pf24bit},
      {"RLE8", Bmp(40, 3, 2, 8, 1, kPalette, rle8, 6), kPicture24, TPixelFormat::pf24bit},
      {"RLE4", Bmp(40, 3, 2, 4, 2, kPalette, rle4, 6), kPicture24, TPixelFormat::pf24bit},
      {"RLE8 delta and early end", Bmp(40, 3, 2, 8, 1, kPalette, rle8Delta, 6), expectedDelta, TPixelFormat::pf24bit},
  };
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap = Decode<TBitmap>(c.file);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.PixelFormat(), c.format);
    // The vectors are compared whole, so the decoded pixels must be top-down and free of the
    // file's row padding: 18 bytes for a 3x2 picture of 24 bits, not 24.
    EXPECT_EQ(PixelsOf(bitmap), c.expected);
  }
}

TEST(BmpReader, V4HeaderWithAlphaMask) {
  // ARGB in memory order B, G, R, A through explicit masks in a 108-byte header.
  std::string masks = U32(0x00FF0000) + U32(0x0000FF00) + U32(0x000000FF) + U32(0xFF000000);
  // The masks sit inside the header, so nothing stands between it and the pixels, which start at
  // 14 + 108 = 122. The pixel reads as 0x281E140A, from which the blue mask takes 0x0A = 10 and
  // the alpha mask 0x28 = 40.
  std::string file = Bmp(108, 1, 1, 32, 3, "", Raw({10, 20, 30, 40}), 0, masks);
  TBitmap bitmap = Decode<TBitmap>(file);
  EXPECT_EQ(PixelsOf(bitmap), (Bytes{10, 20, 30, 40}));
}

// Two bitmaps are written back to back, so the second loads only if the first reader stops exactly
// at the end of its own data. The 5-pixel rows hold 15 bytes and need one of padding, which must
// be consumed too.
TEST(BmpReader, RoundTripLeavesTheStreamAfterEachBitmap) {
  TBitmap a(5, 3, TPixelFormat::pf24bit), b(2, 2, TPixelFormat::pf32bit);
  // The cast wraps the larger products: the last of the 45 bytes is 44 * 7 = 308, stored as 52.
  for (size_t i = 0; i < a.Pixels().size(); ++i) a.Pixels()[i] = uint8_t(i * 7);
  for (size_t i = 0; i < b.Pixels().size(); ++i) b.Pixels()[i] = uint8_t(200 - i);
  TMemoryStream stream;
  a.SaveToStream(stream);
  b.SaveToStream(stream);
  // Saving leaves the position at the end, so without this rewind the first load would find no
  // data.
  stream.SetPosition(0);
  TBitmap a2, b2;
  a2.LoadFromStream(stream);
  b2.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(a2.Pixels(), a.Pixels());
  EXPECT_EQ(b2.Pixels(), b.Pixels());
  EXPECT_EQ(b2.PixelFormat(), TPixelFormat::pf32bit);
}

// On Linux /dev/full can be opened but refuses every write for lack of space. The test therefore
// covers a failed write rather than a failed open.
TEST(BmpReader, SaveToAFullDiskRaisesNamingTheFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TBitmap bitmap(4, 4, TPixelFormat::pf24bit);
  try {
    bitmap.SaveToFile("/dev/full");
    FAIL() << "the failed write was reported as success";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("/dev/full"), std::string::npos) << e.Message();
  }
}

TEST(BmpReader, RejectsBrokenFiles) {
  // Two rows of 9 bytes, each padded to 12, make the 24 pixel bytes. The first three cases derive
  // from this valid file, so each has a single defect.
  std::string good = Bmp(40, 3, 2, 24, 0, "", std::string(24, '\0'));
  // The message is a fragment searched for in the error text, which ties each file to its own
  // reason for refusal and not to just any failure.
  struct Broken {
    const char* name;
    std::string file;
    const char* message;
  } cases[] = {
      {"signature", "XM" + good.substr(2), "missing \"BM\" signature"},
      {"truncated pixels", good.substr(0, good.size() - 4), "unexpected end of data"},
      {"truncated header", good.substr(0, 20), "unexpected end of data"},
      {"bit depth", Bmp(40, 3, 2, 7, 0, "", std::string(24, '\0')), "unsupported bit depth 7"},
      {"huge", Bmp(40, 100000, 100000, 24, 0, "", ""), "too large"},
      {"RLE without end", Bmp(40, 3, 2, 8, 1, kPalette, Raw({2, 1}), 6), "unexpected end of data"},
      {"PNG inside", Bmp(40, 3, 2, 24, 5, "", ""), "embedded JPEG or PNG"},
      {"palette too big", Bmp(40, 3, 2, 1, 0, kPalette, "", 6), "too many palette colours"},
  };
  // The 100000x100000 case asks for 10,000,000,000 pixels, more than 32 bits can count, so a size
  // check done in 32-bit arithmetic could be fooled. The last case gives six colours to a 1-bit
  // picture, which can index only two.
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Decode<TBitmap>(c.file);
      // ADD_FAILURE records the problem and lets the loop go on to the other files. An exception
      // of another type is not caught here and fails the test.
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
}

// ---- JPEG

TEST(JpegReader, DecodesColourAndGreyTopRowFirst) {
  // 16x16, top half red, bottom half blue (RGB input).
  Bytes rgb;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) rgb.insert(rgb.end(), {uint8_t(y < 8 ? 255 : 0), 0, uint8_t(y < 8 ? 0 : 255)});
  TJPEGImage image = Decode<TJPEGImage>(EncodeJpeg(16, 16, 3, rgb));
  ASSERT_EQ(image.Width(), 16);
  ASSERT_EQ(image.Height(), 16);
  // Rows 2 and 13 lie well away from the edge at row 8, where the subsampled colour can blend red
  // and blue. The tolerances allow for lossy coding.
  const uint8_t* top = image.Bitmap().ScanLine(2);
  const uint8_t* bottom = image.Bitmap().ScanLine(13);
  EXPECT_NEAR(top[2], 255, 4);  // red, stored blue-green-red
  EXPECT_NEAR(top[0], 0, 4);
  EXPECT_NEAR(bottom[0], 255, 4);
  EXPECT_NEAR(bottom[2], 0, 4);

  Bytes grey(8 * 8);
  // The first 32 values are rows 0 to 3, the others rows 4 to 7. Each row is one uniform shade, so
  // the byte index read below does not matter.
  for (int i = 0; i < 64; ++i) grey[i] = i < 32 ? 200 : 40;
  TJPEGImage greyImage = Decode<TJPEGImage>(EncodeJpeg(8, 8, 1, grey));
  EXPECT_NEAR(greyImage.Bitmap().ScanLine(0)[1], 200, 3);
  EXPECT_NEAR(greyImage.Bitmap().ScanLine(7)[1], 40, 3);
}

TEST(JpegReader, BrokenAndTruncatedFilesRaise) {
  Bytes grey(64 * 64, 90);
  std::string file = EncodeJpeg(64, 64, 1, grey);
  // libjpeg by default only warns when the data ends early and fills in the rest of the picture.
  // The half file checks that the reader turns this into an error.
  for (std::string broken : {std::string("not a jpeg"), file.substr(0, file.size() / 2)}) {
    EXPECT_THROW(Decode<TJPEGImage>(broken), EInvalidGraphic);
  }
}

TEST(JpegWriter, CompressesA32BitBitmapThatReadsBackAsItsColoursTopRowFirst) {
  // Top half orange, bottom half teal, with alpha that the encoder must drop.
  TBitmap source(16, 16, TPixelFormat::pf32bit);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Pixels are four bytes in the order blue, green, red, alpha. The constant alpha of 7 would
      // shift the colours if it were passed to the encoder as a colour byte.
      uint8_t* p = source.ScanLine(y) + x * 4;
      const bool top = y < 8;
      p[0] = top ? 0 : 128, p[1] = top ? 140 : 128, p[2] = top ? 255 : 0, p[3] = 7;
    }
  TJPEGImage written;
  written.Compress(source, 95);
  TMemoryStream saved;
  written.SaveToStream(saved);
  // The saved bytes go into a new object, so the check covers what was written out and not
  // anything the writer still holds.
  TJPEGImage read = Decode<TJPEGImage>(std::string(saved.Memory(), size_t(saved.Size())));
  ASSERT_EQ(read.Width(), 16);
  ASSERT_EQ(read.Height(), 16);
  const uint8_t* top = read.Bitmap().ScanLine(2);
  const uint8_t* bottom = read.Bitmap().ScanLine(13);
  const int expected[2][3] = {{0, 140, 255}, {128, 128, 0}};  // blue, green, red
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(top[c], expected[0][c], 6);
    EXPECT_NEAR(bottom[c], expected[1][c], 6);
  }

  // An empty source and a quality of 0 must both raise. libjpeg itself would quietly lift a
  // quality of 0 to 1, so the refusal has to come before it.
  EXPECT_THROW(written.Compress(TBitmap(), 90), EInvalidGraphic);
  EXPECT_THROW(written.Compress(source, 0), EInvalidGraphic);
}

// ---- Targa

std::string Tga(uint8_t type, uint16_t width, uint16_t height, uint8_t bpp, uint8_t descriptor,
                const std::string& body, uint8_t colorMapType = 0, const std::string& id = "") {
  // Fields not set below, such as the colour map description and the origin, stay zero. Numbers
  // are stored low byte first: a width of 60000 (0xEA60) becomes 0x60, 0xEA.
  std::string header(18, '\0');
  // The length takes a single byte, so an id may have at most 255 characters. It sits between
  // header and pixels, and a reader must skip it.
  header[0] = char(id.size());
  header[1] = char(colorMapType);
  header[2] = char(type);
  header[12] = char(width), header[13] = char(width >> 8);
  header[14] = char(height), header[15] = char(height >> 8);
  header[16] = char(bpp), header[17] = char(descriptor);
  return header + id + body;
}

TEST(TgaReader, RawAndRunLengthRowOrder) {
  // File rows: first (1,2,3)(4,5,6), second (7,8,9)(10,11,12).
  std::string raw = Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Bytes firstRowAtBottom = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
  Bytes firstRowAtTop = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Descriptor 0 puts the first file row at the bottom, so the top-down result begins with 7. The
  // three id bytes would shift every pixel if they were not skipped.
  EXPECT_EQ(Decode<TTGAImage>(Tga(2, 2, 2, 24, 0, raw, 0, "id!")).Pixels(), firstRowAtBottom);
  // Bit 0x20 of the descriptor marks the first file row as the top one, so the same bytes come out
  // in file order.
  EXPECT_EQ(Decode<TTGAImage>(Tga(2, 2, 2, 24, 0x20, raw)).Pixels(), firstRowAtTop);

  // 0x81 + one pixel repeats it twice; 0x01 + two pixels copies them; a run that crosses rows.
  std::string rle = Raw({0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0x80, 10, 11, 12});
  // The first packet fills the top row and the second the bottom row. The picture is then
  // complete, so the last packet with 10, 11, 12 must be ignored.
  EXPECT_EQ(Decode<TTGAImage>(Tga(10, 2, 2, 24, 0x20, rle)).Pixels(),
            (Bytes{1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Runs spanning rows, bottom-up, 32 bits: 3 pixels of A then 1 of B.
  std::string rle32 = Raw({0x82, 1, 2, 3, 4, 0x00, 5, 6, 7, 8});
  // The run puts A A in the first file row and its third A in the next, followed by B. With the
  // bottom row first, the top-down result is A B over A A.
  EXPECT_EQ(Decode<TTGAImage>(Tga(10, 2, 2, 32, 0, rle32)).Pixels(),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 1, 2, 3, 4}));
  // A run longer than the image stops at its end.
  TTGAImage cut = Decode<TTGAImage>(Tga(10, 2, 1, 24, 0, Raw({0xFF, 9, 9, 9})));
  // 0xFF asks for 0x7F + 1 = 128 pixels, but the picture has room for two.
  EXPECT_EQ(cut.Pixels(), (Bytes{9, 9, 9, 9, 9, 9}));
  // Type 0 means the file carries no image, so the picture is empty although the header declares
  // 5x5.
  TTGAImage none = Decode<TTGAImage>(Tga(0, 5, 5, 24, 0, ""));
  EXPECT_TRUE(none.Empty());
}

TEST(TgaReader, WriteReadBackKeepsAlpha) {
  TTGAImage image;
  image.SetSize(3, 2, TPixelFormat::pf32bit);
  // The 24 values run from 0 to 23 * 11 = 253, so none wraps and all differ; a misplaced byte
  // cannot go unnoticed.
  for (size_t i = 0; i < image.Pixels().size(); ++i) image.Pixels()[i] = uint8_t(i * 11);
  TMemoryStream stream;
  image.SaveToStream(stream);
  const std::string& file = stream.Bytes();
  ASSERT_EQ(file.size(), 18u + 24u);
  EXPECT_EQ(file[2], 2);
  EXPECT_EQ(file[16], 32);
  EXPECT_EQ(file[17], 0);
  // Two rows of 12 bytes make byte 12 the start of the last row. The cast is needed because char
  // may be signed, and 132 would then compare as a negative number.
  EXPECT_EQ(uint8_t(file[18]), 12 * 11);  // bottom row first
  stream.SetPosition(0);
  TTGAImage back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.Pixels(), image.Pixels());
  EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf32bit);
}

// A progressive JPEG with one scan per AC coefficient of each colour component: 190 scans.
std::string EncodeJpegOfManyScans(int width, int height) {
  // One scan for the DC coefficients plus 63 AC scans for each of three components gives 190, well
  // above the limit of 100 that the reader is tested for.
  std::vector<jpeg_scan_info> scans(1 + 3 * 63);
  // The DC scan may hold all three components together. Progressive AC scans may hold only one,
  // hence the separate entries filled in below.
  scans[0] = {3, {0, 1, 2, 0}, 0, 0, 0, 0};
  // Slot 0 is taken, so component c starts at 1 + c * 63; for example, coefficient 1 of component
  // 1 lands in slot 64.
  for (int c = 0; c < 3; ++c)
    for (int k = 1; k <= 63; ++k) scans[size_t(1 + c * 63 + k - 1)] = {1, {c, 0, 0, 0}, k, k, 0, 0};
  return EncodeJpeg(width, height, 3, Bytes(size_t(width * height * 3), 128), scans);
}

// A baseline JPEG whose frame header declares another size than its data holds.
std::string JpegDeclaring(uint16_t width, uint16_t height) {
  std::string file = EncodeJpeg(16, 16, 1, Bytes(256, 90));
  // FF C0 opens the baseline frame header. Two length bytes and one precision byte follow it, so
  // the height is at offset 5 and the width at offset 7, both high byte first. The coded data
  // still describes 16x16.
  size_t sof = file.find("\xFF\xC0");
  file[sof + 5] = char(height >> 8), file[sof + 6] = char(height);
  file[sof + 7] = char(width >> 8), file[sof + 8] = char(width);
  return file;
}

// Small files declaring huge pictures are refused before anything is decoded or allocated: over the
// pixel budget, or with data far too short for the size; a JPEG of endless scans stops early.
TEST(PictureReaders, DecompressionBombsAreRefusedBeforeDecoding) {
  // A bare end-of-bitmap code is a legal way to stop early, as the delta case above shows, so the
  // size checks have to refuse these files, not the run decoder.
  const std::string endOfBitmap = Raw({0, 1});
  struct Bomb {
    const char* name;
    std::function<void()> decode;
    const char* message;
  } bombs[] = {
      {"RLE bitmap over the budget", [&] { Decode<TBitmap>(Bmp(40, 7003, 21024, 8, 1, kPalette, endOfBitmap, 6)); },
       "7003x21024 is too large (over the pixel budget)"},
      {"RLE bitmap of two bytes", [&] { Decode<TBitmap>(Bmp(40, 4000, 4000, 8, 1, kPalette, endOfBitmap, 6)); },
       "4000x4000 has far too little data"},
      {"plain bitmap without pixels", [] { Decode<TBitmap>(Bmp(40, 4096, 4096, 24, 0, "", "")); },
       "has far too little data"},
      {"Targa over the budget", [] { Decode<TTGAImage>(Tga(2, 9000, 9000, 24, 0, "")); }, "over the pixel budget"},
      {"JPEG too wide", [] { Decode<TJPEGImage>(JpegDeclaring(47128, 4096)); }, "47128x4096 is too large"},
      {"JPEG over the budget", [] { Decode<TJPEGImage>(JpegDeclaring(9000, 9000)); }, "over the pixel budget"},
      {"JPEG of a few bytes", [] { Decode<TJPEGImage>(JpegDeclaring(8000, 8000)); }, "has far too little data"},
      {"JPEG of endless scans", [] { Decode<TJPEGImage>(EncodeJpegOfManyScans(16, 16)); }, "more than 100 scans"},
  };
  // With the budget of 67,108,864 pixels, 9000x9000 (81,000,000) is over it, while 8000x8000
  // (64,000,000) just fits and must fail for lack of data instead.
  for (const Bomb& b : bombs) {
    SCOPED_TRACE(b.name);
    try {
      b.decode();
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(e.Message().find(b.message), std::string::npos) << e.Message();
    }
  }

  // The budget is a setting.
  const std::string small = Bmp(40, 64, 64, 24, 0, "", std::string(64 * 64 * 3, '\0'));
  EXPECT_EQ(Decode<TBitmap>(small).Width(), 64);
  // The budget is shared by all readers in the process, so it is saved here and put back below.
  // The checks between are EXPECT and not ASSERT, so a failure does not skip the restore.
  const size_t budget = PicturePixelBudget();
  // 64 * 64 = 4096 pixels, so the file that was just accepted is now over the limit.
  SetPicturePixelBudget(1000);
  EXPECT_THROW(Decode<TBitmap>(small), EInvalidGraphic);
  SetPicturePixelBudget(budget);
  // This also pins the default of 67,108,864 pixels, and holds only while every earlier test that
  // changes the budget restores it.
  EXPECT_EQ(PicturePixelBudget(), size_t(8192) * 8192);
}

// A zero width or height is an empty picture, read without touching pixel memory (inputs found by
// fuzzing: the row copies used to run on null buffers).
TEST(PictureReaders, ZeroWidthOrHeightGivesAnEmptyPicture) {
  // One function type covers both formats because the Targa result converts to TBitmap. The first
  // Targa case still carries a run of three pixels, which has no row to go to.
  struct Case {
    const char* name;
    std::function<TBitmap(const std::string&)> decode;
    std::string file;
  } cases[] = {
      {"BMP 0x27, 32 bits", Decode<TBitmap>, Bmp(40, 0, 27, 32, 0, "", "")},
      {"BMP 3x0, 24 bits", Decode<TBitmap>, Bmp(40, 3, 0, 24, 0, "", "")},
      {"TGA 0x2, run-length, top-down", Decode<TTGAImage>, Tga(10, 0, 2, 32, 0x28, Raw({0x82, 1, 2, 3, 4}))},
      {"TGA 2x0, raw", Decode<TTGAImage>, Tga(2, 2, 0, 24, 0, "")},
  };
  for (const Case& c : cases) {
    TBitmap bitmap = c.decode(c.file);
    EXPECT_TRUE(bitmap.Empty()) << c.name;
    EXPECT_TRUE(bitmap.Pixels().empty()) << c.name;
  }
}

TEST(TgaReader, RejectsUnsupportedAndTruncated) {
  // Each body is otherwise long enough for its check to be the one that fires: the 16-bit case has
  // all its 8 bytes, while the raw truncated case has 11 of the 12 it needs.
  struct Broken {
    std::string file;
    const char* message;
  } cases[] = {
      {Tga(2, 2, 2, 16, 0, std::string(8, '\0')), "Unsupported TGA ImageType"},
      {Tga(1, 2, 2, 24, 0, "", 1), "ColorMapped TGA unsupported"},
      {Tga(3, 2, 2, 24, 0, std::string(12, '\0')), "Unsupported TGA ImageType 3"},
      {Tga(2, 2, 2, 24, 0, std::string(11, '\0')), "TGA data truncated"},
      {Tga(10, 2, 2, 24, 0, Raw({0x81, 1, 2, 3})), "TGA data truncated"},
      {Tga(10, 60000, 60000, 32, 0, Raw({0xFF, 1, 2, 3, 4})), "too large"},
      {Tga(10, 4000, 4000, 32, 0, Raw({0xFF, 1, 2, 3, 4})), "TGA data truncated"},
      {"short", "TGA data truncated"},
  };
  // 4000x4000 fits the pixel budget, so its single run of 128 pixels must fail as truncated, while
  // 60000x60000 is refused for its size.
  for (const Broken& c : cases) {
    try {
      Decode<TTGAImage>(c.file);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const ETGAException& e) {
      // Other tests catch Targa failures as EInvalidGraphic, so ETGAException has to stay derived
      // from it.
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
}

// ---- Picture holder and files

class PictureFiles : public ::testing::Test {
protected:
  // The process id keeps test processes running at the same time out of each other's folder, which
  // TearDown deletes whole.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("kv_pictures_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Stores the bytes under the fixture's folder and returns the full path, which the tests then
  // look for in error messages.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    TMemoryStream(bytes).SaveToFile(path);
    return path;
  }
};

TEST_F(PictureFiles, LoadsByExtensionAndNamesBrokenFiles) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&] { ++changes; };
  // The upper-case extension checks that the choice of reader ignores case.
  picture.LoadFromFile(Write("a.TGA", Tga(2, 1, 1, 24, 0, Raw({1, 2, 3}))));
  EXPECT_STREQ(picture.Graphic()->ClassName(), "TTGAImage");
  EXPECT_EQ(changes, 1);
  picture.LoadFromFile(Write("b.bmp", Bmp(40, 3, 2, 8, 0, kPalette, Row({3, 4, 5}, 4) + Row({0, 1, 2}, 4), 6)));
  EXPECT_STREQ(picture.Graphic()->ClassName(), "TBitmap");
  picture.LoadFromFile(Write("c.jpeg", EncodeJpeg(8, 8, 1, Bytes(64, 7))));
  EXPECT_STREQ(picture.Graphic()->ClassName(), "TJPEGImage");
  EXPECT_EQ(picture.Width(), 8);

  std::string icon = Write("d.ico", "icon");
  try {
    picture.LoadFromFile(icon);
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(e.Message().find("Unsupported picture format (.ico)"), std::string::npos);
    EXPECT_NE(e.Message().find(icon), std::string::npos);
  }
  std::string broken = Write("e.tga", Tga(2, 2, 2, 24, 0, "xx"));
  try {
    picture.LoadFromFile(broken);
    FAIL();
  } catch (const ETGAException& e) {
    // The whole text is compared: the reader's own message must survive with the file name added,
    // and the exception must keep its Targa type.
    EXPECT_EQ(e.Message(), "TGA data truncated (file \"" + broken + "\")");
  }
  EXPECT_STREQ(picture.Graphic()->ClassName(), "TJPEGImage");  // kept after the failure
}

// Random byte damage to valid files of each format must end in a clean error or a picture.
TEST(PictureRobustness, CorruptedFilesNeverCrash) {
  // The fixed seed makes every run damage the same bytes, so a failure can be repeated.
  std::mt19937 random(20261212);
  Bytes grey(24 * 24);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 5);
  std::string rle;
  // Even pieces are a literal packet of four 3-byte pixels, exactly 12 bytes. In odd pieces the
  // run of six uses only three bytes, so the rest are read as further packet headers and the
  // packets drift out of step with the pieces.
  for (int i = 0; i < 40; ++i) rle += Raw({uint8_t(i % 2 ? 0x85 : 0x03), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const std::pair<const TClassInfo*, std::string> seeds[] = {
      {TBitmap::StaticClass(), Bmp(40, 3, 2, 24, 0, "", std::string(24, 'x'))},
      {TBitmap::StaticClass(), Bmp(40, 3, 2, 8, 1, kPalette, Raw({0, 3, 3, 4, 5, 0, 0, 0, 3, 1, 0, 1}), 6)},
      {TBitmap::StaticClass(), Bmp(40, 3, 2, 4, 2, kPalette, Raw({0, 3, 0x34, 0x50, 0, 0, 3, 0x12, 0, 1}), 6)},
      {TBitmap::StaticClass(), Bmp(40, 3, 2, 16, 3, U32(0xF800) + U32(0x07E0) + U32(0x1F), std::string(16, 'y'))},
      {TJPEGImage::StaticClass(), EncodeJpeg(24, 24, 1, grey)},
      {TTGAImage::StaticClass(), Tga(10, 9, 9, 24, 0, rle)},
      {TTGAImage::StaticClass(), Tga(2, 3, 3, 32, 0x20, std::string(36, 'z'))},
  };
  int errors = 0, decoded = 0;
  for (const auto& [graphicClass, seed] : seeds) {
    for (int round = 0; round < 300; ++round) {
      std::string file = seed;
      // One to four bytes are overwritten. Positions may repeat and a byte may get its old value,
      // so some files stay valid.
      int damage = 1 + int(random() % 4);
      for (int i = 0; i < damage; ++i) file[random() % file.size()] = char(random());
      // About a quarter of the files are also cut to a shorter length, which may be zero.
      if (random() % 4 == 0) file.resize(random() % file.size());
      // A new object for each round keeps state left by one damaged file from reaching the next.
      std::unique_ptr<TGraphic> graphic = CreateGraphic(graphicClass);
      TMemoryStream stream(file);
      try {
        graphic->LoadFromStream(stream);
        ++decoded;
      } catch (const EInvalidGraphic&) {
        ++errors;
      }
    }
  }
  // Both outcomes must occur over the 7 * 300 = 2100 files. If every file failed or every file
  // decoded, the damage would be exercising only one side of the readers.
  EXPECT_GT(errors, 0);
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace kv
