// Game sessions without a window for the game's rule tests.
#include "session_fixture.h"

#include "core/view/cadencer.h"
#include "core/view/keyboard.h"
#include "game/event_host.h"
#include "game_fixture.h"
#include "gameapi/basic_classes.h"
#include "platform/application.h"

namespace kv::test {

TSessionUnderTest::TSessionUnderTest(const std::filesystem::path& folder, const std::string& name)
    : boxLog_(folder / "boxes.log"),
      printLog_(folder / "print.log"),
      dialogs_(DialogScript()),
      session_(std::make_unique<TGameSession>(data_, view_, folder.string() + "/", name)) {
  SetDialogScript({false, boxLog_.string(), {"abort"}});
  SetGameScriptUnits(&LinkGameScriptUnits);
  context_.Activate();
  auto* host = new TFormEventos(*session_);  // owned by the session's world; the start keeps it
  host->PrintLogFile = printLog_.string();
}

TSessionUnderTest::~TSessionUnderTest() {
  SetExtraHeldKeys({});
  session_.reset();  // its GL objects go while the context is current
  context_.Deactivate();
  SetGameScriptUnits(nullptr);
  SetDialogScript(dialogs_);
}

bool TSessionUnderTest::Start(double tickSeconds) {
  tickSeconds_ = tickSeconds;
  TGLCadencer& cadencer = *session_->Parts().GLCadencer1;
  cadencer.SetMode(cmManual);
  cadencer.SetTimeReference(cmExternal);
  cadencer.SetFixedDeltaTime(tickSeconds);
  if (!session_->Start()) return false;
  session_->Play();
  return true;
}

void TSessionUnderTest::StepTicks(int count) {
  TGLCadencer& cadencer = *session_->Parts().GLCadencer1;
  for (int i = 0; i < count; ++i) {
    // Half a step beyond the next step's end: the tick takes exactly one step, whatever rounds.
    cadencer.SetCurrentTime(cadencer.RawTime() + (double(ticks_) + 1.5) * tickSeconds_ - cadencer.ScaledTime());
    cadencer.Tick();
    ++ticks_;
    ApplicationInstance().ProcessMessages();
  }
}

std::string TSessionUnderTest::Boxes() const { return ReadBytes(boxLog_); }

std::string TSessionUnderTest::PrintLog() const { return ReadBytes(printLog_); }

}  // namespace kv::test
