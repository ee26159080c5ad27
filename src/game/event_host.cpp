// The script host: the game's engine and units, script runs and their error boxes.
#include "game/event_host.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/view/scene_viewer.h"
#include "game/debug_form.h"
#include "game/dialog_text_wrap.h"
#include "game/game_session.h"
#include "game/map_loader.h"
#include "game/script_source.h"
#include "gui/windows_bitmap_font.h"
#include "platform/dialogs.h"
#include "platform/scope_exit.h"
#include "platform/test_hooks.h"
#include "platform/windows_path.h"
#include "script/program.h"
#include "scriptlib/script_libraries.h"

namespace kv {

KV_REGISTER_CLASS(TFormEventos, TComponent)

namespace {
// The event loop's beat for the time limit of runs: a run waiting in a box's loop is not
// holding the game.
constexpr double kBeatSeconds = 0.25;

void BeatTimeout(void* data) {
  static_cast<TScriptWatch*>(data)->Beat();
  Fl::repeat_timeout(kBeatSeconds, &BeatTimeout, data);
}

int ScriptSecondsSetting() {
  const long long seconds = TestHooks().ScriptSeconds;
  return seconds < 0 ? kDefaultScriptSeconds : int(seconds);
}

TLinkScriptUnits& GameScriptUnits() {
  static TLinkScriptUnits link;
  return link;
}

[[gnu::noinline]] void WritePrintLog(const std::string& log, TProgram& program) {
  if (!program.Result() || program.Result()->Text.empty()) return;
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << program.Result()->Text;
}

// Most games keep no log: a run then costs no call for it.
void AppendPrintLog(const std::string& log, TProgram& program) {
  if (!log.empty()) WritePrintLog(log, program);
}

// The host's mark on a program stopped for running away (TProgram::HostMarks).
constexpr unsigned kRanAway = 1;

// " [line: 3, column: 1]" after a message in a box, as kvscript writes it; "" without a position.
std::string BoxPositionText(const TScriptPos& pos) {
  if (pos.IsNull()) return "";
  return " [line: " + std::to_string(pos.Line) + ", column: " + std::to_string(pos.Col) + "]";
}

// Where a stopped run was stopped: the statement of its "Script was stopped." message.
TScriptPos StoppedAt(const TProgram& program) {
  for (int i = program.Msgs.Count() - 1; i >= 0; --i)
    if (program.Msgs.Msgs(i).Kind == TMsgKind::ExecutionError) return program.Msgs.Msgs(i).Pos;
  return NullPos;
}

}  // namespace

void SetGameScriptUnits(TLinkScriptUnits link) { GameScriptUnits() = std::move(link); }

TFormEventos* GameHostOf(const TProgram* program) {
  return program ? dynamic_cast<TFormEventos*>(program->Host) : nullptr;
}

TFormEventos::TFormEventos(TGameSession& session)
    : TComponent(&session.Owner()), session_(session), watch_(ScriptSecondsSetting()) {
  SetName("FormEventos");
  RegisterScriptLibraries();
  ScriptInit.Config.CompilerOptions = 0;
  ScriptInit.Config.MaxDataSize = 0;
  ScriptForUse.Config.CompilerOptions = coOptimize | coSymbolDictionary | coContextMap;
  ScriptForUse.Config.MaxDataSize = 0;
  InitializeUnit.AddProcedure("RegisterClassWithUnit",
                              {{"AClassName", "String", TParamMode::Var}, {"AAncestorType", "String", TParamMode::Var}},
                              nullptr);
  InitializeUnit.Script.Set(&ScriptInit);
  scrStringsUnit1.Script.Set(&ScriptForUse);
  scrSimpleDebugger1.OnDebug = [this](TProgram& program, const TExpr& statement) {
    TFormDebug* debugger = session_.Scripts().Debugger;
    if (!debugger) return;
    const TScriptWatch::TWait wait(watch_);  // a step waiting for "Next" is not holding the game
    debugger->StepHook(program, statement);
  };
  for (TScrUnitComponent* unit : std::initializer_list<TScrUnitComponent*>{
           &scrOpenGL1xUnit1, &scrSceneGraphUnit1, &scrVectorGeometryUnit1, &scrClassesUnit1})
    unit->Script.Set(&ScriptForUse);
  if (GameScriptUnits()) GameScriptUnits()(ScriptForUse);
  PrintLogFile = TestHooks().PrintLog;
  session_.Scripts().SetHost(this);
  Fl::add_timeout(kBeatSeconds, &BeatTimeout, &watch_);
}

TFormEventos::~TFormEventos() {
  Fl::remove_timeout(&BeatTimeout, &watch_);
  // Faults reported once: how often each came again.
  for (const auto& [place, again] : repeats_)
    if (again > 0)
      std::fprintf(stderr, "%s (came again %d %s)\n", place.c_str(), again, again == 1 ? "time" : "times");
  if (session_.Scripts().Host() == this) session_.Scripts().SetHost(nullptr);
}

std::shared_ptr<TProgram> TFormEventos::Compile(const std::string& text) { return ScriptForUse.CompileShared(text); }

void TFormEventos::ExecuteProgram(const std::shared_ptr<TProgram>& shared, const TScriptEvent& event) {
  if (!shared) return;
  if (shared->ProgramState() == psRunning) return;
  // A script stopped for running away stays off until its map compiles it anew.
  if (shared->HostMarks & kRanAway) return;
  // From here on the script may free what `shared` lies in: the run uses the program held.
  const TRunHold hold(shared);
  TProgram& program = hold.Program();
  ++runDepth_;
  runs_.push_back({&program, &event});
  TScopeExit leave([this] {
    --runDepth_;
    runs_.pop_back();
  });
  if (session_.State().DebugMode) {
    program.AttachDebugger(&scrSimpleDebugger1);
    if (TFormDebug* debugger = session_.Scripts().Debugger) debugger->LoadSource(program);
  }
  // The program's handlers reach the game through its Host; a run holding the event loop looks at
  // the window: a close stops it. Set once per program.
  if (program.Host != this) {
    program.OnPoll = [this] {
      if (session_.View().CloseAsked()) StopRuns();
    };
    program.Host = this;
  }
  watch_.Enter(program);
  TRunEnd end = TRunEnd::Returned;
  try {
    // A program that did not compile is refused at its first run, which adds the refusal to its
    // messages; later runs show the same messages again instead of adding it once more.
    if (program.ProgramState() != psNotReady || !program.Msgs.HasErrors) program.Execute();
  } catch (...) {
    end = watch_.Leave();
    AppendPrintLog(PrintLogFile, program);
    ReportRun(program, end, event);
    throw;
  }
  end = watch_.Leave();
  AppendPrintLog(PrintLogFile, program);
  // Most runs return without a message: they skip the report's call.
  if (end != TRunEnd::Returned || program.Msgs.HasErrors || program.Msgs.HasExecutionErrors) ReportRun(program, end, event);
}

void TFormEventos::ReportRun(TProgram& program, TRunEnd end, const TScriptEvent& event) {
  switch (end) {
    case TRunEnd::Returned: return ShowErrors(program, event);
    case TRunEnd::TimeLimit: {
      program.HostMarks |= kRanAway;
      const std::string where = RunLocation(event) + PositionText(StoppedAt(program));
      const std::string text = ScriptTimeLimitText(event, watch_.LimitSeconds());
      std::fprintf(stderr, "%s: %s\n", where.c_str(), text.c_str());
      return ShowScriptErrorBox(where + ":\r\n" + text);
    }
    case TRunEnd::StoppedByGame: return;
  }
}

void TFormEventos::ShowProgramErrors(TProgram& program) { ShowErrors(program, {}); }

void TFormEventos::ShowErrors(TProgram& program, const TScriptEvent& event) {
  if (!program.Msgs.HasErrors && !program.Msgs.HasExecutionErrors) return;
  std::string text;
  if (event.Event.empty()) {
    // A run of no event has no place to name.
    text = program.Msgs.AllText();
    for (int i = 0; i < program.Msgs.Count(); ++i) {
      const TScrMsg& message = program.Msgs.Msgs(i);
      std::fprintf(stderr, "%s%s\n", message.Text.c_str(), BoxPositionText(message.Pos).c_str());
    }
  } else {
    const std::string where = RunLocation(event);
    const TScrMsg& first = program.Msgs.Msgs(0);
    if (!FirstTimeAt("ERROR: " + ScriptMessageText(where, first.Pos, first.Text))) return;
    text = where + ":\r\n";
    for (int i = 0; i < program.Msgs.Count(); ++i) {
      const TScrMsg& message = program.Msgs.Msgs(i);
      std::fprintf(stderr, "%s\n", ScriptMessageText(where, message.Pos, message.Text).c_str());
      text += message.Text + BoxPositionText(message.Pos) + "\r\n";
    }
  }
  if (MessageBox(text, "ERROR", MB_ABORTRETRYIGNORE | MB_ICONERROR) == IDABORT) session_.View().FailAndClose();
}

void TFormEventos::ReportScriptError(const std::string& text) {
  // The innermost run of an event names the place: a run of no event nested in it (a script that
  // runs another) is part of that event.
  const auto run = std::find_if(runs_.rbegin(), runs_.rend(), [](const TRun& r) { return !r.Event->Event.empty(); });
  if (run == runs_.rend()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return ShowScriptErrorBox(text);
  }
  const TScriptPos& call = run->Program->HostCallPos ? *run->Program->HostCallPos : NullPos;
  const std::string where = RunLocation(*run->Event) + PositionText(call);
  if (!FirstTimeAt("Script Error: " + where + ": " + text)) return;
  std::fprintf(stderr, "%s: %s\n", where.c_str(), text.c_str());
  ShowScriptErrorBox(where + ":\r\n" + text);
}

std::string TFormEventos::RunLocation(const TScriptEvent& event) const {
  return ScriptLocation(event, session_.State().CurrentMapFile);
}

bool TFormEventos::FirstTimeAt(const std::string& place) {
  const auto [at, first] = repeats_.try_emplace(place, 0);
  if (!first) ++at->second;
  return first;
}

std::string TFormEventos::WrapDialogText(const std::string& text, int width) const {
  TGLCustomBitmapFont* font = session_.Parts().GLWindowsBitmapFont1;
  return kv::WrapDialogText(text, width, [font](const std::string& line) { return font->TextPixelWidth(line); });
}

const std::string& TFormEventos::GetCollidedObject1() const { return session_.State().CollidedName1; }
const std::string& TFormEventos::GetCollidedObject2() const { return session_.State().CollidedName2; }

std::string TFormEventos::GetClickedObjectName() const {
  TGLSceneViewer& viewer = *session_.Parts().GameViewer;
  int x = 0, y = 0;
  Fl::get_mouse(x, y);
  // The platform gives screen coordinates; picking wants the viewer's own pixels.
  TGLBaseSceneObject* picked = viewer.Buffer().ObjectAtPixel(x - viewer.x_root(), y - viewer.y_root());
  return picked ? picked->Name() : std::string();
}

std::string TFormEventos::ProjectPath() const { return WindowsFolderPath(session_.State().GameFolder); }

std::string ScriptTimeLimitText(const TScriptEvent& event, int seconds) {
  // A map's OnCreate or OnDestroy runs once anyway: what the maker must know is what it skipped.
  const bool once = event.Event == "OnCreate" || event.Event == "OnDestroy";
  return ScriptPlace(event) + " ran for more than " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
         (once ? " and was stopped: the rest of it was skipped." : " and was stopped. It stays off for the rest of the map.");
}

std::string WindowsFolderPath(const std::string& folder) {
  std::string path = NativeToWindowsPath(folder);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

}  // namespace kv
