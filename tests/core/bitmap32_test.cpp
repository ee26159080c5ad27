// TGLBitmap32: assignment and row order, alpha operations, corrections, normal maps.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/image/bitmap32.h"
#include "core/gl/gl_recording.h"
#include "core/image/jpeg_image.h"
#include "core/image/texture_levels.h"
#include "pictures.h"
#include "platform/assertion.h"

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;

// A 24-bit bitmap whose rows (top first) are filled with one blue-green-red colour each.
TBitmap Striped(int width, std::initializer_list<std::array<uint8_t, 3>> rows) {
  TBitmap bitmap(width, int(rows.size()), TPixelFormat::pf24bit);
  int y = 0;
  for (const auto& bgr : rows) {
    for (int x = 0; x < width; ++x) std::copy(bgr.begin(), bgr.end(), bitmap.ScanLine(y) + x * 3);
    ++y;
  }
  return bitmap;
}

Bytes Pixel(const TGLBitmap32& b, int x, int row) {
  const uint8_t* p = b.RowAddress(row) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(Bitmap32, AssignTurnsRowsBottomUpUnlessKept) {
  TBitmap source = Striped(4, {{0, 0, 255}, {255, 0, 0}});  // top red, bottom blue
  TGLBitmap32 bitmap;
  bitmap.Assign(&source);
  ASSERT_EQ(bitmap.Width(), 4);
  ASSERT_EQ(bitmap.DataSize(), 4 * 2 * 4);
  EXPECT_EQ(Pixel(bitmap, 3, 0), (Bytes{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(bitmap, 0, 1), (Bytes{255, 0, 0, 255}));

  TGLBitmap32 kept;
  kept.SetKeepRowOrderOnAssign(true);
  kept.Assign(&source);
  EXPECT_EQ(Pixel(kept, 0, 0), (Bytes{255, 0, 0, 255}));

  // 32-bit sources keep their alpha; the platform bitmap made back is the source again.
  TBitmap source32(4, 1, TPixelFormat::pf32bit);
  for (int x = 0; x < 4; ++x) {
    uint8_t bgra[4] = {10, 20, 30, uint8_t(40 + x)};
    std::copy(bgra, bgra + 4, source32.ScanLine(0) + x * 4);
  }
  bitmap.Assign(&source32);
  EXPECT_EQ(Pixel(bitmap, 2, 0), (Bytes{30, 20, 10, 42}));
  EXPECT_EQ(bitmap.CreatePlatformBitmap()->Pixels(), source32.Pixels());

  bitmap.Assign(nullptr);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.DataSize(), 0);
  TPicture notAGraphic;
  EXPECT_THROW(bitmap.Assign(&notAGraphic), EConvertError);
}

TEST(Bitmap32, GraphicsNotAMultipleOfFourWideAreStretched) {
  TBitmap source = Striped(30, {{1, 2, 3}});
  source.ScanLine(0)[29 * 3] = 99;  // last pixel's blue
  TGLBitmap32 bitmap;
  bitmap.Assign(&source);
  EXPECT_EQ(bitmap.Width(), 32);
  EXPECT_EQ(Pixel(bitmap, 0, 0), (Bytes{3, 2, 1, 255}));
  EXPECT_EQ(Pixel(bitmap, 31, 0), (Bytes{3, 2, 99, 255}));
}

TEST(Bitmap32, ResizeRoundsWidthAndBlankHoldsNoMemory) {
  TGLBitmap32 bitmap;
  bitmap.ResizeWidth(5);
  bitmap.ResizeHeight(3);
  EXPECT_EQ(bitmap.Width(), 8);
  EXPECT_EQ(bitmap.DataSize(), 8 * 3 * 4);
  EXPECT_THROW(bitmap.ResizeHeight(-1), EAssertionFailed);

  TGLBitmap32 blank;
  blank.SetBlank(true);
  blank.ResizeWidth(256);
  blank.ResizeHeight(256);
  EXPECT_EQ(blank.DataSize(), 256 * 256 * 4);
  EXPECT_EQ(blank.Data(), nullptr);
  EXPECT_EQ(blank.CreatePlatformBitmap(), nullptr);
  TGLBitmap32 copy;
  copy.Assign(&blank);
  EXPECT_TRUE(copy.Blank());
  EXPECT_EQ(copy.Data(), nullptr);
}

// A one-row bitmap of the given RGBA pixels.
TGLBitmap32 Row(std::initializer_list<Bytes> pixels) {
  TGLBitmap32 bitmap;
  bitmap.ResizeWidth(int(pixels.size()));
  bitmap.ResizeHeight(1);
  uint8_t* p = bitmap.Data();
  for (const Bytes& px : pixels) p = std::copy(px.begin(), px.end(), p);
  return bitmap;
}

TEST(Bitmap32, AlphaOperations) {
  TGLBitmap32 b = Row({{0, 0, 0, 128}, {0, 0, 1, 0}, {30, 60, 90, 7}, {64, 64, 64, 0}});
  b.AlphaFromColorKey(0);  // black: transparent, everything else opaque, even half-transparent
  EXPECT_EQ(Pixel(b, 0, 0)[3], 0);
  EXPECT_EQ(Pixel(b, 1, 0)[3], 255);
  EXPECT_EQ(Pixel(b, 2, 0)[3], 255);
  b.AlphaFromTColorKey(0x5A3C1E);  // red 0x1E=30, green 60, blue 90
  EXPECT_EQ(Pixel(b, 2, 0)[3], 0);
  b.AlphaFromIntensity();
  EXPECT_EQ(Pixel(b, 2, 0)[3], 60);
  EXPECT_EQ(Pixel(b, 1, 0)[3], 0);
  b.AlphaFromSqrtIntensity();
  EXPECT_EQ(Pixel(b, 3, 0)[3], 127);  // 255 * sqrt(64 / 255) = 127.75
  b.InvertAlphaChannel();
  EXPECT_EQ(Pixel(b, 3, 0)[3], 128);
  b.FillAlpha(9);
  EXPECT_EQ(Pixel(b, 0, 0), (Bytes{0, 0, 0, 9}));
}

TEST(Bitmap32, GammaAndBrightnessTables) {
  TGLBitmap32 b = Row({{128, 250, 64, 5}, {127, 200, 0, 5}});
  TGLBitmap32 gamma = b;
  gamma.ApplyGamma(0.05f);  // exponent 10
  EXPECT_EQ(Pixel(gamma, 0, 0), (Bytes{0, 209, 0, 5}));
  gamma = b;
  gamma.ApplyGamma(2.0f);  // exponent 0.5: 255 * sqrt(64 / 255) = 127.75
  EXPECT_EQ(Pixel(gamma, 0, 0)[2], 128);
  b.ApplyBrightness(2.0f);
  EXPECT_EQ(Pixel(b, 0, 0), (Bytes{255, 255, 128, 5}));
  EXPECT_EQ(Pixel(b, 1, 0), (Bytes{254, 255, 0, 5}));
  EXPECT_THROW(b.ApplyGamma(0), EAssertionFailed);
  EXPECT_THROW(b.ApplyBrightness(-1), EAssertionFailed);

  uint8_t rgb[6] = {10, 100, 200, 128, 0, 255};
  ApplyBrightnessToRGB24(rgb, 2, 0.5f);
  EXPECT_EQ(Bytes(rgb, rgb + 6), (Bytes{5, 50, 100, 64, 0, 128}));  // 127.5 and 64 round to even
  ApplyBrightnessToRGB24(rgb, 0, 100.0f);
  EXPECT_EQ(rgb[0], 5);
  // Gamma on packed texels: each byte of each pixel once, and nothing past the last pixel.
  uint8_t texels[7] = {64, 0, 255, 64, 64, 64, 64};
  ApplyGammaToRGB24(texels, 2, 2.0f);
  EXPECT_EQ(Bytes(texels, texels + 7), (Bytes{128, 0, 255, 128, 128, 128, 64}));
  uint8_t rgba[4] = {128, 128, 128, 128};
  ApplyBrightnessToRGBA32(rgba, 1, 2.0f);
  EXPECT_EQ(Bytes(rgba, rgba + 4), (Bytes{255, 255, 255, 128}));
}

TEST(Bitmap32, PixelConverters) {
  uint8_t bgr[6] = {1, 2, 3, 4, 5, 6}, rgba[8] = {};
  BGRToRGBAPixels(bgr, rgba, 2);
  EXPECT_EQ(Bytes(rgba, rgba + 8), (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
  uint8_t rgb[6];
  BGRToRGBPixels(bgr, rgb, 2);
  EXPECT_EQ(Bytes(rgb, rgb + 6), (Bytes{3, 2, 1, 6, 5, 4}));
  uint8_t bgra[4] = {1, 2, 3, 4};
  BGRAToRGBAPixels(bgra, bgra, 1);
  EXPECT_EQ(Bytes(bgra, bgra + 4), (Bytes{3, 2, 1, 4}));
  EXPECT_TRUE(IsFloatTextureFormat(0x881A));
  EXPECT_FALSE(IsFloatTextureFormat(0x8058));
}

TEST(Bitmap32, NormalMaps) {
  TGLBitmap32 flat = Row({{9, 100, 9, 0}, {9, 100, 9, 0}, {9, 100, 9, 0}, {9, 100, 9, 0}});
  flat.HeightToNormalMap(0.125f, true, true);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(flat, x, 0), (Bytes{128, 128, 255, 255}));

  // A ramp 0, 10, ... 70 in green, 8 wide (only the first six columns matter below).
  auto ramp = [] {
    TGLBitmap32 b;
    b.ResizeWidth(6);  // rounds to 8
    b.ResizeHeight(1);
    for (int x = 0; x < 8; ++x) b.Data()[x * 4 + 1] = uint8_t(x * 10);
    return b;
  };
  TGLBitmap32 wrapped = ramp();
  wrapped.HeightToNormalMap(1.0f, true, false);
  // x = 0 takes its left neighbour from the far end: dx = 70 - 10, clamped to 127.
  EXPECT_EQ(Pixel(wrapped, 0, 0)[0], 255);
  // x = 7 takes its right neighbour from column 0: dx = 60 - 0.
  EXPECT_EQ(Pixel(wrapped, 7, 0)[0], 255);
  TGLBitmap32 clamped = ramp();
  clamped.HeightToNormalMap(1.0f, false, false);
  // Edge stands in for the missing neighbour: dx = 0 - 10, n = 127 / sqrt(101).
  EXPECT_EQ(Pixel(clamped, 0, 0), (Bytes{2, 128, 141, 255}));
}

TEST(Bitmap32, NormalMapWrapsWidthsThatAreNotPowersOfTwo) {
  // 12 wide: a mask of width - 1 (11) would take column 8 as the right neighbour of column 11.
  TGLBitmap32 b;
  b.ResizeWidth(12);
  b.ResizeHeight(1);
  for (int x = 0; x < 12; ++x) b.Data()[x * 4 + 1] = uint8_t(x * 10);
  b.HeightToNormalMap(0.01f, true, false);
  // Column 11: left 100, right (column 0) 0: dx = 1, n = 127 / sqrt(2).
  EXPECT_EQ(Pixel(b, 11, 0)[0], 218);
  // Column 7: left 60, right 80: dx = -0.2, n = 127 / sqrt(1.04).
  EXPECT_EQ(Pixel(b, 7, 0)[0], 103);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

GLint recordedMaxTextureSize = 0;

TEST(Bitmap32Upload, SizeFollowsTheDriversLimits) {
  TGLCallRecorder recorder;
  recorder.Table().glGetIntegerv = [](GLenum, GLint* value) { *value = recordedMaxTextureSize; };
  const TGLCapabilities saved = GLCaps;
  TGLBitmap32 bitmap;
  bitmap.SetBlank(true);  // sizes only: no pixels to scale
  bitmap.ResizeWidth(100);
  bitmap.ResizeHeight(60);
  struct Case {
    bool nonPowerOfTwo;
    GLint maxSize;
    int width, height;
  } cases[] = {{false, 0, 128, 64}, {true, 0, 100, 60}, {false, 64, 64, 64}, {true, 64, 64, 60}};
  for (const Case& c : cases) {
    GLCaps.ARB_texture_non_power_of_two = c.nonPowerOfTwo;
    recordedMaxTextureSize = c.maxSize;
    recorder.Clear();
    int width = 0, height = 0;
    bitmap.UploadAsTextureSized(GL_TEXTURE_2D, miNearest, GL_RGBA8, width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(recorder.Calls().back(),
              TGLCallRecorder::Text("glTexImage2D", GLenum(GL_TEXTURE_2D), GLint(0), GLint(GL_RGBA8), c.width,
                                    c.height, GLint(0), GLenum(GL_RGBA), GLenum(GL_UNSIGNED_BYTE), (const void*)nullptr));
  }
  // Mipmaps through the driver's generation when it has it; float formats stay 2D and dataless.
  GLCaps.SGIS_generate_mipmap = true;
  recorder.Clear();
  bitmap.UploadAsTexture(GL_TEXTURE_2D, miLinearMipmapLinear, GL_RGBA8);
  EXPECT_EQ(recorder.Calls().front(), "glTexParameteri(3553, 33169, 1)");
  EXPECT_THROW(bitmap.UploadAsTexture(GL_TEXTURE_CUBE_MAP_POSITIVE_X, miLinear, 0x881A), EAssertionFailed);
  TGLBitmap32 empty;
  recorder.Clear();
  empty.UploadAsTexture(GL_TEXTURE_2D, miLinear, GL_RGBA8);
  EXPECT_TRUE(recorder.Calls().empty());
  GLCaps = saved;
}


TEST(TextureLevels, ShrinkingAveragesAndGrowingBlends) {
  struct Case {
    const char* what;
    int width, height, newWidth, newHeight;
    Bytes pixels, scaled;
  } cases[] = {
      {"2 x 2 to 1", 2, 2, 1, 1, {0, 0, 0, 0, 255, 255, 255, 255, 100, 0, 0, 0, 100, 0, 0, 0}, {114, 64, 64, 64}},
      {"3 to 2 (partial pixels)", 3, 1, 2, 1, {0, 0, 0, 0, 90, 0, 0, 0, 180, 0, 0, 0}, {30, 0, 0, 0, 150, 0, 0, 0}},
      {"2 to 4", 2, 1, 4, 1, {0, 0, 0, 0, 200, 0, 0, 0}, {0, 0, 0, 0, 50, 0, 0, 0, 150, 0, 0, 0, 200, 0, 0, 0}},
      {"1 to 2 x 2", 1, 1, 2, 2, {7, 8, 9, 10}, {7, 8, 9, 10, 7, 8, 9, 10, 7, 8, 9, 10, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScaledRGBA(c.pixels.data(), c.width, c.height, c.newWidth, c.newHeight), c.scaled);
  }
}

// Mipmaps without the driver's generation are made here and uploaded level by level through the
// GL table: under the recorder there is no context at all, and the demo's pictures (those of the
// stress map's materials) upload whole.
TEST(Bitmap32Upload, TheDemosPicturesUploadEveryMipmapLevelWithoutTheDriversGeneration) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv_bitmap32_upload_pictures";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  demo::WriteDemoPictures(folder.string());
  TGLCallRecorder recorder;
  recorder.Table().glGetIntegerv = [](GLenum, GLint* value) { *value = 0; };
  const TGLCapabilities saved = GLCaps;
  GLCaps.SGIS_generate_mipmap = false;
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    TPicture picture;
    picture.LoadFromFile(entry.path().string());
    TGLBitmap32 bitmap;
    bitmap.Assign(picture.Graphic());
    for (bool nonPowerOfTwo : {false, true}) {
      GLCaps.ARB_texture_non_power_of_two = nonPowerOfTwo;
      recorder.Clear();
      int width = 0, height = 0;
      bitmap.UploadAsTextureSized(GL_TEXTURE_2D, miLinearMipmapLinear, GL_RGBA8, width, height);
      std::vector<std::string> levels;
      for (int level = 0;; ++level) {
        levels.push_back(TGLCallRecorder::Text("glTexImage2D", GLenum(GL_TEXTURE_2D), GLint(level), GLint(GL_RGBA8),
                                               std::max(1, width >> level), std::max(1, height >> level), GLint(0),
                                               GLenum(GL_RGBA), GLenum(GL_UNSIGNED_BYTE), (const void*)nullptr));
        if (width >> level <= 1 && height >> level <= 1) break;
      }
      EXPECT_EQ(recorder.Calls(), levels);
    }
    ++pictures;
  }
  EXPECT_GE(pictures, 10);
  GLCaps = saved;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kv
