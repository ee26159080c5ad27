// MFWindow on windows the test opens on the X display: searches by class and title masks, the
// descendant search with skips, the waits, and moving and sizing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host_fixture.h"
#include "platform/foreign_windows.h"
#include "test_windows.h"

namespace kv {
namespace {

using TWords = std::vector<std::pair<std::string, std::string>>;

class MFWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so the bodies can count on a display.
    if (!windows_.Ok() || !xwin::Available()) GTEST_SKIP() << "no X display";
  }
  // The class names are this process's own, so windows of tests running beside it never match.
  static std::string Class(const std::string& name) { return "Kv" + name + std::to_string(getpid()); }
  // Runs a script after replacing each word by its text.
  static std::string Run(std::string script, const TWords& words) {
    // The words are replaced in the order given, each until none is left, and the search restarts
    // at the beginning every time. A text must therefore not contain its own word, or the loop
    // would not end, and a word that begins another one has to come after it.
    for (const auto& [word, text] : words)
      for (size_t at; (at = script.find(word)) != std::string::npos;) script.replace(at, word.size(), text);
    return testing::RunWithHostUnits(script);
  }
  static std::string N(uint32_t n) { return std::to_string(n); }
  testing::TTestWindows windows_;
};

TEST_F(MFWindowTest, FindsWindowsByExactTextsAndByMasks) {
  std::string cls = Class("Pad");
  xcb_window_t first = windows_.Open({cls, "Untitled - Notepad"});
  xcb_window_t second = windows_.Open({cls, "Second - Notepad"});
  // The last two values are no parent and not shown: FindWindow still finds this window, while
  // IsWindowVisible answers False for it.
  xcb_window_t hidden = windows_.Open({cls, "Hidden", 100, 100, 300, 200, 0, false});
  // FindWindow compares whole texts and SearchWindow takes masks, both without regard to case. An
  // empty class fits any window, and a hit overwrites c and w with the real texts, so they are set
  // anew before each search. The last number limits the search to one process: $PID finds the
  // window, 1 does not.
  std::string out = Run(R"(
    var c, w: String;
    PrintLn(IntToStr(MFWindow.FindWindow('$CLS', 'untitled - NOTEPAD')) + ' ' + IntToStr(MFWindow.FindWindow('$CLS', 'Hidden')));
    c := ''; w := '*notepad';
    PrintLn(IntToStr(MFWindow.SearchWindow(c, w, 0)) + ' ' + c + ' ' + w);
    c := '$CLS'; w := 'untitled*';
    PrintLn(IntToStr(MFWindow.SearchWindow(c, w, $PID)) + ' ' + w);
    c := '$CLS'; w := 'untitled*';
    PrintLn(IntToStr(MFWindow.SearchWindow(c, w, 1)) + ' ' + c + ' ' + w);
    PrintLn(MFWindow.GetClassName($FIRST) + '|' + MFWindow.GetWindowText($SECOND) + '|' + MFWindow.GetWindowText(0));
    Print(MFWindow.IsWindow($FIRST)); Print(MFWindow.IsWindow(0)); Print(MFWindow.IsWindowVisible($FIRST));
    Print(MFWindow.IsWindowVisible($HIDDEN)); Print(MFWindow.IsIconic($FIRST)); PrintLn(MFWindow.IsZoomed($FIRST));)",
                        {{"$CLS", cls}, {"$FIRST", N(first)}, {"$SECOND", N(second)}, {"$HIDDEN", N(hidden)},
                         {"$PID", N(getpid())}});
  // The topmost match comes first (the window opened last); a failed search leaves the texts.
  EXPECT_EQ(out, N(first) + " " + N(hidden) + "\r\n" +                      //
                     N(second) + " " + cls + " Second - Notepad\r\n" +      //
                     N(first) + " Untitled - Notepad\r\n" +                 //
                     "0 " + cls + " untitled*\r\n" +                        //
                     cls + "|Second - Notepad|\r\n" +                       //
                     "TrueFalseTrueFalseFalseFalse\r\n");
}

TEST_F(MFWindowTest, DescendantSearchSkipsMatchesOrWindowsUpToOne) {
  std::string cls = Class("Child");
  xcb_window_t parent = windows_.Open({Class("Parent"), "Parent"});
  // The tree has "one" and "two" under the parent and "inner" under "one". "two" is opened later
  // and so lies on top, which gives the search order two, one, inner.
  xcb_window_t one = windows_.Open({cls, "one", 0, 0, 50, 50, parent});
  windows_.Open({cls, "inner", 0, 0, 10, 10, one});
  windows_.Open({cls, "two", 60, 0, 50, 50, parent});
  // The last argument is the number of matches to pass over: 0, 1 and 2 give two, one and inner,
  // and 3 finds nothing. Starting behind the first hit with no skip gives the same window as
  // skipping one. FindWindowEx likewise starts behind the window it is given, so "one" is not
  // found after itself.
  std::string out = Run(R"(
    var c, w: String;
    var first, second: Integer;
    c := '$CLS'; w := '';
    first := MFWindow.SearchWindowEx($PARENT, 0, c, w, 0); Print(w + ' ');
    c := '$CLS'; w := '';
    second := MFWindow.SearchWindowEx($PARENT, 0, c, w, 1); Print(w + ' ');
    c := '$CLS'; w := '';
    Print(MFWindow.SearchWindowEx($PARENT, first, c, w, 0) = second); Print(' ');
    c := '$CLS'; w := '';
    MFWindow.SearchWindowEx($PARENT, 0, c, w, 2); Print(w + ' ');
    c := '$CLS'; w := '';
    PrintLn(IntToStr(MFWindow.SearchWindowEx($PARENT, 0, c, w, 3)));
    PrintLn(IntToStr(MFWindow.FindWindowEx($PARENT, 0, '', 'ONE')) + ' ' + IntToStr(MFWindow.FindWindowEx($PARENT, $ONE, '', 'one')));)",
                        {{"$CLS", cls}, {"$PARENT", N(parent)}, {"$ONE", N(one)}});
  // Topmost child first, each followed by its own children.
  EXPECT_EQ(out, "two one True inner 0\r\n" + N(one) + " 0\r\n");
}

TEST_F(MFWindowTest, WaitsEndWhenTheWindowComesOrGoesOrTheTimeRunsOut) {
  std::string cls = Class("Wait");
  xcb_window_t doomed = windows_.Open({cls, "Doomed"});
  // The script blocks this thread while it waits, so the windows have to change from another one.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    windows_.Open({cls, "Late"});
    windows_.Close(doomed);
  });
  auto start = std::chrono::steady_clock::now();
  // The first wait ends when "Late" opens and puts its real title into w. Waiting for a window to
  // close succeeds also when it is gone already, as the second call on $DOOMED shows, or when
  // nothing matches; waiting for an enabled window needs a match and gives False at its timeout.
  std::string out = Run(R"(
    var c, w: String;
    c := '$CLS'; w := 'late';
    Print(MFWindow.WaitForWindow(c, w, 5000, 0) > 0); PrintLn(' ' + w);
    Print(MFWindow.WaitForWindowClose($DOOMED, 5000)); Print(MFWindow.WaitForWindowClose($DOOMED, 5000));
    Print(MFWindow.WaitForWindowCloseEx('$CLS', 'nothing', 5000, 0));
    Print(MFWindow.WaitForWindowEnabledEx('$CLS', 'nothing', 100, 0));
    PrintLn(MFWindow.WaitForWindowEnabledEx('$CLS', 'late', 100, 0));
    c := '$CLS'; w := 'never';
    PrintLn(IntToStr(MFWindow.WaitForWindow(c, w, 300, 0)));)",
                        {{"$CLS", cls}, {"$DOOMED", N(doomed)}});
  // The thread uses locals of this test by reference, so it has to end before they do.
  later.join();
  EXPECT_EQ(out, "True Late\r\nTrueTrueTrueFalseTrue\r\n0\r\n");
  // "Late" does not open before 250 ms, and the search for "never" has to use up its 300 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250 + 300));
}

TEST_F(MFWindowTest, MovesAndSizesRelativelyOrAbsolutely) {
  xcb_window_t window = windows_.Open({Class("Move"), "Move"});
  // With False the numbers are added to the present place and size: 100 + 10, 100 - 20, 300 - 50
  // and 200 + 0 give 110, 80, 250, 200. Window 0 is passed over without a message.
  std::string out = Run(R"(
    MFWindow.WindowMove($W, 10, -20, False); MFWindow.WindowResize($W, -50, 0, False);
    MFWindow.WindowMove(0, 1, 1, True);)",
                        {{"$W", N(window)}});
  EXPECT_EQ(out, "");
  auto rect = xwin::Rect(window);
  ASSERT_TRUE(rect);
  EXPECT_EQ((std::vector<int>{rect->Left, rect->Top, rect->Width, rect->Height}), (std::vector<int>{110, 80, 250, 200}));
  // With True the same calls take the numbers as the new place and size.
  Run("MFWindow.WindowMove($W, 5, 6, True); MFWindow.WindowResize($W, 40, 30, True);", {{"$W", N(window)}});
  rect = xwin::Rect(window);
  ASSERT_TRUE(rect);
  EXPECT_EQ((std::vector<int>{rect->Left, rect->Top, rect->Width, rect->Height}), (std::vector<int>{5, 6, 40, 30}));
}

}  // namespace
}  // namespace kv
