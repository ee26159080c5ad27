// The time limit of game script runs: a run that holds the game is stopped at the limit, one whose
// event loop beats (a box waiting for a person) is not, and the game can stop every run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/script_watch.h"
#include "script/program.h"
#include "script/script_engine.h"
#include "script/script_unit.h"

namespace kv {
namespace {

class ScriptWatch : public testing::Test {
protected:
  ScriptWatch() {
    probe_.AddFunction("Seconds", {}, "Float", [this](TProgramInfo& info) {
      info.WriteResult(std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
    });
    probe_.AddProcedure("Beat", {}, [this](TProgramInfo&) { watch_.Beat(); });
    probe_.AddProcedure("StopAll", {}, [this](TProgramInfo&) { watch_.StopAll(); });
    probe_.AddProcedure("RunInner", {}, [this](TProgramInfo&) { innerEnd_ = Run(inner_); });
    // A debug step: the user answers after 1.3 s, longer than the limit; a timer's script may run meanwhile.
    probe_.AddProcedure("WaitForUser", {}, [this](TProgramInfo&) {
      const TScriptWatch::TWait wait(watch_);
      if (inner_) innerEnd_ = Run(inner_);
      std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    });
    probe_.Script.Set(&engine_);
  }

  TRunEnd Run(const std::shared_ptr<TProgram>& program) {
    watch_.Enter(*program);
    program->Execute();
    return watch_.Leave();
  }
  std::shared_ptr<TProgram> Compile(const std::string& text) {
    auto program = engine_.Compile(text);
    EXPECT_FALSE(program->Msgs.HasErrors) << program->Msgs.AllText();
    return program;
  }

  TScriptEngine engine_;
  TScrUnit probe_{"Probe"};
  TScriptWatch watch_{1};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::shared_ptr<TProgram> inner_;
  TRunEnd innerEnd_ = TRunEnd::Returned;
};

TEST_F(ScriptWatch, ARunIsStoppedOnlyWhenItHoldsTheGamePastTheLimit) {
  struct TCase {
    const char* Script;
    TRunEnd End;
  };
  const TCase cases[] = {
      {"while true do ;", TRunEnd::TimeLimit},
      {"while Seconds < 1.6 do Beat;", TRunEnd::Returned},  // a box's loop beats all along
      {"StopAll; while true do ;", TRunEnd::StoppedByGame},
      {"PrintLn('quick');", TRunEnd::Returned},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    auto program = Compile(c.Script);
    start_ = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(program), c.End);
    const bool stopped = program->Msgs.AllText().find("Script was stopped.") != std::string::npos;
    EXPECT_EQ(stopped, c.End != TRunEnd::Returned) << program->Msgs.AllText();
    // The program runs again afterwards.
    EXPECT_EQ(program->ProgramState(), psReadyToRun);
  }
}

// A runaway run nested in another is the one stopped; the outer run goes on to its end.
TEST_F(ScriptWatch, TheInnermostRunIsTheOneStopped) {
  inner_ = Compile("while true do ;");
  auto outer = Compile("RunInner; PrintLn('after');");
  EXPECT_EQ(Run(outer), TRunEnd::Returned);
  EXPECT_EQ(innerEnd_, TRunEnd::TimeLimit);
  EXPECT_EQ(outer->Result()->Text, "after\r\n");
}

// A run that holds the game polls again and again, so the game can look at its window (a close)
// and stop it, also without a limit.
TEST_F(ScriptWatch, ARunHoldingTheGamePollsUntilTheGameStopsIt) {
  watch_.SetLimitSeconds(0);
  auto program = Compile("while true do ;");
  int polls = 0;
  program->OnPoll = [&] {
    if (++polls == 3) watch_.StopAll();
  };
  EXPECT_EQ(Run(program), TRunEnd::StoppedByGame);
  EXPECT_EQ(polls, 3);
  // A quick run does not poll.
  auto quick = Compile("PrintLn('quick');");
  quick->OnPoll = [&] { ++polls; };
  EXPECT_EQ(Run(quick), TRunEnd::Returned);
  EXPECT_EQ(polls, 3);
}

// A run waiting for the user holds nothing: it is not polled (a poll could stop it when the game
// is closing) nor stopped however long the wait, and it is timed again once the wait ends.
TEST_F(ScriptWatch, ARunWaitingForTheUserIsNeitherPolledNorStoppedUntilItRunsOn) {
  auto waits = Compile("WaitForUser; PrintLn('after');");
  int polls = 0;
  waits->OnPoll = [&] { ++polls; };
  EXPECT_EQ(Run(waits), TRunEnd::Returned);
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(Run(Compile("WaitForUser; while true do ;")), TRunEnd::TimeLimit);
  // A run that starts during the wait is timed as any other.
  inner_ = Compile("while true do ;");
  EXPECT_EQ(Run(Compile("WaitForUser;")), TRunEnd::Returned);
  EXPECT_EQ(innerEnd_, TRunEnd::TimeLimit);
}

}  // namespace
}  // namespace kv
