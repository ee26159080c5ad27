// Bitmap fonts without a GL context: ranges, metrics, the rectangle and width tables, user
// notification, and the system-font sheet (measures, packing, size search, the "too large" error).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/bitmap_font.h"
#include "gui/windows_bitmap_font.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

// The codes of the Windows ANSI code page that have a character, as the game's fonts take them.
void AddGameRanges(TBitmapFontRanges& ranges) {
  // A TGLWindowsBitmapFont starts with ranges of its own; without the Clear their codes would be
  // added to the runs below.
  ranges.Clear();
  // The gaps are 127, 129, 141, 143, 144 and 157, which leaves 218 codes. The test of the game's
  // ranges lists the same gaps, so the two must be changed together.
  const int runs[][2] = {{32, 126}, {128, 128}, {130, 140}, {142, 142}, {145, 156}, {158, 255}};
  for (const auto& run : runs) ranges.AddRange(uint8_t(run[0]), uint8_t(run[1]));
}

// Records the changes a font signals.
class RecordingUser : public TGLUpdateAbleComponent {
public:
  // The log is held by reference and can be shared by several users, so it shows the order in
  // which they were told; it must outlive them.
  RecordingUser(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void SignalChange(TObject*) override { log_.push_back(name_); }

private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(BitmapFontRange, StartAndStopPullEachOtherAlong) {
  TBitmapFontRange range;
  // The stop is set first so that the next call raises the start above it.
  range.SetStopASCII(50);
  range.SetStartASCII(60);  // above the stop: the stop follows
  EXPECT_EQ(range.StopASCII(), 60);
  range.SetStopASCII(40);  // below the start: both move
  EXPECT_EQ(range.StartASCII(), 40);
  EXPECT_EQ(range.StopASCII(), 40);
  range.SetStartGlyphIdx(-5);
  EXPECT_EQ(range.StartGlyphIdx(), 0);
  range.SetStopASCII(45);
  // The stop glyph is derived, never set: start glyph 3 plus the 45 - 40 codes after the first
  // gives 8.
  range.SetStartGlyphIdx(3);
  EXPECT_EQ(range.DisplayName(), "ASCII [#40, #45] -> Glyphs [3, 8]");

  TBitmapFontRanges ranges;
  ranges.AddRange('A', 'Z');
  ranges.AddRange('a', 'c');
  // Both ends count: 26 capitals and 3 small letters.
  EXPECT_EQ(ranges.CodeCount(), 29);
}

TEST(BitmapFont, SettersClampAndEveryGeometryChangeTellsTheUsersLastFirst) {
  std::vector<std::string> log;
  RecordingUser first(log, "first"), second(log, "second");
  TGLBitmapFont font;
  font.AddUser(&first);
  font.AddUser(&second);
  // A user can be entered only once, so a single RemoveUser takes it out again.
  EXPECT_THROW(font.AddUser(&first), EAssertionFailed);

  // A width of 0 is raised to 1, and since that differs from the width before, both users hear of
  // it.
  font.SetCharWidth(0);
  EXPECT_EQ(font.CharWidth(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
  log.clear();
  font.SetCharWidth(1);  // unchanged: nothing
  EXPECT_TRUE(log.empty());
  font.SetHSpace(-3);
  EXPECT_EQ(font.HSpace(), 0);
  font.SetGlyphsIntervalY(-1);
  EXPECT_EQ(font.GlyphsIntervalY(), 0);
  // Two setters times two users.
  EXPECT_EQ(log.size(), 4u);  // interval and space setters always signal
  font.RemoveUser(&first);
  font.RemoveUser(&second);
}

TEST(BitmapFont, TextWidthCountsEveryCharacterWithItsSpacing) {
  TGLBitmapFont font;
  font.SetCharWidth(10);
  font.StoreGlyphWidth('A', 7);
  EXPECT_EQ(font.TextPixelWidth(""), 0);
  EXPECT_EQ(font.TextPixelWidth(" "), 10);
  // Each character adds its width and the spacing of 1, and the spacing after the last one is
  // taken off: 7 + 1 + 7 + 1 - 1 = 15. The single space above comes to 10 the same way.
  EXPECT_EQ(font.TextPixelWidth("AA"), 2 * 1 - 1 + 14);
  // The control code has no stored width and takes CharWidth, 10, which gives 18.
  EXPECT_EQ(font.TextPixelWidth(std::string("A\x01", 2)), 2 - 1 + 7 + 10);  // control codes count too
  // Telling the users also resets the width table, so a stored width lasts only until the next
  // change of the font.
  font.InvalidateUsers();  // widths back to CharWidth
  EXPECT_EQ(font.GlyphWidth('A'), 10);
}

TEST(BitmapFont, GlyphsPerRowAndRectanglesComeFromTheRanges) {
  TGLBitmapFont font;
  EXPECT_EQ(font.GlyphsPerRow(), 0);  // no picture
  TBitmap sheet(256, 64, TPixelFormat::pf24bit);
  font.Glyphs().SetGraphic(&sheet);
  font.SetGlyphsIntervalX(2);
  // The last glyph of a row needs no interval after it, so one interval is added to the sheet's
  // width before dividing by a cell, 16 + 2: 258 / 18 gives 14 whole cells.
  EXPECT_EQ(font.GlyphsPerRow(), 14);  // (256 + 2) div 18
  font.Ranges().AddRange('A', 'C');
  // Before the texture exists its size is 0: outside every range the rectangle is all zero.
  EXPECT_EQ(font.GlyphTexRect('z'), TGlyphRect{});
}

TEST(GlyphSheetSize, SmallestAreaThenSquarerThenFirstFound) {
  struct Case {
    const char* name;
    std::function<bool(int, int)> accepts;
    int width, height;
  };
  // Each predicate stands for "all glyphs fit on this size", so the search is tested without a
  // font. 128 x 64 and 64 x 128 are equal in area and in shape, so only the order of the search
  // decides between them. A result of 0 x 0 means that no size was accepted.
  const Case cases[] = {
      {"everything", [](int, int) { return true; }, 64, 64},
      {"area 8192: 128 x 64 is found before 64 x 128", [](int w, int h) { return w * h >= 8192; }, 128, 64},
      {"area 32768: 256 x 128 ties 128 x 256, squarer than 512 x 64",
       [](int w, int h) { return w * h >= 32768 && w != 512 && h != 512; }, 256, 128},
      {"only tall sheets", [](int w, int h) { return h >= 512 && w >= 64; }, 64, 512},
      {"nothing", [](int, int) { return false; }, 0, 0},
  };
  for (const Case& c : cases) {
    const TGlyphSheetSize size = ChooseGlyphSheetSize(c.accepts);
    EXPECT_EQ(size.width, c.width) << c.name;
    EXPECT_EQ(size.height, c.height) << c.name;
  }
}

TEST(WindowsBitmapFont, GameRangesAllGetGlyphsOnAPowerOfTwoSheet) {
  TGLWindowsBitmapFont font;
  font.Font().SetName("MS Sans Serif");
  // A negative height is, as in Windows, that of the characters without the leading above them, so
  // the cell comes out taller than 11.
  font.Font().SetHeight(-11);
  AddGameRanges(font.Ranges());
  font.RasteriseGlyphs();
  EXPECT_GT(font.CharHeight(), 11);
  EXPECT_GT(font.CharWidth(), font.GlyphWidth('i'));
  EXPECT_EQ(font.HSpaceFix(), 0);
  for (int code = 0; code < 256; ++code) {
    // Written out by hand instead of read from the ranges, so that a mistake in them shows. A code
    // outside must have neither a width nor a rectangle.
    const bool inRanges = code >= 32 && code != 127 && code != 129 && code != 141 && code != 143 &&
                          code != 144 && code != 157;
    EXPECT_EQ(font.GlyphWidth(uint8_t(code)) > 0, inRanges) << "code " << code;
    if (!inRanges) {
      EXPECT_EQ(font.GlyphTexRect(uint8_t(code)), TGlyphRect{}) << "code " << code;
    }
  }
  const int w = font.Glyphs().Width(), h = font.Glyphs().Height();
  // A power of two shares no bit with the number below it: 256 & 255 is 0, while 192 & 191 is 128.
  EXPECT_TRUE(w >= 64 && w <= 512 && (w & (w - 1)) == 0) << w;
  EXPECT_TRUE(h >= 64 && h <= 512 && (h & (h - 1)) == 0) << h;
  // With null for the last two arguments PackGlyphs still returns how many glyphs it placed; on
  // the chosen sheet that must be all of them.
  EXPECT_EQ(font.PackGlyphs(w, h, nullptr, nullptr), font.GlyphCount());
  // A rectangle sits inside the sheet, one pixel in from its cell.
  const TGlyphRect a = font.GlyphTexRect('A');
  EXPECT_GT(a.right, a.left);
  EXPECT_GT(a.top, a.bottom);
  // Texture coordinates are fractions of the sheet, so they are multiplied by its width to compare
  // them in pixels.
  EXPECT_NEAR((a.right - a.left) * float(w), float(font.GlyphWidth('A')) - 0.1f, 1e-3f);
}

TEST(WindowsBitmapFont, SheetHoldsWhiteGlyphsOnBlack) {
  TGLWindowsBitmapFont font;
  font.Ranges().Clear();
  // With a single glyph its cell is the first on the sheet, so the bounds of what is drawn are
  // known.
  font.Ranges().AddRange('#', '#');
  font.RasteriseGlyphs();
  const auto* sheet = dynamic_cast<const TBitmap*>(font.Glyphs().Graphic());
  ASSERT_NE(sheet, nullptr);
  int lit = 0, coloured = 0;
  for (int y = 0; y < sheet->Height(); ++y) {
    for (int x = 0; x < sheet->Width(); ++x) {
      const uint8_t* p = sheet->ScanLine(y) + x * sheet->BytesPerPixel();
      // Smoothed edges may be any grey, so only pixels above half brightness count as lit; unequal
      // channels would mean colour.
      lit += p[0] > 128;
      coloured += p[0] != p[1] || p[1] != p[2];
      if (p[0] != 0) {
        // The 2 pixels beyond the glyph's width are the margin of its cell.
        EXPECT_LT(x, font.GlyphWidth('#') + 2) << "drawn outside its cell";
      }
    }
  }
  EXPECT_GT(lit, 10);
  EXPECT_EQ(coloured, 0);
}

TEST(WindowsBitmapFont, OverlappingRangesPlaceSharedCodesOnce) {
  TGLWindowsBitmapFont font;
  font.Ranges().Clear();
  font.Ranges().AddRange(32, 255);
  // The same 224 codes again. Placing by range instead of by code would need their cells twice.
  font.Ranges().AddRange(32, 255);
  font.Ranges().AddRange(1, 8);  // control codes: drawn with whatever width the face gives
  EXPECT_NO_THROW(font.RasteriseGlyphs());
  EXPECT_EQ(font.PackGlyphs(font.Glyphs().Width(), font.Glyphs().Height(), nullptr, nullptr), font.GlyphCount());
}

TEST(WindowsBitmapFont, ItalicWidensCellsAndPullsCharactersTogether) {
  TGLWindowsBitmapFont plain, italic;
  italic.Font().SetStyle(fsItalic);
  italic.RasteriseGlyphs();
  plain.RasteriseGlyphs();
  // A third of the upright width, in whole pixels: for a width of 16 the cell grows by 5 and the
  // spacing shrinks by 5. The slanted glyph gets room in its cell while the distance between
  // characters stays as it was.
  const int third = plain.CharWidth() / 3;
  EXPECT_EQ(italic.HSpaceFix(), -third);
  EXPECT_EQ(italic.CharWidth(), plain.CharWidth() + third);
  EXPECT_EQ(italic.GlyphWidth('A'), plain.GlyphWidth('A') + third);
}

TEST(WindowsBitmapFont, TooLargeRaisesOnceThenSucceedsSmallerWithoutShrinkingTheFont) {
  TGLWindowsBitmapFont font;
  AddGameRanges(font.Ranges());
  // At this height the 218 glyphs do not fit even on the largest sheet, 512 x 512.
  font.Font().SetHeight(-90);
  try {
    font.RasteriseGlyphs();
    FAIL() << "expected the sheet to overflow";
  } catch (const EGLFontTooLarge& e) {
    EXPECT_STREQ(e.what(), "Characters are too large or too many. Unable to create font texture.");
  }
  // The failure leaves the font's own height alone. The font only remembers that it failed, and
  // the next call draws at a small size instead of raising again, so the error is not repeated at
  // every frame.
  EXPECT_EQ(font.Font().Height(), -90);
  EXPECT_NO_THROW(font.RasteriseGlyphs());
  EXPECT_LT(font.CharHeight(), 16);
  // Any change of the font tries its own size again.
  font.Font().SetHeight(-12);
  font.RasteriseGlyphs();
  EXPECT_GT(font.CharHeight(), 12);
}

TEST(WindowsBitmapFont, FontChangeTellsTheUsersAndMeasuresWithTheNewFontBeforeAnyRedraw) {
  std::vector<std::string> log;
  RecordingUser user(log, "text");
  TGLWindowsBitmapFont font;
  AddGameRanges(font.Ranges());
  font.RasteriseGlyphs();
  font.AddUser(&user);
  const int plainWidth = font.TextPixelWidth("Walk into the gate");
  font.Font().SetHeight(-20);
  font.Font().SetStyle(fsBold | fsItalic);
  // One signal for the height and one for the style.
  EXPECT_EQ(log.size(), 2u);

  // What the text measures now is what the sheet drawn at the next frame gives.
  const std::string texts[] = {"Walk into the gate", "i", "MW_", " ", "\xE9t\xE9"};
  std::vector<int> before;
  for (const std::string& text : texts) before.push_back(font.TextPixelWidth(text));
  // All measures are taken before RasteriseGlyphs, since a user that lays out its text on the
  // signal needs the new sizes before the sheet is redrawn.
  const int charHeight = font.CharHeight(), charWidth = font.CharWidth(), hSpaceFix = font.HSpaceFix();
  EXPECT_GT(before[0], plainWidth);
  EXPECT_LT(hSpaceFix, 0);
  font.RasteriseGlyphs();
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(font.TextPixelWidth(texts[i]), before[i]) << texts[i];
  EXPECT_EQ(font.CharHeight(), charHeight);
  EXPECT_EQ(font.CharWidth(), charWidth);
  EXPECT_EQ(font.HSpaceFix(), hSpaceFix);
  // Guards the comparison above: had every glyph fallen back to CharWidth both before and after,
  // the widths would agree and prove nothing.
  EXPECT_NE(font.GlyphWidth('i'), font.CharWidth());
  font.RemoveUser(&user);
}

}  // namespace
}  // namespace kv
