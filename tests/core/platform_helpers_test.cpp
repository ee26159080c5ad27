// Platform helpers: colours, OS errors, number parsing, timing and message boxes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/image/graphics.h"
#include "core/image/platform_helpers.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

// Red goes in the low byte: 0x12 + (0x34 << 8) + (0x56 << 16) gives 0x563412.
TEST(PlatformHelpers, ColoursPackAndResolve) {
  EXPECT_EQ(MakeColorFromRGB(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(ResolveSystemColor(0x563412u), 0x563412u);  // plain colours pass through
  // The top bit marks an index into the system colours, so 0x8000000F asks for entry 15. An index
  // without an entry gives 0, the same value as black.
  EXPECT_EQ(ResolveSystemColor(0x8000000Fu), MakeColorFromRGB(240, 240, 240));  // button face
  EXPECT_EQ(ResolveSystemColor(0x80000005u), MakeColorFromRGB(255, 255, 255));  // window
  EXPECT_EQ(ResolveSystemColor(0x80000008u), 0u);                               // window text
  EXPECT_EQ(ResolveSystemColor(0x800000FFu), 0u);                               // no such index
}

TEST(PlatformHelpers, RaiseOSErrorCarriesTheSystemText) {
  // errno is set right before the call, since a library call in between could change it.
  errno = ENOENT;
  try {
    RaiseOSError();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "OS Error : " + std::string(std::strerror(ENOENT)));
  }
}

TEST(PlatformHelpers, ParseFloatOrDefault) {
  // The default 9 differs from each parsed value here, so a 9 means the text was refused. Blanks
  // around a number are accepted, but the rest must be one finite decimal: "1e999" overflows and
  // "1 2" has text left over.
  const std::pair<const char*, double> cases[] = {
      {"1.5", 1.5}, {" -2.25 ", -2.25}, {"+3", 3}, {"1e3", 1000}, {".5", 0.5}, {"5.", 5},
      {"1,5", 9},  {"", 9},   {"abc", 9}, {"0x10", 9}, {"inf", 9}, {"nan", 9}, {"1e", 9},
      {"1e999", 9}, {"1 2", 9},
  };
  for (auto [text, value] : cases) EXPECT_EQ(ParseFloatOrDefault(text, 9), value) << text;
  EXPECT_TRUE(FloatIsInfinite(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(FloatIsInfinite(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(FloatIsInfinite(std::numeric_limits<double>::quiet_NaN()));
  // 1e308 is still below the largest double, about 1.8e308.
  EXPECT_FALSE(FloatIsInfinite(1e308));
}

TEST(PlatformHelpers, ClocksRunForward) {
  int64_t frequency = 0;
  ASSERT_TRUE(ReadPerformanceFrequency(frequency));
  EXPECT_GT(frequency, 0);
  int64_t start = ReadPerformanceCounter();
  int64_t ticks = SystemTickCount();
  SleepMilliseconds(20);
  // The bounds sit 1 ms below the 20 ms slept to allow for clock rounding. There is no upper
  // bound, as a sleep may last longer.
  EXPECT_GE(ElapsedSecondsSince(start), 0.019);
  EXPECT_GE(SystemTickCount() - ticks, 19);
  SleepMilliseconds(-5);  // nothing to wait for
}

TEST(PlatformHelpers, MessageBoxesGoThroughTheDialogService) {
  namespace fs = std::filesystem;
  fs::path log = fs::path(KV_BINARY_DIR) / "platform_helpers_boxes.log";
  // A log left by an earlier run must not mix with the two lines expected below.
  fs::remove(log);
  // The script is shared state, so it is kept here and put back once the boxes have been shown.
  TDialogScript saved = DialogScript();
  SetDialogScript({false, log.string(), {}});
  ShowMessageBox("Done", "Save");
  SetApplicationTitle("Game");
  // No caption is passed, so the application title set above appears as the first field of the log
  // line.
  ShowInformationMessage("Hi");
  SetDialogScript(saved);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Save|0|Done\nGame|0|Hi\n");
}

TEST(PlatformHelpers, BitmapScanLineAndApplication) {
  TBitmap bitmap(4, 3, TPixelFormat::pf32bit);
  // Four pixels of 4 bytes make rows of 16 bytes without padding, so row 2 starts at byte 32.
  // Valid rows are 0 to 2.
  EXPECT_EQ(BitmapScanLine(bitmap, 2), bitmap.Pixels().data() + 2 * 16);
  EXPECT_THROW(BitmapScanLine(bitmap, 3), EAssertionFailed);
  EXPECT_THROW(BitmapScanLine(bitmap, -1), EAssertionFailed);

  TApplication& app = ApplicationInstance();
  // Both calls must give the same object, or the title and the terminated flag would differ
  // between callers.
  EXPECT_EQ(&app, &ApplicationInstance());
  app.SetTitle("Quest");
  EXPECT_EQ(ApplicationTitle(), "Quest");
  EXPECT_FALSE(app.Terminated());
  app.Terminate();
  EXPECT_TRUE(app.Terminated());
}

}  // namespace
}  // namespace kv
