// TFormEventos: the script host of the game (never shown), the engine behind the session's
// TGameScripts. It owns the engine that compiles and runs every game script, the game's script
// units and the step debugger; ExecuteProgram runs a compiled game script and ShowProgramErrors
// reports its errors in the "ERROR" box, whose Abort ends the game. The script error box, the
// dialog text wrapping and the few script functions the host serves itself (collided and clicked
// object names, ProjectPath) live here too.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game_scripts.h"
#include "game/script_source.h"
#include "platform/component.h"
#include "script/debugger.h"
#include "script/program.h"
#include "script/script_engine.h"
#include "script/script_unit.h"
#include "script/strings_unit.h"
#include "scriptbind/binding_units.h"

namespace kv {

class TGameSession;
class TProgram;

// Attaches the game's script units (BasicClasses, DynamicUnit, the host units) to the game's engine. The
// program sets it before the game start; the game itself knows none of those units.
using TLinkScriptUnits = std::function<void(TScriptEngine& engine)>;
void SetGameScriptUnits(TLinkScriptUnits link);

class TFormEventos : public TComponent, public IGameScriptHost, public TProgramHost {
  KV_CLASS(TFormEventos)
public:
  // Owned by the session's owner (the main window); becomes the session's script host until
  // destroyed. Every program it runs names it as its Host: the handlers of the game's units reach
  // the game through the program that calls them (GameHostOf).
  explicit TFormEventos(TGameSession& session);
  ~TFormEventos() override;

  // Runs one compiled game script: attaches the debugger in debug mode, executes, reports the
  // errors (ShowProgramErrors) and appends the run's Print output to the KV_PRINTLOG file. The
  // program is held for the run (TRunHold), so a script that replaces or frees the program running
  // it ends safely. A program that is already running (an event nested in its own run, e.g. from a
  // message box's loop) is not started again.
  // A run that holds the game past the time limit (TScriptWatch, KV_SCRIPT_SECONDS) is stopped and
  // shows the "Script Error" box, which names the place of `event` and the statement the run was
  // stopped at, in place of the "ERROR" box (stderr gets the same); the program is then
  // not run again while it lives (a map load compiles its scripts anew), so a runaway OnLoop does
  // not hold every later tick. A run the game stopped (StopRuns) shows no box.
  // A run of an event reports where its messages come from (ScriptLocation, with each message's
  // line and column) in the box and on stderr, and the same fault at the same place only once:
  // later ones are counted, and the counts go to stderr when the host ends.
  void ExecuteProgram(const std::shared_ptr<TProgram>& shared, const TScriptEvent& event) override;
  // A run of no event (tests and nested runs).
  void ExecuteProgram(const std::shared_ptr<TProgram>& program) { ExecuteProgram(program, {}); }
  // Stops every run under way without a box.
  void StopRuns() override { watch_.StopAll(); }
  // The time limit of one run in seconds (0: none); KV_SCRIPT_SECONDS or 10 until set.
  int ScriptSeconds() const { return watch_.LimitSeconds(); }
  void SetScriptSeconds(int seconds) { watch_.SetLimitSeconds(seconds); }
  // Runs of ExecuteProgram in progress (nested runs count each); map switches and closing wait
  // for 0.
  int RunDepth() const override { return runDepth_; }
  // When the program's messages hold errors of a run (or a run refused to start), shows all of
  // them ("ERROR", abort/retry/ignore with the error icon); Abort ends the game with status 1.
  // Compile errors alone show nothing.
  void ShowProgramErrors(TProgram& program) override;
  // A compiled program of ScriptForUse for a script text.
  std::shared_ptr<TProgram> Compile(const std::string& text) override;
  // The "Script Error" box (abort/retry/ignore, no icon) for misuse by a script; the answer is
  // not looked at. Inside a run of an event (or of no event nested in one) the box and stderr name
  // the script and the call.
  void ReportScriptError(const std::string& text) override;
  // `text` broken into lines of at most `width` pixels of the main window's first bitmap font.
  std::string WrapDialogText(const std::string& text, int width) const;

  // The names of the two objects of the last collision ("" before any).
  const std::string& GetCollidedObject1() const;
  const std::string& GetCollidedObject2() const;
  // The name of the scene object under the mouse cursor in the windowed viewer; "" for none.
  std::string GetClickedObjectName() const;
  // The game folder as scripts see it: Windows form with a trailing backslash ("C:\games\x\").
  std::string ProjectPath() const;

  TGameSession& Session() const { return session_; }

  // ---- Components ----
  TScriptEngine ScriptInit;    // compiles nothing; carries InitializeUnit
  TScriptEngine ScriptForUse;  // compiles and runs every game script
  TScrUnit InitializeUnit{"InitializeUnit"};
  TScrStringsUnit scrStringsUnit1;
  // The engine's units, linked before the game's own so that Classes' TComponent is the one a
  // script names.
  TScrOpenGL1xUnit scrOpenGL1xUnit1;
  TScrSceneGraphUnit scrSceneGraphUnit1;
  TScrVectorGeometryUnit scrVectorGeometryUnit1;
  TScrClassesUnit scrClassesUnit1;
  TScrSimpleDebugger scrSimpleDebugger1;  // its OnDebug is the debug window's step hook
  std::string PrintLogFile;               // gets every run's Print output (KV_PRINTLOG); "" for none

private:
  // A run in progress: what runs and for which event.
  struct TRun {
    TProgram* Program;
    const TScriptEvent* Event;
  };
  // The run's errors or, for a stopped run, its box.
  void ReportRun(TProgram& program, TRunEnd end, const TScriptEvent& event);
  // ShowProgramErrors for a run of `event` (none: no place to name).
  void ShowErrors(TProgram& program, const TScriptEvent& event);
  // ScriptLocation of `event` on the map in play.
  std::string RunLocation(const TScriptEvent& event) const;
  // Whether a fault at `place` is met for the first time; counts it otherwise.
  bool FirstTimeAt(const std::string& place);

  TGameSession& session_;
  int runDepth_ = 0;
  TScriptWatch watch_;
  std::vector<TRun> runs_;                          // innermost last
  std::map<std::string, int> repeats_;              // faults reported once, with how often they came again
};

// The "Script Error" box text of a run stopped at the time limit of `seconds`.
std::string ScriptTimeLimitText(const TScriptEvent& event, int seconds);

// The game's script host that runs `program`; nullptr for none (a program run outside a game, as
// kvscript --game runs one).
TFormEventos* GameHostOf(const TProgram* program);

// A Linux folder in the Windows form scripts use (windows_path.h: "C:" the root, D:, E: ... further
// mounts), with a trailing backslash.
std::string WindowsFolderPath(const std::string& folder);

}  // namespace kv
