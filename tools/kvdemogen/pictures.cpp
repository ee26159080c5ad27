// The demo's pictures: small patterns with plain colours, so that screenshots can be checked by
// colour.
#include "pictures.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "core/image/graphics.h"
#include "core/image/jpeg_image.h"
#include "core/image/tga_image.h"

namespace kv::demo {

namespace {

struct TRgb {
  uint8_t R, G, B;
};

// Fills a 24-bit bitmap from a colour function of the pixel (x, y), top row first.
void Paint(TBitmap& bitmap, int width, int height, const std::function<TRgb(int x, int y)>& colour) {
  bitmap.SetSize(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TRgb c = colour(x, y);
      uint8_t* p = bitmap.ScanLine(y) + x * 3;
      p[0] = c.B, p[1] = c.G, p[2] = c.R;
    }
}

TRgb Floor(int x, int y) {
  return ((x / 8 + y / 8) % 2) ? TRgb{90, 140, 90} : TRgb{70, 110, 70};
}

// Bricks 16 x 8 with 2-pixel mortar, every other row shifted by half a brick.
TRgb Wall(int x, int y) {
  const int row = y / 8, shifted = x + (row % 2) * 8;
  const bool mortar = y % 8 < 2 || shifted % 16 < 2;
  return mortar ? TRgb{120, 110, 100} : TRgb{190, 30, 30};
}

TRgb Hero(int x, int y) {
  const bool border = x < 2 || y < 2 || x >= 30 || y >= 30;
  return border ? TRgb{200, 90, 0} : TRgb{255, 140, 0};
}

// A bevelled grey panel.
TRgb Skin(int x, int y) {
  if (x == 0 || y == 0) return {230, 230, 230};
  if (x == 63 || y == 63) return {60, 60, 60};
  return {160, 160, 170};
}

// The sky's sides: deep blue overhead paling towards the horizon (the middle row), and a grey
// haze below it.
TRgb SkySide(int, int y) {
  if (y >= 32) return {150, 165, 170};
  const float t = float(y) / 31;  // 0 at the top, 1 at the horizon
  auto mix = [t](int top, int horizon) { return uint8_t(std::lround(top + (horizon - top) * t)); };
  return {mix(60, 175), mix(110, 205), mix(205, 240)};
}

TRgb SkyUp(int, int) { return {60, 110, 205}; }
TRgb SkyDown(int, int) { return {150, 165, 170}; }

// A round hill: grey 128 (height 0) outside a circle of radius 26 around the centre, rising in a
// cosine dome to grey 203 at the centre.
TRgb Hill(int x, int y) {
  const float r = std::hypot(float(x) - 31.5f, float(y) - 31.5f) / 26;
  const float bump = r < 1 ? (std::cos(std::numbers::pi_v<float> * r) + 1) / 2 : 0;
  const auto grey = uint8_t(128 + std::lround(75 * bump));
  return {grey, grey, grey};
}

void SaveBitmap(const std::string& file, int size, const std::function<TRgb(int x, int y)>& colour) {
  TBitmap bitmap;
  Paint(bitmap, size, size, colour);
  bitmap.SaveToFile(file);
}

}  // namespace

void WriteDemoPictures(const std::string& folder) {
  SaveBitmap(folder + "/floor.bmp", 64, Floor);
  SaveBitmap(folder + "/DefaultSkin.bmp", 64, Skin);
  TTGAImage wall;
  Paint(wall, 64, 64, Wall);
  wall.SaveToFile(folder + "/wall.tga");
  TBitmap heroPixels;
  Paint(heroPixels, 32, 32, Hero);
  TJPEGImage hero;
  hero.Compress(heroPixels, 92);
  hero.SaveToFile(folder + "/hero.jpg");
  for (const char* side : {"front", "back", "left", "right"}) SaveBitmap(folder + "/sky_" + side + ".bmp", 64, SkySide);
  SaveBitmap(folder + "/sky_up.bmp", 16, SkyUp);
  SaveBitmap(folder + "/sky_down.bmp", 16, SkyDown);
  SaveBitmap(folder + "/hill.bmp", 64, Hill);
}

}  // namespace kv::demo
