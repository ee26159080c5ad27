// Play-throughs of the demo game: what the start map shows, walking into the wall and the ball,
// the way through the gate to the second map and its exit, and over the second map's hill. Ticks
// are 0.02 s; the hero walks about 0.045 units a tick and turns 1.8 degrees a tick (TurnForce 90).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "demo_play.h"
#include "platform/glx_display.h"

// After the project's headers: Xlib's macros (None, Bool, Status) would clash with their names.
#include <GL/glx.h>
#undef Status

namespace kv::test {
namespace {

// Virtual keys of the demo's project table.
constexpr int kUp = 38, kLeft = 37, kRight = 39;

// The start map's objects (start.zrm) and the second map's (two.zrm).
const std::vector<std::string> kStartObjects = {"Floor", "RedWall", "Ball",       "Pillar", "Spike", "Ring", "Crate",
                                                "Gate",  "GateLintel", "Sun", "Oak",   "Pond", "Brazier"};
const std::vector<std::string> kTwoObjects = {"SandFloor", "Exit", "ExitLintel", "Obelisk", "Boulder",
                                              "Column",    "Lamp", "Sky",        "Hill"};

std::string Held(int key, int from, int to) {
  return std::to_string(key) + "@" + std::to_string(from) + "-" + std::to_string(to);
}

bool HasObject(const std::string& dump, const std::string& name) { return !FindDumpObject(dump, name).Class.empty(); }

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

long long DumpTicks(const std::string& dump) {
  const size_t at = dump.find("ticks\t");
  return at == std::string::npos ? -1 : std::atoll(dump.c_str() + at + 6);
}

void ExpectCleanRun(const TDemoPlay& play) {
  EXPECT_EQ(play.Status, 0) << play.Stderr;
  EXPECT_EQ(play.BoxLog, "");
  EXPECT_EQ(play.FolderAfter, play.FolderBefore);
}

bool Near(const uint8_t* pixel, int r, int g, int b, int tolerance) {
  return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
         std::abs(pixel[2] - b) <= tolerance;
}

std::string Rgb(const uint8_t* p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// The meadow's grass in the sun (the start map's floor, the second map's hill): green well above
// red and blue, brighter than in shadow.
bool SunlitGrass(const uint8_t* p) { return p[1] >= 80 && p[1] >= p[0] + 25 && p[1] >= p[2] + 40; }

// The sky box's blue, from overhead down to the pale horizon.
bool SkyBlue(const uint8_t* p) { return p[2] >= 150 && p[2] - p[0] >= 25 && p[2] >= p[1] && p[1] >= p[0]; }

// The pond's water: blue, darker and bluer than the sky.
bool WaterBlue(const uint8_t* p) { return p[2] >= 100 && p[2] - p[0] >= 70 && p[2] - p[1] >= 30; }

// The hero's picture, lit: the shirt's orange cloth, the dark brown seams around every face of
// it (and the hair), the yellow stripe across it, the blue trousers. A plain orange model shows
// the first only.
bool HeroCloth(const uint8_t* p) { return p[0] > 150 && p[1] >= 80 && p[1] <= 170 && p[2] < 70 && p[0] - p[1] > 50; }
bool HeroSeam(const uint8_t* p) { return p[0] < 110 && p[0] > p[1] + 12 && p[2] < 60; }
bool HeroStripe(const uint8_t* p) { return p[0] > 170 && p[1] > 150 && p[2] < 120 && p[0] - p[1] < 60; }
bool HeroTrousers(const uint8_t* p) { return p[2] > 90 && p[2] > p[0] + 50 && p[2] > p[1] + 30; }

// The mean of red, green and blue over the pixels of a box.
double Brightness(const TShot& shot, int left, int top, int right, int bottom) {
  double sum = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) sum += shot.At(x, y)[0] + shot.At(x, y)[1] + shot.At(x, y)[2];
  return sum / 3 / double((right - left) * (bottom - top));
}

// Lit leaves: far greener than the meadow's grass.
bool BrightGreen(const uint8_t* p) { return p[1] > p[0] + 60 && p[1] > p[2] + 60; }

int CountPixels(const TShot& shot, int left, int top, int right, int bottom, bool (*test)(const uint8_t*)) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += test(shot.At(x, y));
  return count;
}

// The shot at tick 10 of a walk (Up held from tick 5): the textured hero at the centre, the
// ball's shadow on the floor to its right, the floor below it, the sky above the horizon with the two trees'
// leaves against it, the pond ahead on the left and the hint's white letters in its box.
void ExpectFirstShot(const TShot& shot) {
  ASSERT_EQ(shot.Width, 792);
  ASSERT_EQ(shot.Height, 568);
  EXPECT_GT(CountPixels(shot, 360, 230, 432, 345, HeroCloth), 400) << "the hero's shirt";
  EXPECT_GT(CountPixels(shot, 360, 230, 432, 345, HeroSeam), 100) << "the seams of the hero's shirt";
  EXPECT_GT(CountPixels(shot, 360, 230, 432, 345, HeroStripe), 20) << "the stripe of the hero's shirt";
  EXPECT_GT(CountPixels(shot, 360, 230, 432, 345, HeroTrousers), 300) << "the hero's trousers";
  // The sun shines from behind on the left: the ball's shadow lies ahead on its right, beside the
  // sunlit floor. (The hero, an MD3 character, casts none: the runtime registers only a
  // single-mesh character as a shadow caster.)
  const double shadow = Brightness(shot, 185, 318, 209, 328), sunlit = Brightness(shot, 250, 318, 274, 328);
  EXPECT_LT(shadow, sunlit * 0.6) << "shadow " << shadow << ", floor beside it " << sunlit;
  EXPECT_EQ(CountPixels(shot, 185, 318, 209, 328, SunlitGrass), 0) << "the shadow";
  EXPECT_EQ(CountPixels(shot, 250, 318, 274, 328, SunlitGrass), 24 * 10) << "the floor beside the shadow";
  const uint8_t* floor = shot.At(396, 450);
  EXPECT_TRUE(SunlitGrass(floor)) << "floor " << Rgb(floor);
  for (const uint8_t* sky : {shot.At(396, 20), shot.At(2, 2), shot.At(396, 150)})
    EXPECT_TRUE(SkyBlue(sky)) << "sky " << Rgb(sky);
  // The floor reaches the horizon: just below it, beside the trees, no sky box haze.
  for (const int x : {1, 60, 740, 790}) EXPECT_TRUE(SunlitGrass(shot.At(x, 200))) << "horizon " << Rgb(shot.At(x, 200));
  const uint8_t* pond = shot.At(300, 265);
  EXPECT_TRUE(WaterBlue(pond)) << "pond " << Rgb(pond);
  // Above the horizon, where only the sky is behind them.
  EXPECT_GT(CountPixels(shot, 90, 140, 215, 178, BrightGreen), 100) << "the tree on the left";
  EXPECT_GT(CountPixels(shot, 600, 140, 745, 178, BrightGreen), 100) << "the tree on the right";
  EXPECT_EQ(CountPixels(shot, 300, 100, 500, 178, BrightGreen), 0) << "between the trees";
  int letters = 0, outside = 0;
  for (int y = 500; y < 568; ++y)
    for (int x = 0; x < 792; ++x) (x >= 186 && x < 606 ? letters : outside) += Near(shot.At(x, y), 255, 255, 255, 30);
  EXPECT_GT(letters, 300);
  EXPECT_EQ(outside, 0);
}

// The pixels of two shots of one size that differ by more than 8 in a channel, within the box
// from (left, top) to before (right, bottom) when one is given.
size_t DifferingPixels(const TShot& a, const TShot& b, int left = 0, int top = 0, int right = -1, int bottom = -1) {
  if (a.Width != b.Width || a.Height != b.Height) return size_t(a.Width) * size_t(a.Height);
  if (right < 0) right = a.Width, bottom = a.Height;
  size_t differing = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* other = b.At(x, y);
      differing += !Near(a.At(x, y), other[0], other[1], other[2], 8);
    }
  return differing;
}

TEST(DemoPlay, WalkingUpShowsTheStartMapThenStopsAtTheWallsFaceRunningItsCollisionScript) {
  // The same walk twice: its first 20 ticks with a shot at tick 10, and 300 ticks with a shot at
  // tick 150. The wall's face is at z = -9.5 and the hero's collider is 0.5 deep.
  const TDemoPlay start = PlayDemo("walk20", 20, Held(kUp, 5, 20), 10);
  const TDemoPlay walk = PlayDemo("walk300", 300, Held(kUp, 5, 300), 150);
  ExpectCleanRun(start);
  ExpectCleanRun(walk);
  {
    SCOPED_TRACE("the shot at tick 10");
    ExpectFirstShot(start.Shot);
  }
  const float early = FindDumpObject(start.Dump, "Player").Z(), late = FindDumpObject(walk.Dump, "Player").Z();
  EXPECT_LT(early, -0.3f);
  EXPECT_GT(early, -2.0f);
  EXPECT_NEAR(late, -9.0f, 0.05f);
  EXPECT_GE(late, -9.5f);
  // The hero reaches the wall around tick 195 and stays against it: one print a tick of contact.
  EXPECT_EQ(Count(start.PrintLog, "wall: OnCollision\r\n"), 0u);
  EXPECT_GE(Count(walk.PrintLog, "wall: OnCollision\r\n"), 80u) << walk.PrintLog;
  EXPECT_GT(DifferingPixels(start.Shot, walk.Shot), start.Shot.Rgb.size() / 3 / 20)
      << "the shots at ticks 10 and 150 differ in fewer than 5 % of their pixels";
}

TEST(DemoPlay, TheBallRollsAwayWhenWalkedInto) {
  // A quarter turn to the left (50 ticks), then on towards the ball at x = -5.
  const TDemoPlay play = PlayDemo("ball", 200, Held(kLeft, 5, 54) + "," + Held(kUp, 55, 200));
  ExpectCleanRun(play);
  const TDumpObject ball = FindDumpObject(play.Dump, "Ball"), player = FindDumpObject(play.Dump, "Player");
  ASSERT_FALSE(ball.Class.empty()) << play.Dump;
  EXPECT_LT(ball.X(), -6.0f) << ball.Position;
  EXPECT_LT(ball.X(), player.X()) << "the ball stays ahead of the hero";
  EXPECT_NEAR(ball.Z(), 0.0f, 0.1f) << ball.Position;
  // The player starts with a heading of 0 (+Z) and walks against it, to -Z; the quarter turn
  // left turns its heading to +X: 90 degrees.
  const size_t heading = play.Dump.find("game\tPlayerHeading\t");
  ASSERT_NE(heading, std::string::npos) << play.Dump;
  EXPECT_NEAR(std::atof(play.Dump.c_str() + heading + 19), 90.0, 1.0) << play.Dump.substr(heading, 60);
}

TEST(DemoPlay, TheGateSwitchesToTheSecondMapWhoseExitClosesTheGame) {
  // Up to z = -4 (tick 100), a quarter turn to the right (50 ticks), then through the gate's
  // doorway at x = 5 and on into the second map's exit; the game closes itself well before the
  // 500 ticks that would end the run.
  const TDemoPlay play =
      PlayDemo("through", 500, Held(kUp, 5, 100) + "," + Held(kRight, 101, 150) + "," + Held(kUp, 151, 500));
  ExpectCleanRun(play);
  EXPECT_LT(DumpTicks(play.Dump), 500) << "the game did not close itself";
  // The gate may be touched again before the switch: only the order of the map scripts is fixed.
  const std::string& log = play.PrintLog;
  EXPECT_EQ(log.rfind("start: OnCreate\r\ngate: OnCollision\r\n", 0), 0u) << log;
  EXPECT_EQ(Count(log, "start: OnDestroy\r\n"), 1u) << log;
  EXPECT_EQ(Count(log, "two: OnCreate\r\n"), 1u) << log;
  const size_t destroyed = log.find("start: OnDestroy"), created = log.find("two: OnCreate");
  EXPECT_LT(destroyed, created) << log;
  EXPECT_EQ(log.find("gate: OnCollision", created), std::string::npos) << log;
  EXPECT_NE(log.find("exit: OnCollision", created), std::string::npos) << log;
  EXPECT_NE(play.Dump.find("CurrentMapPath\t"), std::string::npos);
  EXPECT_NE(play.Dump.find("two.zrm\n"), std::string::npos) << play.Dump;
  for (const std::string& name : kTwoObjects) EXPECT_TRUE(HasObject(play.Dump, name)) << name;
  for (const std::string& name : kStartObjects) EXPECT_FALSE(HasObject(play.Dump, name)) << name;
}

// A dump without its memory line (the process's peak memory differs from run to run).
std::string WithoutMemoryLine(const std::string& dump) {
  std::string kept;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("memory\t")) kept += line + "\n";
  return kept;
}

TEST(DemoPlay, AFixedTickRunThroughTheGateIsTheSameRunEveryTime) {
  // Through the gate as above and on for a few dozen ticks on the second map: every wait of the
  // game counts in ticks, so the two runs switch after the same tick and end in the same state.
  const std::string keys = Held(kUp, 5, 100) + "," + Held(kRight, 101, 150) + "," + Held(kUp, 151, 260);
  const TDemoPlay first = PlayDemo("same", 260, keys);
  const TDemoPlay second = PlayDemo("same", 260, keys);
  ExpectCleanRun(first);
  ExpectCleanRun(second);
  ASSERT_NE(first.PrintLog.find("two: OnCreate"), std::string::npos) << first.PrintLog;
  EXPECT_EQ(DumpTicks(first.Dump), 260);
  EXPECT_EQ(second.PrintLog, first.PrintLog);
  EXPECT_EQ(WithoutMemoryLine(second.Dump), WithoutMemoryLine(first.Dump));
}

TEST(DemoPlay, ThePondRipplesWhileTheFloorBesideItStaysStill) {
  // The hero stands still: between ticks 60 and 70 only the rain on the pond and the brazier's
  // flames change the picture.
  const TDemoPlay early = PlayDemo("still60", 60, "", 60), late = PlayDemo("still70", 70, "", 70);
  ExpectCleanRun(early);
  ExpectCleanRun(late);
  ASSERT_TRUE(WaterBlue(early.Shot.At(280, 268))) << Rgb(early.Shot.At(280, 268));
  EXPECT_GT(DifferingPixels(early.Shot, late.Shot, 200, 260, 350, 276), 300u) << "the pond";
  EXPECT_EQ(DifferingPixels(early.Shot, late.Shot, 450, 330, 650, 450), 0u) << "the floor";
}

// The display offers a multisampled window configuration.
bool DisplayMultisamples() {
  return GLXDisplayAvailable() &&
         !GLXChooseConfigs({GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, 4, None}).empty();
}

// A pixel of the Spike's left edge blended from the cone's flat green (red 19, blue 20) and the
// sunlit grass behind it (red 65 and more): neither one nor the other. The cone's dark side and
// the grass hold no such pixel.
bool SpikeEdgeMix(const uint8_t* p) { return p[0] >= 25 && p[0] <= 58 && p[1] >= p[0] + 25 && p[2] <= p[0]; }

TEST(DemoPlay, AntiAliasingMixesTheColoursAlongTheSpikesEdge) {
  if (!DisplayMultisamples()) GTEST_SKIP() << "the display offers no sample buffers";
  // The first shot of the walk up, once plain and once multisampled: the green cone stands on
  // the grass left of the pond.
  const TDemoPlay plain = PlayDemo("plain", 10, Held(kUp, 5, 20), 10);
  const TDemoPlay smooth = PlayDemo("smooth", 10, Held(kUp, 5, 20), 10, {{"KV_ANTIALIAS", "1"}});
  ExpectCleanRun(plain);
  ExpectCleanRun(smooth);
  ASSERT_EQ(smooth.Shot.Width, 792);
  EXPECT_EQ(CountPixels(plain.Shot, 165, 205, 235, 262, SpikeEdgeMix), 0);
  EXPECT_GT(CountPixels(smooth.Shot, 165, 205, 235, 262, SpikeEdgeMix), 40);
  // Inside the surfaces nothing changes.
  EXPECT_EQ(DifferingPixels(plain.Shot, smooth.Shot, 450, 330, 650, 450), 0u) << "the floor";
}

// The hill's surface (Data\HeightMap.zrd, two.zrm): a cosine dome 1.5 high of radius 5.2 around
// the picture's centre (-0.1, -7.9), on ground at y = 0.01.
float HillHeight(float x, float z) {
  const float r = std::hypot(x + 0.1f, z + 7.9f) / 5.2f;
  return 0.01f + (r < 1 ? 1.5f * (std::cos(std::numbers::pi_v<float> * r) + 1) / 2 : 0);
}

TEST(DemoPlay, TheHeroWalksUpTheSecondMapsHillAndStaysOnIt) {
  // Through the gate as above, a quarter turn to the left on the second map, then up the hill
  // towards -z to near its top. The gate is touched around tick 236 and the map switches a few
  // milliseconds later: on arrival at x = 0 the hero walks on along +x until tick 262, by up to
  // a unit and a half.
  const TDemoPlay play = PlayDemo("hill", 480,
                                  Held(kUp, 5, 100) + "," + Held(kRight, 101, 150) + "," + Held(kUp, 151, 262) +
                                      "," + Held(kLeft, 263, 312) + "," + Held(kUp, 313, 480),
                                  470);
  ExpectCleanRun(play);
  ASSERT_NE(play.PrintLog.find("two: OnCreate"), std::string::npos) << play.PrintLog;
  const TDumpObject hero = FindDumpObject(play.Dump, "Player");
  EXPECT_GT(hero.X(), -0.3f) << hero.Position;
  EXPECT_LT(hero.X(), 2.0f) << hero.Position;
  EXPECT_NEAR(hero.Z(), -7.8f, 0.6f) << hero.Position;
  // On level ground the hero's centre is 1 above it; on the hill it stays above the surface, by
  // less where the collision's coarse grid cuts across the rounded top.
  const float ground = HillHeight(hero.X(), hero.Z());
  EXPECT_GT(ground, 1.0f);
  EXPECT_GT(hero.Y(), ground + 0.6f) << hero.Position;
  EXPECT_LT(hero.Y(), ground + 1.1f) << hero.Position;
  // The shot from behind: sky above, the hill's lit grass under the hero.
  EXPECT_TRUE(SkyBlue(play.Shot.At(396, 20))) << Rgb(play.Shot.At(396, 20));
  for (const int y : {340, 400}) EXPECT_TRUE(SunlitGrass(play.Shot.At(396, y))) << Rgb(play.Shot.At(396, y));
}

}  // namespace
}  // namespace kv::test
