// The game's script interface: compiling an object script on the fully linked engine (a map
// compiles one per object at load), and the object lookup behind every BasicClasses call on a
// large scene.
#include <benchmark/benchmark.h>

#include <string>

#include "core/scene/scene_object_kinds.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/main_form.h"
#include "gameapi/basic_classes.h"
#include "platform/dialogs.h"
#include "script/program.h"

namespace {

using namespace kv;

// A main window with its script host and `objects` named objects below the map root.
struct TBenchGame {
  explicit TBenchGame(int objects) {
    SetDialogScript({false, "", {"ignore"}});
    SetGameScriptUnits(&LinkGameScriptUnits);
    host = new TFormEventos(form.Session());
    for (int i = 0; i < objects; ++i)
      TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(form.Parts().Scene)->SetName("Obj" + std::to_string(i));
  }
  TDataModule1 dataModule;
  TMainForm form{nullptr, dataModule, "/games/Bench/", "Bench"};
  TFormEventos* host = nullptr;
};

TBenchGame& Game() {
  static TBenchGame game(5000);
  return game;
}

const char* kObjectScript = "SetObjectPosition('Obj1', 1, 2, 3);\nTranslateObject('Obj1', 0, 1, 0);\nHideObject('Obj1');\n";

void CompileLoop(benchmark::State& state, TScriptEngine& engine, const std::string& script) {
  for (auto _ : state) {
    auto program = engine.Compile(script);
    benchmark::DoNotOptimize(program.get());
  }
}

void BM_CompileObjectScript(benchmark::State& state) { CompileLoop(state, Game().host->ScriptForUse, kObjectScript); }
BENCHMARK(BM_CompileObjectScript)->Unit(benchmark::kMicrosecond);

// The same amount of script on an engine with the built-in units only: what the game's units add.
void BM_CompileBuiltInOnly(benchmark::State& state) {
  static TScriptEngine engine;
  CompileLoop(state, engine, "PrintLn(Sqrt(2));\nPrintLn(Abs(-1));\nPrintLn(Round(2.5));\n");
}
BENCHMARK(BM_CompileBuiltInOnly)->Unit(benchmark::kMicrosecond);

// One script run makes 1,000 calls: the time per item is one call, lookup included. The object
// looked up is the one in the middle of the map's 5,000.
void BM_GetObjectPositionX5000(benchmark::State& state) {
  auto program = std::shared_ptr<TProgram>(Game().host->ScriptForUse.Compile(
      "var i: Integer; var f: Float;\nfor i := 1 to 1000 do f := f + GetObjectPositionX('obj2500');"));
  for (auto _ : state) Game().host->ExecuteProgram(program);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GetObjectPositionX5000)->Unit(benchmark::kMillisecond);

}  // namespace
