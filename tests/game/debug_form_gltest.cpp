// The debug window on a main window and its script host: stepping with "Next", "Run", nested
// waits, and closing. A timer plays the user: it acts whenever a step waits, and closes the window
// when a test runs too long, so that no test can hang.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "game/data_module.h"
#include "game/debug_form.h"
#include "game/event_host.h"
#include "game/window_fixture.h"
#include "platform/dialogs.h"
#include "script/program.h"

namespace kv {
namespace {

// What the window showed at one waiting step.
struct TStep {
  int FirstLine, LastLine, SelStart, Depth;
  std::string Selected;
};

// A main window with its script host and the debug window. The game start, which runs from the
// first message processing, finds no game here and closes the game; it is let run first, so that
// the tests' waits only handle their own messages.
class DebugWindow : public testing::Test {
protected:
  void SetUp() override {
    folder_ = test::FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    SetDialogScript({false, (folder_ / "boxes.log").string(), {"ignore"}});
    host_ = new TFormEventos(form_.Session());
    for (int i = 0; i < 1000 && !form_.State().GameClosing; ++i) Fl::wait(0.01);
    ASSERT_TRUE(form_.State().GameClosing);
    form_.Session().Scripts().Debugger = &debug_;
    probe_.AddProcedure("Tick", {}, [this](TProgramInfo&) { ++ticks_; });
    probe_.Script.Set(&host_->ScriptForUse);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Fl::add_timeout(kPoll, &Poll, this);
  }
  ~DebugWindow() override {
    Fl::remove_timeout(&Poll, this);
    debug_.Close();
    form_.Session().Scripts().Debugger = nullptr;
    SetDialogScript({false, "", {}});
  }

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
    for (const TStep& step : steps_) lines.push_back(step.FirstLine);
    return lines;
  }

  static constexpr double kPoll = 0.005;
  static void Poll(void* data) {
    auto& self = *static_cast<DebugWindow*>(data);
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
    if (debug_.WaitDepth() <= int(answering_) || form_.State().DebugStepRequested || !debug_.Visible()) return;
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
  TDataModule1 dataModule_;
  TMainForm form_{nullptr, dataModule_, "/games/Test Game/", "Game"};
  TFormDebug debug_{nullptr, form_.State()};
  TFormEventos* host_ = nullptr;
  TScrUnit probe_{"Probe"};
  int ticks_ = 0;
  std::vector<TStep> steps_;
  std::function<void()> act_;
  size_t answering_ = 0;  // actions in progress: a wait deeper than them is a new one
  std::chrono::steady_clock::time_point deadline_;  // the window closes then, releasing every step
};

TEST_F(DebugWindow, EachStatementWaitsForNextWithItsLineSelectedWhateverTheLineBreaks) {
  // Line 3 holds a Windows-1252 character, shown as UTF-8 in the window.
  const std::string lines[] = {"{ the first line }", "var i: Integer;", "Tick; // caf\xE9", "i := 1;", ""};
  for (const char* lineBreak : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineBreak[0] == '\r' ? "CR LF" : "LF");
    std::string text;
    for (const std::string& line : lines) text += line + (line.empty() ? "" : lineBreak);
    steps_.clear();
    debug_.Show();
    EXPECT_TRUE(form_.State().DebugMode);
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
  EXPECT_FALSE(form_.State().DebugMode);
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
  EXPECT_FALSE(form_.State().DebugMode);
}

TEST_F(DebugWindow, ClosingTheGameWhileAStepWaitsClosesTheWindowAndLetsTheScriptEnd) {
  form_.State().GameClosing = false;  // the game as if its start had gone well
  debug_.Show();
  Run(Compile("Tick;\nTick;\n"), [this] { form_.Close(); });
  EXPECT_EQ(steps_.size(), 1u);
  EXPECT_EQ(ticks_, 2);
  EXPECT_FALSE(debug_.Visible());
  for (int i = 0; i < 100 && !form_.State().GameClosing; ++i) Fl::wait(0.01);
  EXPECT_TRUE(form_.State().GameClosing);
}

}  // namespace
}  // namespace kv
