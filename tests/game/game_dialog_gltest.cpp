// The game message as the korvanta program draws it: where its text goes, how AutoLine breaks it
// and its colour, read from the pixels of a shot.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"
#include "map_fixture.h"
#include "play_shot.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// A game on black whose project font is yellow; an object of no size shows `message` every tick.
// The shot of tick 3.
TShotPicture PlayMessage(const std::string& message) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game, "Game", {{"FontColor", "clYellow"}});
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {MapRow("Sign", "Cube", {{"ScaleX", "0"}, {"ScaleY", "0"}, {"ScaleZ", "0"}, {"ScriptOnLoop", message}})});
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Start.zrm"}, {"BackgroundColor", "clBlack"}}});
  const fs::path shot = FreshFolder("shot") / "shot.png";
  const TGameRun run =
      PlayCopy(game, "Game", {{"KV_FRAMES", "4"}, {"KV_DT", "0.02"}, {"KV_SHOT", shot.string() + "@3"}});
  EXPECT_EQ(run.Status, 0) << run.Stderr;
  EXPECT_EQ(run.BoxLog, "");
  return ReadShot(shot);
}

// The pixels within [left, right) x [top, bottom) for which `colour` holds.
template <class TColour>
int Count(const TShotPicture& shot, int left, int top, int right, int bottom, TColour colour) {
  int count = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, shot.Height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, shot.Width); ++x) count += colour(shot.At(x, y));
  return count;
}

bool White(const Rgb& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool Yellow(const Rgb& c) { return c[0] > 200 && c[1] > 200 && c[2] < 90; }
bool Lit(const Rgb& c) { return c[0] + c[1] + c[2] > 90; }

// TextX and TextY place the top-left corner of the text in view pixels; LineSize is a width in
// pixels, so with AutoLine two words wider than it together take two lines; the text is white
// whatever the project's FontColor says.
TEST(GameMessage, TextGoesToTextXAndTextYBreaksAtLineSizePixelsAndIsWhite) {
  const TShotPicture oneLine = PlayMessage("ShowGameMessage('HHHH HHHH', 0, 0, 0, 0, 120, 80, 40, False);");
  const TShotPicture twoLines = PlayMessage("ShowGameMessage('HHHH HHHH', 0, 0, 0, 0, 120, 80, 40, True);");
  for (const TShotPicture* shot : {&oneLine, &twoLines}) {
    ASSERT_GT(shot->Width, 300);
    // Nothing drawn just left of or above the corner; white letters right of and below it.
    EXPECT_EQ(Count(*shot, 120, 40, 320, 76, Lit), 0);
    EXPECT_EQ(Count(*shot, 40, 76, 116, 140, Lit), 0);
    EXPECT_GT(Count(*shot, 120, 80, 220, 100, White), 20);
    EXPECT_EQ(Count(*shot, 0, 0, shot->Width, shot->Height, Yellow), 0);
  }
  // The second word: beside the first on one line, below it on two.
  const int lineHeight = 24;  // well past one line of the default font, short of two
  EXPECT_EQ(Count(oneLine, 40, 80 + lineHeight, 320, 140, Lit), 0);
  EXPECT_GT(Count(twoLines, 120, 80 + lineHeight / 2, 220, 80 + 2 * lineHeight, White), 20);
  EXPECT_GT(Count(oneLine, 160, 80, oneLine.Width, 80 + lineHeight, White),
            Count(twoLines, 160, 80, twoLines.Width, 80 + lineHeight / 2, White));
}

}  // namespace
}  // namespace kv::test
