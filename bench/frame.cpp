// One game tick without rendering: the scene's progress pass (collision engine, object handlers
// with their every-frame scripts) and the main window's frame handler, on a map of 1,000 objects
// running a three-statement OnLoop script and 200 spheres resting on a floor, each contact running
// the map's collision script. Beside it the same 1,000 script runs through the event host alone,
// and Lua 5.4 calling 1,000 compiled chunks of the same three statements. The frame handler polls
// the keyboard: run under scripts/with-display.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "collision/dce_colliders.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/game_classes.h"
#include "game/main_form.h"
#include "gameapi/basic_classes.h"
#include "lua_chunks.h"
#include "platform/dialogs.h"
#include "script/program.h"

namespace {

using namespace kv;

constexpr int kLoopObjects = 1000;
constexpr int kRestingSpheres = 200;
constexpr double kTick = 1.0 / 60;

const char* kCollisionScript = "var n: Integer;\nn := 2;\nn := n + 1;\n";

// A main window with its script host, the map's collision script, `loopObjects` cubes with an
// OnLoop script and `spheres` dynamic spheres resting on a static floor.
struct TBenchGame {
  TBenchGame(int loopObjects, int spheres) {
    SetDialogScript({false, "", {"ignore"}});
    SetGameScriptUnits(&LinkGameScriptUnits);
    host = new TFormEventos(form.Session());
    std::shared_ptr<const TGameObjectContext> context = form.Session().ObjectContext();
    for (int i = 0; i < loopObjects; ++i) {
      auto* cube = form.Parts().Scene->AddNewChild<TGameCube>();
      cube->SetPositionXYZ(float(i % 40), 0, float(-10 - i / 40));
      cube->Game().OnLoopSource = kOnLoopScript;
      cube->Game().OnLoopProgram = Compile(kOnLoopScript);
      InstallProgressHandler(*cube, cube->Game(), TGameHandler::Standard, context);
    }
    form.State().MapScripts.OnCollision = {kCollisionScript, Compile(kCollisionScript)};
    if (spheres > 0) AddRestingSpheres(spheres);
  }
  std::shared_ptr<TProgram> Compile(const char* text) {
    std::shared_ptr<TProgram> program = host->Compile(text);
    if (program->ProgramState() != psReadyToRun) throw std::runtime_error("bench script did not compile");
    return program;
  }
  void AddRestingSpheres(int count) {
    auto* floor = form.Parts().Scene->AddNewChild<TGameCube>();
    floor->SetPositionXYZ(0, -0.5f, 0);
    TGLDCEStatic* ground = FindOrAddDCEStatic(floor->Behaviours());
    ground->SetManager(form.Parts().GLDCEManager1);
    ground->SetShape(csBox);
    ground->SetSize({200, 1, 200, 0});
    for (int i = 0; i < count; ++i) {
      auto* sphere = form.Parts().Scene->AddNewChild<TGameSphere>();
      sphere->SetPositionXYZ(float(i % 20) * 3 - 30, 0.5f, float(i / 20) * 3 + 5);
      sphere->Game().OnCollisionSource = kCollisionScript;
      sphere->Game().OnCollisionProgram = Compile(kCollisionScript);
      TGLDCEDynamic* body = FindOrAddDCEDynamic(sphere->Behaviours());
      body->SetManager(form.Parts().GLDCEManager1);
      body->SetSize({0.5f, 0.5f, 0.5f, 0});
      body->SetSolid(true);
    }
    for (int i = 0; i < 120; ++i) Tick();  // settle on the floor
  }
  void Tick() {
    time += kTick;
    form.Parts().GameScene->AdvanceScene(kTick, time);
    form.GLCadencer1Progress(nullptr, kTick, time);
  }
  TDataModule1 dataModule;
  TMainForm form{nullptr, dataModule, "/games/Bench/", "Bench"};
  TFormEventos* host = nullptr;
  double time = 0;
};

// Counts the map collision script's runs, to report the contacts of a tick.
int ContactsOfOneTick(TBenchGame& game) {
  int contacts = 0;
  game.form.Session().Scripts().Runner = [&](const std::shared_ptr<TProgram>& program, const TScriptEvent& event) {
    if (program == game.form.State().MapScripts.OnCollision.Program) ++contacts;
    game.host->ExecuteProgram(program, event);
  };
  game.Tick();
  game.form.Session().Scripts().Runner = nullptr;
  return contacts;
}

void BM_FrameTick(benchmark::State& state) {
  static TBenchGame game(kLoopObjects, kRestingSpheres);
  state.counters["contacts"] = ContactsOfOneTick(game);
  for (auto _ : state) game.Tick();
}
BENCHMARK(BM_FrameTick)->Unit(benchmark::kMillisecond);

void BM_FrameTickLoopObjectsOnly(benchmark::State& state) {
  static TBenchGame game(kLoopObjects, 0);
  for (auto _ : state) game.Tick();
}
BENCHMARK(BM_FrameTickLoopObjectsOnly)->Unit(benchmark::kMillisecond);

void BM_FrameTickRestingContactsOnly(benchmark::State& state) {
  static TBenchGame game(0, kRestingSpheres);
  state.counters["contacts"] = ContactsOfOneTick(game);
  for (auto _ : state) game.Tick();
}
BENCHMARK(BM_FrameTickRestingContactsOnly)->Unit(benchmark::kMillisecond);

// The 1,000 OnLoop runs of a tick through the event host, without the scene.
void BM_OnLoopScriptRuns(benchmark::State& state) {
  static TBenchGame game(0, 0);
  std::vector<std::shared_ptr<TProgram>> programs;
  for (int i = 0; i < kLoopObjects; ++i) programs.push_back(game.Compile(kOnLoopScript));
  // Each has run once, as after a game's first frame: its data stack is sized.
  for (const auto& program : programs) game.host->ExecuteProgram(program);
  for (auto _ : state)
    for (const auto& program : programs) game.host->ExecuteProgram(program);
  state.SetItemsProcessed(state.iterations() * kLoopObjects);
}
BENCHMARK(BM_OnLoopScriptRuns)->Unit(benchmark::kMillisecond);

// Lua 5.4 calling 1,000 separately compiled chunks of the same statements, one per object.
void BM_LuaOnLoopCallbacks(benchmark::State& state) { RunLuaChunks(state, kLuaOnLoopChunk, kLoopObjects); }
BENCHMARK(BM_LuaOnLoopCallbacks)->Unit(benchmark::kMillisecond);

}  // namespace
