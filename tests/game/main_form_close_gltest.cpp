// The main window's close while scripts run: a failure's close waits for the run to end, and a
// close while the debug window holds a step closes that window and lets the script end.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <string>

#include "debug_form_fixture.h"
#include "script_host_fixture.h"
#include "support/run_loop_until.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

using ScriptHostOfTheMainWindow = TScriptHostTest<TBareWindow>;

// Runs the message loop until `game` is closing, or for a generous deadline; whether it closed.
template <class Game>
bool GameCloses(Game& game) {
  return RunLoopUntil([&game] { return game.Form().State().GameClosing; });
}

// The game start, which runs from the first message processing, finds no game here and closes the
// game; it is let run first, so that the tests' waits only handle their own messages.
class DebugWindowOfTheMainWindow : public TDebugWindowTest<TBareWindow> {
protected:
  void SettleGame() override { ASSERT_TRUE(GameCloses(game_)); }
};

TEST_F(ScriptHostOfTheMainWindow, SyntaxErrorShowsNothingAtCompileThenAtEveryRunUntilAbortEndsTheGame) {
  SetDialogScript({false, (folder_ / "boxes.log").string(), {"ignore", "abort"}});
  auto program = Compile("begin\n  x := ;\nend.");
  host_->ShowProgramErrors(*program);
  EXPECT_EQ(Boxes(), "");
  host_->ExecuteProgram(program);
  const std::string first = Boxes();
  EXPECT_EQ(first.rfind("ERROR|18|", 0), 0u) << first;
  EXPECT_NE(first.find("\\nScript compiled with errors. Can't execute!\\n\n"), std::string::npos) << first;
  EXPECT_EQ(game_.Form().ExitStatus(), TGameExit::Closed);  // Ignore goes on
  host_->ExecuteProgram(program);
  EXPECT_EQ(Boxes(), first + first);  // the same box again
  EXPECT_EQ(game_.Form().ExitStatus(), TGameExit::Failed);  // Abort ends the game with status 1
  EXPECT_EQ(host_->RunDepth(), 0);
  // The window closes once no script runs any more (from the loop).
  EXPECT_TRUE(GameCloses(game_));
}

TEST_F(DebugWindowOfTheMainWindow, ClosingTheGameWhileAStepWaitsClosesTheWindowAndLetsTheScriptEnd) {
  game_.Form().State().GameClosing = false;  // the game as if its start had gone well
  debug_.Show();
  Run(Compile("Tick;\nTick;\n"), [this] { game_.Form().Close(); });
  EXPECT_EQ(steps_.size(), 1u);
  EXPECT_EQ(ticks_, 2);
  EXPECT_FALSE(debug_.Visible());
  EXPECT_TRUE(GameCloses(game_));
}

}  // namespace
}  // namespace kv::test
