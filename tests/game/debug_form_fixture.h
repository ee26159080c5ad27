// The debug window over a game of the test's own (TGame: a session without a window or a main
// window, with Session()) and its script host: a timer plays the user, acting whenever a step
// waits, and closes the window when a test runs too long, so that no test can hang.
#pragma once
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/debug_form.h"
#include "game/event_host.h"
#include "game/game_session.h"
#include "game_fixture.h"
#include "platform/dialogs.h"
#include "script/program.h"

namespace kv::test {

// What the window showed at one waiting step.
struct TDebugStep {
  int FirstLine, LastLine, SelStart, Depth;
  std::string Selected;
};

template <class TGame>
class TDebugWindowTest : public testing::Test {
protected:
  void SetUp() override {
    folder_ = FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    SetDialogScript({false, (folder_ / "boxes.log").string(), {"ignore"}});
    host_ = new TFormEventos(Session());
    SettleGame();
    if (HasFatalFailure()) return;
    Session().Scripts().Debugger = &debug_;
    probe_.AddProcedure("Tick", {}, [this](TProgramInfo&) { ++ticks_; });
    probe_.Script.Set(&host_->ScriptForUse);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Fl::add_timeout(kPoll, &Poll, this);
  }
  ~TDebugWindowTest() override {
    Fl::remove_timeout(&Poll, this);
    debug_.Close();
    Session().Scripts().Debugger = nullptr;
    SetDialogScript({false, "", {}});
  }
  // What the game does before the test begins, with the host made and the boxes logged.
  virtual void SettleGame() {}

  TGameSession& Session() { return game_.Session(); }
  std::shared_ptr<TProgram> Compile(const std::string& text) {
    auto program = host_->ScriptForUse.Compile(text);
    EXPECT_FALSE(program->Msgs.HasErrors) << program->Msgs.AllText();
    return program;
  }
  // Runs `program` while `act` answers each waiting step (after it was recorded in steps_).
  void Run(const std::shared_ptr<TProgram>& program, std::function<void()> act) {
    act_ = std::move(act);
    host_->ExecuteProgram(program);
    act_ = nullptr;
  }
  void PressNext() { debug_.NextButton->do_callback(); }
  void PressRun() { debug_.RunButton->do_callback(); }
  std::vector<int> Lines() const {
    std::vector<int> lines;
    for (const TDebugStep& step : steps_) lines.push_back(step.FirstLine);
    return lines;
  }

  static constexpr double kPoll = 0.005;
  static void Poll(void* data) {
    auto& self = *static_cast<TDebugWindowTest*>(data);
    // Armed again first: the action may run a script whose steps wait inside this call.
    Fl::repeat_timeout(kPoll, &Poll, data);
    self.Answer();
  }
  void Answer() {
    if (std::chrono::steady_clock::now() > deadline_) {
      if (debug_.Visible()) ADD_FAILURE() << "the window is still open after the test's time";
      debug_.Close();
      return;
    }
    if (debug_.WaitDepth() <= int(answering_) || Session().State().DebugStepRequested || !debug_.Visible()) return;
    TSourceView& view = *debug_.CodeEdit;
    steps_.push_back(
        {view.SelectedFirstLine(), view.SelectedLastLine(), view.SelStart(), debug_.WaitDepth(), view.SelectedText()});
    if (!act_) {
      ADD_FAILURE() << "a step waited where none should";
      debug_.Close();
      return;
    }
    ++answering_;
    act_();
    --answering_;
  }

  std::filesystem::path folder_;
  TGame game_{"/games/Test Game/"};
  TFormDebug debug_{nullptr, game_.Session().State()};
  TFormEventos* host_ = nullptr;
  TScrUnit probe_{"Probe"};
  int ticks_ = 0;
  std::vector<TDebugStep> steps_;
  std::function<void()> act_;
  size_t answering_ = 0;  // actions in progress: a wait deeper than them is a new one
  std::chrono::steady_clock::time_point deadline_;  // the window closes then, releasing every step
};

}  // namespace kv::test
