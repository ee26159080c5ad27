// The demo's pictures, drawn by code: tileable surfaces with a little noise so that they read as
// grass, sand, bricks and cloth, in colours plain enough that screenshots can be checked by colour.
#include "pictures.h"

#include <algorithm>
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

// A repeatable pseudo-random value in 0..1 for the lattice point (x, y) of layer `seed`.
float Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Smooth value noise in 0..1 with lattice cells `cell` pixels wide, wrapping every `period`
// pixels, so that a picture of that size tiles without a seam.
float Noise(int x, int y, int cell, int period, int seed) {
  const int cells = period / cell;
  const float fx = float(x) / float(cell), fy = float(y) / float(cell);
  const int x0 = int(fx), y0 = int(fy);
  auto smooth = [](float t) { return t * t * (3 - 2 * t); };
  const float tx = smooth(fx - float(x0)), ty = smooth(fy - float(y0));
  auto at = [&](int i, int j) { return Hash(i % cells, j % cells, seed); };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
  return top + (bottom - top) * ty;
}

// Three octaves of Noise, in 0..1.
float Octaves(int x, int y, int period, int seed) {
  return (Noise(x, y, period / 4, period, seed) * 4 + Noise(x, y, period / 8, period, seed + 1) * 2 +
          Noise(x, y, period / 16, period, seed + 2)) / 7;
}

TRgb Shade(TRgb c, float factor) {
  auto channel = [factor](uint8_t v) { return uint8_t(std::clamp(std::lround(float(v) * factor), 0L, 255L)); };
  return {channel(c.R), channel(c.G), channel(c.B)};
}

TRgb Mix(TRgb a, TRgb b, float t) {
  auto channel = [t](uint8_t u, uint8_t v) { return uint8_t(std::lround(float(u) + (float(v) - float(u)) * t)); };
  return {channel(a.R, b.R), channel(a.G, b.G), channel(a.B, b.B)};
}

// Meadow grass, 128 pixels square: patches of lighter and darker green with single blades.
constexpr TRgb kGrass{88, 138, 62};
TRgb Grass(int x, int y) {
  const float patches = Octaves(x, y, 128, 11), blades = Hash(x, y, 12);
  return Shade(kGrass, 0.78f + 0.4f * patches + (blades > 0.9f ? 0.18f : blades < 0.08f ? -0.15f : 0));
}

// Sand, 128 pixels square: soft dunes of light and shade and fine grains.
constexpr TRgb kSand{214, 192, 140};
TRgb Sand(int x, int y) { return Shade(kSand, 0.86f + 0.2f * Octaves(x, y, 128, 21) + 0.08f * Hash(x, y, 22)); }

// Bricks 16 x 8 with 2-pixel mortar, every other row shifted by half a brick, each brick in its
// own shade of red.
TRgb Wall(int x, int y) {
  const int row = y / 8, shifted = x + (row % 2) * 8;
  if (y % 8 < 2 || shifted % 16 < 2) return Shade({120, 110, 100}, 0.9f + 0.2f * Hash(x, y, 31));
  const float brick = Hash((shifted / 16) % 4, row, 32), grain = Hash(x, y, 33);
  return Shade({190, 30, 30}, 0.8f + 0.3f * brick + 0.1f * grain);
}

// The hero's suit, 256 pixels square in four quarters that the character's parts map: orange
// cloth with a fine weave, a dark seam around every face and a yellow stripe across it (top
// left); blue trousers with their seams (top right); the head, wrapped around it with its front
// at the middle column: skin, brown hair over the top and back, eyes and a mouth (bottom left);
// brown boots and bare hands (bottom right, half each).
TRgb Seamed(int x, int y, TRgb seam, TRgb cloth) {
  if (x < 5 || y < 5 || x >= 123 || y >= 123) return seam;
  return cloth;
}
TRgb Shirt(int x, int y) {
  const TRgb cloth = y >= 56 && y < 72
                         ? Shade({255, 210, 60}, 0.95f + 0.05f * float((x + y) % 2))
                         : Shade({255, 140, 0}, 0.9f + 0.1f * float((x / 2 + y / 2) % 2) - 0.06f * Hash(x, y, 41));
  return Seamed(x, y, {60, 40, 30}, cloth);
}
TRgb Trousers(int x, int y) {
  return Seamed(x, y, {20, 30, 60}, Shade({50, 80, 170}, 0.88f + 0.1f * float((x + y / 2) % 3 == 0) - 0.08f * Hash(x, y, 42)));
}
TRgb Face(int x, int y) {
  const float u = float(x) / 128, v = float(y) / 128;
  const bool hair = v < 0.36f || ((u < 0.24f || u > 0.76f) && v < 0.72f);
  if (hair) return Shade({95, 58, 30}, 0.85f + 0.25f * Hash(x / 2, y, 43));
  for (const float eye : {0.42f, 0.58f})
    if (std::hypot(u - eye, (v - 0.5f) * 0.8f) < 0.028f) return {25, 25, 35};
  if (v > 0.655f && v < 0.69f && u > 0.45f && u < 0.55f) return {170, 70, 60};
  return Shade({240, 192, 155}, 0.96f + 0.04f * Hash(x, y, 44));
}
TRgb HeroSkin(int x, int y) {
  const int qx = x % 128, qy = y % 128;
  if (y < 128) return x < 128 ? Shirt(qx, qy) : Trousers(qx, qy);
  if (x < 128) return Face(qx, qy);
  if (x < 192) return Shade({80, 50, 30}, 0.8f + 0.3f * Octaves(x, y, 64, 45));
  return Shade({240, 192, 155}, 0.9f + 0.1f * Hash(x, y, 46));
}

// The pond's reflection of the sky: pale blue with soft white clouds.
TRgb Reflection(int x, int y) {
  const float cloud = std::clamp((Octaves(x, y, 64, 51) - 0.45f) * 2.5f, 0.0f, 1.0f);
  return Mix({150, 190, 235}, {245, 248, 255}, cloud);
}

// A bevelled grey panel.
TRgb Skin(int x, int y) {
  if (x == 0 || y == 0) return {230, 230, 230};
  if (x == 63 || y == 63) return {60, 60, 60};
  return {160, 160, 170};
}

// The sky's sides, 128 pixels high with the horizon at the middle: deep blue overhead paling
// towards the horizon, and below it the colour the far ground takes (the meadow as the sun lights
// it far away, or the haze of a foggy map), so that the ground meets the sky without a seam. The
// sky box shows its pictures at 80 % (its default diffuse grey), so these are a fifth brighter
// than what shows.
TRgb SkyAbove(int y) {
  const float t = std::pow(float(y) / 63, 1.6f);  // 0 at the top, 1 at the horizon
  return Mix({70, 125, 240}, {228, 242, 255}, t);
}
constexpr TRgb kFarMeadow{94, 145, 64};
constexpr TRgb kHaze{238, 255, 255};
TRgb SkySide(int, int y) { return y >= 64 ? kFarMeadow : SkyAbove(y); }
TRgb HazeSide(int, int y) { return y >= 64 ? kHaze : Mix(SkyAbove(y), kHaze, float(y) / 63); }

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

// The six faces of a sky box named `prefix`_front ... _down.
void SaveSky(const std::string& folder, const std::string& prefix, TRgb (*side)(int, int), TRgb down) {
  for (const char* face : {"front", "back", "left", "right"}) SaveBitmap(folder + "/" + prefix + "_" + face + ".bmp", 128, side);
  SaveBitmap(folder + "/" + prefix + "_up.bmp", 16, [](int, int) { return SkyAbove(0); });
  SaveBitmap(folder + "/" + prefix + "_down.bmp", 16, [down](int, int) { return down; });
}

}  // namespace

void WriteDemoPictures(const std::string& folder) {
  SaveBitmap(folder + "/floor.bmp", 128, Grass);
  SaveBitmap(folder + "/sand.bmp", 128, Sand);
  SaveBitmap(folder + "/reflection.bmp", 64, Reflection);
  SaveBitmap(folder + "/DefaultSkin.bmp", 64, Skin);
  TTGAImage wall;
  Paint(wall, 64, 64, Wall);
  wall.SaveToFile(folder + "/wall.tga");
  SaveSky(folder, "sky", SkySide, kFarMeadow);
  SaveSky(folder, "haze", HazeSide, kHaze);
  SaveBitmap(folder + "/hill.bmp", 64, Hill);
}

void WriteHeroSkin(const std::string& file) {
  TBitmap pixels;
  Paint(pixels, 256, 256, HeroSkin);
  TJPEGImage picture;
  picture.Compress(pixels, 92);
  picture.SaveToFile(file);
}

}  // namespace kv::demo
