// Play-throughs of the demo game: what the start map shows, walking into the wall and the ball,
// and the way through the gate to the second map and its exit. Ticks are 0.02 s; the hero walks
// about 0.045 units a tick and turns 1.8 degrees a tick (TurnForce 90).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_play.h"

namespace kv::test {
namespace {

// Virtual keys of the demo's project table.
constexpr int kUp = 38, kLeft = 37, kRight = 39;

// The start map's objects (start.zrm) and the second map's (two.zrm).
const std::vector<std::string> kStartObjects = {"Floor", "RedWall", "Ball", "Pillar", "Spike",
                                                "Ring",  "Crate",   "Gate", "GateLintel", "Sun"};
const std::vector<std::string> kTwoObjects = {"SandFloor", "Exit", "ExitLintel", "Obelisk", "Boulder", "Column", "Lamp"};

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

// The floor's checkerboard: either of its two greens.
bool FloorGreen(const uint8_t* p) { return Near(p, 90, 140, 90, 25) || Near(p, 70, 110, 70, 25); }

// The shot at tick 10 of a walk (Up held from tick 5): the hero at the centre, the floor below it,
// the background above the horizon and the hint's white letters in its box.
void ExpectFirstShot(const TShot& shot) {
  ASSERT_EQ(shot.Width, 792);
  ASSERT_EQ(shot.Height, 568);
  const uint8_t* hero = shot.At(396, 272);
  EXPECT_TRUE(Near(hero, 255, 140, 0, 40)) << "hero " << Rgb(hero);
  const uint8_t* floor = shot.At(396, 450);
  EXPECT_TRUE(FloorGreen(floor)) << "floor " << Rgb(floor);
  const uint8_t *sky = shot.At(396, 20), *corner = shot.At(2, 2);
  EXPECT_TRUE(Near(sky, corner[0], corner[1], corner[2], 0)) << "sky " << Rgb(sky) << " corner " << Rgb(corner);
  EXPECT_FALSE(FloorGreen(sky)) << Rgb(sky);
  int letters = 0, outside = 0;
  for (int y = 500; y < 568; ++y)
    for (int x = 0; x < 792; ++x) (x >= 186 && x < 606 ? letters : outside) += Near(shot.At(x, y), 255, 255, 255, 30);
  EXPECT_GT(letters, 300);
  EXPECT_EQ(outside, 0);
}

size_t DifferingPixels(const TShot& a, const TShot& b) {
  size_t differing = 0;
  for (size_t i = 0; i + 2 < a.Rgb.size() && i + 2 < b.Rgb.size(); i += 3)
    differing += !Near(&a.Rgb[i], b.Rgb[i], b.Rgb[i + 1], b.Rgb[i + 2], 8);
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

}  // namespace
}  // namespace kv::test
