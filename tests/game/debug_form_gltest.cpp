// The debug window on a game session without a window and its script host: stepping with "Next",
// "Run" and nested waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_form_fixture.h"
#include "session_fixture.h"

namespace kv::test {
namespace {

using DebugWindow = TDebugWindowTest<TBareSession>;

TEST_F(DebugWindow, EachStatementWaitsForNextWithItsLineSelectedWhateverTheLineBreaks) {
  // Line 3 holds a Windows-1252 character, shown as UTF-8 in the window.
  const std::string lines[] = {"{ the first line }", "var i: Integer;", "Tick; // caf\xE9", "i := 1;", ""};
  for (const char* lineBreak : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineBreak[0] == '\r' ? "CR LF" : "LF");
    std::string text;
    for (const std::string& line : lines) text += line + (line.empty() ? "" : lineBreak);
    steps_.clear();
    debug_.Show();
    EXPECT_TRUE(Session().State().DebugMode);
    Run(Compile(text), [this] { PressNext(); });
    ASSERT_EQ(Lines(), (std::vector<int>{3, 4}));
    EXPECT_EQ(steps_[0].LastLine, 3);
    EXPECT_EQ(steps_[0].Selected, "Tick; // caf\xC3\xA9\n");
    // Positions count each line break as two characters, as in a CR LF text.
    const std::string crlf = lines[0] + "\r\n" + lines[1] + "\r\n";
    EXPECT_EQ(steps_[0].SelStart, int(crlf.size()));
    EXPECT_EQ(steps_[1].Selected, "i := 1;\n");
    EXPECT_EQ(debug_.CodeEdit->Text(), text);
  }
  EXPECT_EQ(ticks_, 2);
  EXPECT_TRUE(debug_.Visible());
}

TEST_F(DebugWindow, RunLetsTheWaitingScriptFinishAndLaterScriptsRunFreelyUntilTheWindowOpensAgain) {
  auto program = Compile("Tick;\nTick;\nTick;\n");
  debug_.Show();
  PressNext();  // pressed while nothing waits: opening again must still stop at the first statement
  debug_.Close();
  debug_.Show();
  Run(program, [this] { PressRun(); });
  EXPECT_EQ(Lines(), (std::vector<int>{1}));
  EXPECT_EQ(ticks_, 3);
  EXPECT_FALSE(debug_.Visible());
  EXPECT_FALSE(Session().State().DebugMode);
  // Still attached, the program now runs through; one compiled later is not attached at all.
  Run(program, nullptr);
  auto later = Compile("Tick;");
  Run(later, nullptr);
  EXPECT_EQ(later->Debugger(), nullptr);
  EXPECT_EQ(ticks_, 7);
  steps_.clear();
  debug_.Show();
  Run(program, [this] { PressNext(); });
  EXPECT_EQ(Lines(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ticks_, 10);
}

TEST_F(DebugWindow, NestedWaitsEndInnermostFirstAndClosingReleasesThemAll) {
  auto outer = Compile("Tick;\nTick;\nTick;\n");
  auto inner = Compile("// inner\nTick;\nTick;\n");
  int answers = 0;
  debug_.Show();
  Run(outer, [&] {
    switch (answers++) {
      case 0: host_->ExecuteProgram(inner); break;  // a timer's script while the outer one waits
      case 1: PressNext(); break;                   // goes to the inner script
      default: debug_.Window().do_callback();       // the close box
    }
  });
  ASSERT_EQ(steps_.size(), 3u);
  EXPECT_EQ(steps_[0].Depth, 1);
  EXPECT_EQ(steps_[1].Depth, 2);
  EXPECT_EQ(steps_[2].Depth, 2);
  EXPECT_EQ(Lines(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(steps_[2].Selected, "Tick;\n");
  EXPECT_EQ(ticks_, 5);
  EXPECT_EQ(debug_.WaitDepth(), 0);
  EXPECT_FALSE(Session().State().DebugMode);
}

}  // namespace
}  // namespace kv::test
