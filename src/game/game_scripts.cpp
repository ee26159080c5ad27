// The road of the game's scripts.
#include "game/game_scripts.h"

#include "platform/dialogs.h"

namespace kv {

std::shared_ptr<TProgram> TGameScripts::Compile(const std::string& text) {
  // Without a host the caller gets a null program, which Run drops, so neither step needs its own
  // check for a missing engine.
  return host_ ? host_->Compile(text) : nullptr;
}

void TGameScripts::ShowProgramErrors(TProgram& program) {
  if (host_) host_->ShowProgramErrors(program);
}

void TGameScripts::ShowScriptError(const std::string& text) {
  if (host_)
    host_->ReportScriptError(text);
  else
    ShowScriptErrorBox(text);
}

void ShowScriptErrorBox(const std::string& text) { MessageBox(text, "Script Error", MB_ABORTRETRYIGNORE); }

int TGameScripts::RunDepth() const { return host_ ? host_->RunDepth() : 0; }

void TGameScripts::StopRuns() {
  if (host_) host_->StopRuns();
}

void TGameScripts::Run(const std::string& source, const std::shared_ptr<TProgram>& program, const TScriptEvent& event) {
  // The source text decides here: a program left over beside an empty text does not run, and a
  // text whose program is null is dropped by the overload below.
  if (!source.empty()) Run(program, event);
}

void TGameScripts::Run(const std::shared_ptr<TProgram>& program, const TScriptEvent& event) {
  if (!program) return;
  if (Runner)
    Runner(program, event);
  else if (host_)
    host_->ExecuteProgram(program, event);
}

}  // namespace kv
