// A game session without a window, for tests of the game's rules: the session plays a game folder
// of the test's own with a recording view (no FLTK window, no viewer), the engine's GL calls go to
// a recording table, the scripts have the game's units, message boxes are logged, the scripts'
// Print output goes to a file, and the test steps fixed ticks itself.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gl/gl_recording.h"
#include "core/view/cadencer.h"
#include "game/data_module.h"
#include "game/game_session.h"
#include "game/game_view.h"
#include "game_fixture.h"
#include "platform/dialogs.h"
#include "support/recording_context.h"

namespace kv::test {

// A view that shows nothing and records what the game asked of it, one line per call.
class TRecordingView : public IGameView {
public:
  void Close() override { Calls.push_back("Close"); }
  void FailAndClose() override { Calls.push_back("FailAndClose"); }
  void SetCaption(const std::string& text) override { Calls.push_back("SetCaption " + text); }
  void ShowFPS() override { Calls.push_back("ShowFPS"); }
  void HideFPS() override { Calls.push_back("HideFPS"); }
  void ApplyProject(TClientDataSet&) override { Calls.push_back("ApplyProject"); }
  void CreateLoadingScreen(const std::string& materialName, const std::string& text, TAffineVector3f,
                           uint32_t) override {
    Calls.push_back("CreateLoadingScreen " + materialName + " " + text);
  }
  void FreeLoadingScreen() override { Calls.push_back("FreeLoadingScreen"); }

  std::vector<std::string> Calls;
};

// A session of the game in `gameFolder` (ending in '/') over a recording view, and nothing more:
// the test makes the script host and drives the handlers itself.
class TBareSession {
public:
  explicit TBareSession(std::string gameFolder) : session_(data_, view_, std::move(gameFolder), "Game") {}
  TGameSession& Session() { return session_; }
  TRecordingView& View() { return view_; }

private:
  TDataModule1 data_;
  TRecordingView view_;
  TGameSession session_;
};

// The session of the game in `folder` (project table `<name>.zrp`), with its script host made.
class TSessionUnderTest {
public:
  explicit TSessionUnderTest(const std::filesystem::path& folder, const std::string& name = "Game");
  ~TSessionUnderTest();
  TGameSession& Session() { return *session_; }
  TRecordingView& View() { return view_; }
  // The game start, with the frame clock taking fixed steps of `tickSeconds` that StepTicks
  // gives it; then the game goes. False when the game could not start.
  bool Start(double tickSeconds = 0.02);
  // Holds exactly these virtual keys from now on (none for an empty list).
  void HoldKeys(std::vector<int> keys) { test::HoldKeys(std::move(keys)); }
  // `count` ticks, each followed by a pass of the message loop (where the map switch runs).
  void StepTicks(int count);
  // The message boxes shown since the session was made, one "caption|flags|text" line each.
  std::string Boxes() const;
  // What the scripts printed since the session was made.
  std::string PrintLog() const;

private:
  std::filesystem::path boxLog_, printLog_;
  TDialogScript dialogs_;
  TGLCallRecorder gl_;
  TRecordingContext context_;
  TDataModule1 data_;
  TRecordingView view_;
  std::unique_ptr<TGameSession> session_;
  double tickSeconds_ = 0;
  long long ticks_ = 0;
};

}  // namespace kv::test
