// TGameScripts: the one road of the game's scripts. Loaders compile through it, every event (the
// map's and the objects' scripts, clicks, contacts, GUI buttons, the per-frame OnLoop) runs
// through it, and misuse by a script is reported through it. The engine behind it is a script
// host (the game's TFormEventos); a test either gives its own host or sets Runner, which takes
// every event run in place of the host.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "game/script_watch.h"

namespace kv {

class TFormDebug;
class TProgram;

// What compiles and runs the game's scripts: the engine with the game's units, the step
// debugger and the error boxes.
class IGameScriptHost {
public:
  virtual ~IGameScriptHost() = default;
  // A compiled program for a script text (errors stay in its messages).
  virtual std::shared_ptr<TProgram> Compile(const std::string& text) = 0;
  // Runs the program for `event` and reports its errors. The program is held for the run: the
  // script may replace or free what owns it.
  virtual void ExecuteProgram(const std::shared_ptr<TProgram>& program, const TScriptEvent& event) = 0;
  // Shows the program's errors in the "ERROR" box, if it has any.
  virtual void ShowProgramErrors(TProgram& program) = 0;
  // The "Script Error" box for misuse by a script.
  virtual void ReportScriptError(const std::string& text) = 0;
  // How many runs are under way (boxes pump the loop, so runs can nest).
  virtual int RunDepth() const = 0;
  // Stops every run under way, without a box (the game closes).
  virtual void StopRuns() = 0;
};

// Runs a compiled game script in place of the host.
using TRunGameScript = std::function<void(const std::shared_ptr<TProgram>& program, const TScriptEvent& event)>;

class TGameScripts {
public:
  // The engine behind the road; nullptr (before the game start made it): nothing compiles or runs.
  void SetHost(IGameScriptHost* host) { host_ = host; }
  IGameScriptHost* Host() const { return host_; }

  // A compiled program for a script text; nullptr without a host.
  std::shared_ptr<TProgram> Compile(const std::string& text);
  // Shows the program's errors in the "ERROR" box, if it has any.
  void ShowProgramErrors(TProgram& program);
  // The "Script Error" box (also without a host: the box needs no engine).
  void ShowScriptError(const std::string& text);
  // Runs under way; map switches and closing wait for 0.
  int RunDepth() const;
  // Stops every run under way at its next statement, without a box: closing waits for them.
  void StopRuns();

  // An event: runs `program` when its source text is not empty. The host holds the program for
  // the run: the script may replace or free what owns it.
  void Run(const std::string& source, const std::shared_ptr<TProgram>& program, const TScriptEvent& event);
  // An event whose source was checked: runs `program` (nothing for none) through Runner when set,
  // else through the host.
  void Run(const std::shared_ptr<TProgram>& program, const TScriptEvent& event);

  // The script debug window, which the host steps through in debug mode; nullptr for none.
  TFormDebug* Debugger = nullptr;
  // Takes every event run in place of the host when set (tests record runs).
  TRunGameScript Runner;

private:
  IGameScriptHost* host_ = nullptr;
};

// The "Script Error" box (abort/retry/ignore, no icon); the answer is not looked at.
void ShowScriptErrorBox(const std::string& text);

}  // namespace kv
