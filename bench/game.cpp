// The demo game on the stress map (5,000 primitives, 10 materials, 500 OnLoop scripts): the whole
// switch to it from the start map (unload, load, materials, assignment), and one frame split into
// the tick (scene progress with colliders and scripts, then the frame handler) and the render
// traversal through the recording GL table (no rasterisation), its stubs set to count the calls
// instead of keeping them as text. Beside them, the heap over reloads of the start map.
// Reads the demo game assembled in this build tree. The main window is made but never shown; its
// components still open the X display (scripts/with-display).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <type_traits>

#include "core/gl/gl_context.h"
#include "core/gl/gl_entry_points.h"
#include "core/gl/gl_recording.h"
#include "core/view/cadencer.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/main_form.h"
#include "gameapi/basic_classes.h"
#include "mesh/formats/built_in_formats.h"
#include "platform/dialogs.h"
#include "stress_map.h"
#include "support/recording_context.h"
#include "world/dummy_cube.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr double kTick = 0.02;

// The GL calls since the last reset, when the recorder's table only counts.
size_t glCalls = 0;

template <class F>
struct TCountingStub;

template <class R, class... A>
struct TCountingStub<R (*)(A...)> {
  static R Call(A...) {
    ++glCalls;
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// Turns the recorder's table into one that only counts, except for the calls whose answers the
// engine uses (strings, errors, new names, statuses), which keep the recorder's.
void CountCallsOnly(TGLDispatch& table) {
  const TGLDispatch answering = table;
#define KV_GL_COUNTING_STUB(ext, name) table.name = &TCountingStub<decltype(table.name)>::Call;
  KV_GL_ENTRY_POINTS(KV_GL_COUNTING_STUB)
#undef KV_GL_COUNTING_STUB
#define KV_GL_KEEP_ANSWER(name) table.name = answering.name;
  KV_GL_KEEP_ANSWER(glGetString) KV_GL_KEEP_ANSWER(glGetError) KV_GL_KEEP_ANSWER(glIsTexture)
  KV_GL_KEEP_ANSWER(glGetObjectParameterivARB) KV_GL_KEEP_ANSWER(glGenTextures) KV_GL_KEEP_ANSWER(glGenBuffersARB)
  KV_GL_KEEP_ANSWER(glGenQueriesARB) KV_GL_KEEP_ANSWER(glGenOcclusionQueriesNV)
  KV_GL_KEEP_ANSWER(glGenFramebuffersEXT) KV_GL_KEEP_ANSWER(glGenRenderbuffersEXT) KV_GL_KEEP_ANSWER(glGenLists)
  KV_GL_KEEP_ANSWER(glCreateShaderObjectARB) KV_GL_KEEP_ANSWER(glCreateProgramObjectARB)
#undef KV_GL_KEEP_ANSWER
}

// The demo game copied to a temporary folder with the stress map beside its maps, started as the
// program starts it. Every GL call goes to the recorder, from before the window's components
// exist to after they are freed.
class TStressGame {
public:
  TStressGame() {
    CountCallsOnly(gl_.Table());
    folder_ = fs::temp_directory_path() / ("kv_bench_game_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::copy(KV_DEMO_GAME, folder_, fs::copy_options::recursive);
    demo::WriteStressMap((folder_ / "Mapas" / "stress.zrm").string());
    const std::string game = folder_.string() + "/";
    // A box would wait for a person: answered at once and kept for the check after each switch.
    SetDialogScript({false, (folder_ / "boxes.log").string(), {"ignore"}});
    SetGameScriptUnits(&LinkGameScriptUnits);
    RegisterBuiltInModelFormats();
    data_ = new TDataModule1(&application_);
    form_ = new TMainForm(&application_, *data_, game, "demo", TWorkingFolder::EnterGameFolder);
    // Script runs are counted, to show that a tick runs the 500 OnLoop scripts.
    TGameScripts& scripts = form_->Session().Scripts();
    scripts.Runner = [this, &scripts](const std::shared_ptr<TProgram>& program, const TScriptEvent& event) {
      ++ScriptRuns;
      scripts.Host()->ExecuteProgram(program, event);
    };
    form_->InitGameTimer();
    if (!form_->State().GameStarted) throw std::runtime_error("the demo game did not start");
    // Ticks of exactly one fixed step, whatever the real time, as KV_DT gives them.
    form_->Parts().GLCadencer1->SetMode(cmManual);
    form_->Parts().GLCadencer1->SetTimeReference(cmExternal);
    form_->Parts().GLCadencer1->SetFixedDeltaTime(kTick);
    gl_.Clear();
  }
  ~TStressGame() {
    application_.DestroyComponents();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  TMainForm& Form() { return *form_; }
  TGLCallRecorder& GL() { return gl_; }
  TGLContext& Context() { return context_; }
  // One tick of the cadencer, its outside clock one step on.
  void Tick() {
    clock_ += kTick;
    form_->Parts().GLCadencer1->SetCurrentTime(clock_);
    form_->Parts().GLCadencer1->Tick();
  }
  // The boxes shown so far (none expected: every script compiles and runs).
  std::string Boxes() const {
    std::ifstream in(folder_ / "boxes.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The whole map switch, as the script function LoadMap and its timer do it.
  void SwitchTo(const std::string& map) {
    form_->Session().MapSwitch().LoadMap(map, 0, 1, 0, 0);
    form_->Session().MapSwitch().LoadMapTimerTimer();
    gl_.Clear();
  }
  long long ScriptRuns = 0;
  // The objects of the current map.
  int MapObjects() const { return form_->Parts().Scene->ChildCount() - 1; }  // less MainCamera

private:
  TGLCallRecorder gl_;
  test::TRecordingContext context_{792, 568};
  double clock_ = 0;
  fs::path folder_;
  TComponent application_;
  TDataModule1* data_ = nullptr;
  TMainForm* form_ = nullptr;
};

TStressGame& Game() {
  static TStressGame game;
  return game;
}

void BM_SwitchToStressMap(benchmark::State& state) {
  TStressGame& game = Game();
  for (auto _ : state) {
    state.PauseTiming();
    game.SwitchTo("start.zrm");
    state.ResumeTiming();
    game.SwitchTo("stress.zrm");
  }
  if (game.MapObjects() < 5000) state.SkipWithError("the stress map was not built whole");
  if (!game.Boxes().empty()) state.SkipWithError(("boxes: " + game.Boxes().substr(0, 200)).c_str());
  state.counters["objects"] = game.MapObjects();
}
BENCHMARK(BM_SwitchToStressMap)->Unit(benchmark::kMillisecond)->Iterations(5);

// The way back: the stress map's 5,000 objects unloaded, the start map loaded.
void BM_SwitchFromStressMap(benchmark::State& state) {
  TStressGame& game = Game();
  for (auto _ : state) {
    state.PauseTiming();
    game.SwitchTo("stress.zrm");
    state.ResumeTiming();
    game.SwitchTo("start.zrm");
  }
  if (game.MapObjects() > 20) state.SkipWithError("the stress map was not unloaded");
}
BENCHMARK(BM_SwitchFromStressMap)->Unit(benchmark::kMillisecond)->Iterations(5);

// One tick: the scene's progress (colliders, the 500 OnLoop scripts) and the frame handler.
void BM_StressTick(benchmark::State& state) {
  TStressGame& game = Game();
  game.SwitchTo("stress.zrm");
  const double before = game.Form().Parts().GLCadencer1->CurrentTime();
  game.ScriptRuns = 0;
  for (auto _ : state) {
    game.Tick();
    state.PauseTiming();
    game.GL().Clear();
    state.ResumeTiming();
  }
  if (game.Form().Parts().GLCadencer1->CurrentTime() <= before) state.SkipWithError("the cadencer did not tick");
  const double scriptsPerTick = double(game.ScriptRuns) / double(state.iterations());
  if (scriptsPerTick < 500) state.SkipWithError("the OnLoop scripts did not all run");
  state.counters["scripts"] = scriptsPerTick;
}
BENCHMARK(BM_StressTick)->Unit(benchmark::kMillisecond);

// The heap's live bytes as the allocator counts them (what the game holds, exactly: the resident
// size would also hold what the allocator keeps back, and move with its arenas).
size_t HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Memory over map reloads: the start map loaded 20 times, five ticks after each. The first
// reloads fill what is made once and kept (compiled scripts' units, glyphs, class tables); from the
// fifth on, a reload that leaks shows as growth. Flat means within 1% of the heap at the fifth.
void BM_StartMapReloadHeap(benchmark::State& state) {
  TStressGame& game = Game();
  size_t atFifth = 0, atLast = 0;
  for (auto _ : state) {
    for (int reload = 1; reload <= 20; ++reload) {
      game.SwitchTo("start.zrm");
      for (int tick = 0; tick < 5; ++tick) game.Tick();
      game.GL().Clear();
      if (reload == 5) atFifth = HeapBytesInUse();
    }
    atLast = HeapBytesInUse();
  }
  state.counters["heap_at_5th_MB"] = double(atFifth) / 1e6;
  state.counters["heap_at_20th_MB"] = double(atLast) / 1e6;
  if (atLast > atFifth + atFifth / 100) state.SkipWithError("the heap grew over reloads 5 to 20 by more than 1%");
}
BENCHMARK(BM_StartMapReloadHeap)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame's drawing of the game viewer's scene into the recorder.
void BM_StressRenderTraversal(benchmark::State& state) {
  TStressGame& game = Game();
  game.SwitchTo("stress.zrm");
  TMainForm& form = game.Form();
  TGLSceneBuffer* buffer = &form.Parts().GameViewer->Buffer();
  size_t calls = 0;
  game.Context().Activate();
  glCalls = 0;
  for (auto _ : state) {
    form.Parts().GameScene->RenderScene(buffer, 792, 568, dsRendering, nullptr);
    state.PauseTiming();
    calls = glCalls;
    glCalls = 0;
    game.GL().Clear();
    state.ResumeTiming();
  }
  game.Context().Deactivate();
  state.counters["gl_calls"] = double(calls);
}
BENCHMARK(BM_StressRenderTraversal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
