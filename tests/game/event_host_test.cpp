// Dialog text wrapping, the game folder as scripts see it, and what a stopped script's message says.
#include <gtest/gtest.h>

#include "game/dialog_text_wrap.h"
#include "game/event_host.h"
#include "gui/windows_bitmap_font.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

// A fixed-width font: 10 pixels a character.
int FixedWidth(const std::string& text) { return int(text.size()) * 10; }

TEST(WrapDialogText, BreaksAtBlanksKeepsLongWordsWholeAndLeavesNarrowTextAlone) {
  struct Case {
    const char* text;
    int width;
    const char* wrapped;
  } cases[] = {
      {"short", 100, "short"},
      {"", 100, ""},
      {"one two three", 80, "one two\rthree"},
      {"aaa bbb ccc ddd", 70, "aaa bbb\rccc ddd"},
      {"aaa bbb ccc ddd", 30, "aaa\rbbb\rccc\rddd"},
      // A word wider than the line stays whole on a line of its own.
      {"tiny enormousword end", 60, "tiny\renormousword\rend"},
      {"enormousword", 50, "enormousword"},
      // One blank after a break goes; the next one is kept, and the break after that line still
      // comes after its last word.
      {"ab  cd", 30, "ab\r cd"},
      {"ab  cd ef", 30, "ab\r cd\ref"},
      // Whitespace other than a blank before a last long word ends the wrap.
      {"ab \t longword", 30, "ab\r\t longword"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WrapDialogText(c.text, c.width, FixedWidth), c.wrapped) << c.text << " @" << c.width;
}

TEST(WrapDialogText, LinesAfterAProjectFontChangeAreTheLinesAfterTheNextDraw) {
  TGLWindowsBitmapFont font;
  const auto measure = [&font](const std::string& line) { return font.TextPixelWidth(line); };
  const std::string hint = "Walk into the blue gate on your right to reach the second map, then find the exit";
  // The project font replaces the default one at the game start, before any frame is drawn.
  font.Font().SetName("Arial");
  font.Font().SetSize(14);
  font.Font().SetStyle(fsBold);
  const std::string beforeDraw = WrapDialogText(hint, 240, measure);
  font.RasteriseGlyphs();  // what the first draw of a text in this font does
  EXPECT_EQ(WrapDialogText(hint, 240, measure), beforeDraw);
  EXPECT_GE(std::count(beforeDraw.begin(), beforeDraw.end(), '\r'), 2);
}

TEST(WindowsFolderPath, RootIsDriveCAndFoldersEndInOneBackslash) {
  EXPECT_EQ(WindowsFolderPath("/home/player/My Game/"), "C:\\home\\player\\My Game\\");
  EXPECT_EQ(WindowsFolderPath("/games/x"), "C:\\games\\x\\");
  EXPECT_EQ(WindowsFolderPath("/"), "C:\\");
  EXPECT_EQ(WindowsFolderPath("/caf\xC3\xA9/"), "C:\\caf\xE9\\");  // UTF-8 names become Windows-1252
  // A folder on a further mount carries that mount's drive, as every other path translation does.
  const std::vector<std::string>& points = DriveMountPoints();
  if (points.size() > 1) {
    EXPECT_EQ(WindowsFolderPath(points[1] + "/g"), "D:\\g\\");
  }
}

TEST(ScriptTimeLimitText, AScriptRunOnceSaysItsRestWasSkippedAnEveryTickScriptThatItStaysOff) {
  EXPECT_EQ(ScriptTimeLimitText({"Mapas\\first.zrm", "OnCreate"}, 10),
            "The OnCreate script of \"Mapas\\first.zrm\" ran for more than 10 seconds and was stopped: the rest of it "
            "was skipped.");
  EXPECT_EQ(ScriptTimeLimitText({"Mapas\\first.zrm", "OnDestroy"}, 1),
            "The OnDestroy script of \"Mapas\\first.zrm\" ran for more than 1 second and was stopped: the rest of it "
            "was skipped.");
  EXPECT_EQ(ScriptTimeLimitText({"Crate", "OnLoop"}, 10),
            "The OnLoop script of \"Crate\" ran for more than 10 seconds and was stopped. It stays off for the rest of "
            "the map.");
}

}  // namespace
}  // namespace kv
