// Script engine: compile time, and per-frame runs of small scripts (the game runs its scripts
// every frame, so a run's fixed cost matters as much as its loops); host calls, short runs and
// compiles against large units beside Lua 5.4's C API.
#include <benchmark/benchmark.h>

#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <memory>
#include <string>
#include <vector>

#include "lua_chunks.h"
#include "script/compiler.h"
#include "script/program.h"
#include "script/script_unit.h"

namespace {

kv::TConfiguration& Config() {
  static kv::TConfiguration config = [] {
    kv::TConfiguration c;
    c.CompilerOptions = kv::coOptimize;
    return c;
  }();
  return config;
}

const char* kFrameScript = R"(
var x: Float; var y: Float; var i: Integer; var s: String;
x := 1.5; y := 2.5;
for i := 1 to 10 do x := x * 0.5 + y;
if x > 3 then s := 'far' else s := 'near';
)";

const char* kLoopScript = R"(
var i: Integer; var s: Integer = 0;
for i := 1 to 100000 do s := (s + i * 7) mod 1000003;
)";

const char* kCallScript = R"(
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
var r: Integer;
r := Fib(20);
)";

// Objects made and dropped: plain ones, and pairs that refer to each other (freed by the cycle
// collection, during the run once enough pile up, and at its end).
const char* kObjectScript = R"(
type TNode = class Next: TNode; end;
var a: TNode; var i: Integer;
for i := 1 to 20000 do begin a := TNode.Create; a.Next := TNode.Create; end;
)";

const char* kCycleScript = R"(
type TNode = class Next: TNode; end;
var a: TNode; var i: Integer;
for i := 1 to 20000 do begin a := TNode.Create; a.Next := TNode.Create; a.Next.Next := a; end;
)";

void BM_Compile(benchmark::State& state) {
  for (auto _ : state) {
    auto program = kv::TScrCompiler().Compile(kCallScript, Config());
    benchmark::DoNotOptimize(program.get());
  }
}
BENCHMARK(BM_Compile);

// Runs `text` again and again, with a time limit of `timeoutSeconds` (0: none).
void Run(benchmark::State& state, const char* text, int timeoutSeconds = 0) {
  auto program = kv::TScrCompiler().Compile(text, Config());
  if (program->ProgramState() != kv::psReadyToRun) state.SkipWithError("script did not compile");
  for (auto _ : state) program->Execute(timeoutSeconds);
}

void BM_RunFrameScript(benchmark::State& state) { Run(state, kFrameScript); }
BENCHMARK(BM_RunFrameScript);

void BM_RunIntegerLoop(benchmark::State& state) { Run(state, kLoopScript); }
BENCHMARK(BM_RunIntegerLoop);

void BM_RunRecursiveCalls(benchmark::State& state) { Run(state, kCallScript); }
BENCHMARK(BM_RunRecursiveCalls);

// The same two with a time limit armed, as `kvscript --timeout` and hosts that pass one run: within
// a few percent of the runs without one.
void BM_RunIntegerLoopTimed(benchmark::State& state) { Run(state, kLoopScript, 3600); }
BENCHMARK(BM_RunIntegerLoopTimed);

void BM_RunRecursiveCallsTimed(benchmark::State& state) { Run(state, kCallScript, 3600); }
BENCHMARK(BM_RunRecursiveCallsTimed);

void BM_RunObjectChurn(benchmark::State& state) { Run(state, kObjectScript); }
BENCHMARK(BM_RunObjectChurn);

void BM_RunCycleChurn(benchmark::State& state) { Run(state, kCycleScript); }
BENCHMARK(BM_RunCycleChurn);

// A host function reading two parameters by name, called 1,000,000 times from a script loop.
constexpr int kHostCalls = 1000000;

void BM_HostCallByName(benchmark::State& state) {
  kv::TScrUnit unit("Bench");
  unit.AddFunction("Add", {{"A", "Integer"}, {"B", "Integer"}}, "Integer", [](kv::TProgramInfo& info) {
    info.WriteResult(info.ReadVarValue("A").AsInteger() + info.ReadVarValue("B").AsInteger());
  });
  kv::TConfiguration config;
  config.CompilerOptions = kv::coOptimize;
  config.Units.push_back(&unit);
  auto program = kv::TScrCompiler().Compile(
      "var i, s: Integer; for i := 1 to " + std::to_string(kHostCalls) + " do s := Add(i, 2);", config);
  if (program->ProgramState() != kv::psReadyToRun) state.SkipWithError("script did not compile");
  for (auto _ : state) program->Execute();
  state.SetItemsProcessed(state.iterations() * kHostCalls);
}
BENCHMARK(BM_HostCallByName)->Unit(benchmark::kMillisecond);

int LuaAdd(lua_State* L) {
  lua_pushinteger(L, lua_tointeger(L, 1) + lua_tointeger(L, 2));
  return 1;
}

void BM_LuaHostCall(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "add", LuaAdd);
  std::string chunk = "local s = 0 for i = 1, " + std::to_string(kHostCalls) + " do s = add(i, 2) end";
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) state.SkipWithError("chunk did not load");
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError("chunk failed");
  }
  state.SetItemsProcessed(state.iterations() * kHostCalls);
  lua_close(L);
}
BENCHMARK(BM_LuaHostCall)->Unit(benchmark::kMillisecond);

// One run of a one-statement program: the fixed cost of a run.
void BM_RunOneStatement(benchmark::State& state) { Run(state, "var x: Integer; x := 1"); }
BENCHMARK(BM_RunOneStatement);

void BM_LuaRunOneStatement(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  if (luaL_loadstring(L, "x = 1") != LUA_OK) state.SkipWithError("chunk did not load");
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError("chunk failed");
  }
  lua_close(L);
}
BENCHMARK(BM_LuaRunOneStatement);

// One of those programs run again and again: the cost of a run whose memory is at hand, beside
// the thousand below whose memory is not.
void BM_RunOnLoopProgramAgain(benchmark::State& state) {
  kv::TConfiguration config;
  config.CompilerOptions = kv::coOptimize | kv::coSymbolDictionary | kv::coContextMap;
  auto program = kv::TScrCompiler().Compile(kOnLoopScript, config);
  if (program->ProgramState() != kv::psReadyToRun) state.SkipWithError("script did not compile");
  for (auto _ : state) program->Execute();
}
BENCHMARK(BM_RunOnLoopProgramAgain);

// A thousand separately compiled three-statement programs run in a row, as a game's objects run
// their OnLoop scripts each frame (the options are the game's), beside Lua calling a thousand
// compiled chunks. Each program has run once before: its data stack is sized.
constexpr int kPrograms = 1000;

void BM_RunThousandPrograms(benchmark::State& state) {
  kv::TConfiguration config;
  config.CompilerOptions = kv::coOptimize | kv::coSymbolDictionary | kv::coContextMap;
  std::vector<std::unique_ptr<kv::TProgram>> programs;
  for (int i = 0; i < kPrograms; ++i) {
    programs.push_back(kv::TScrCompiler().Compile(kOnLoopScript, config));
    if (programs.back()->ProgramState() != kv::psReadyToRun) state.SkipWithError("script did not compile");
    programs.back()->Execute();
  }
  for (auto _ : state)
    for (const auto& program : programs) program->Execute();
  state.SetItemsProcessed(state.iterations() * kPrograms);
}
BENCHMARK(BM_RunThousandPrograms)->Unit(benchmark::kMicrosecond);

void BM_LuaRunThousandChunks(benchmark::State& state) { RunLuaChunks(state, kLuaOnLoopChunk, kPrograms); }
BENCHMARK(BM_LuaRunThousandChunks)->Unit(benchmark::kMicrosecond);

// Compiling PrintLn(1) with units that declare 2,000 functions: built once and shared (cached),
// or generated for every compilation (cold).
void CompileAgainstLargeUnits(benchmark::State& state, bool staticSymbols) {
  std::vector<std::unique_ptr<kv::TScrUnit>> units;
  kv::TConfiguration config;
  config.CompilerOptions = kv::coOptimize;
  for (int u = 0; u < 20; ++u) {
    units.push_back(std::make_unique<kv::TScrUnit>("Unit" + std::to_string(u)));
    units.back()->StaticSymbols = staticSymbols;
    for (int f = 0; f < 100; ++f)
      units.back()->AddFunction("F" + std::to_string(u) + "_" + std::to_string(f), {{"A", "Integer"}, {"B", "String"}},
                                "Integer", nullptr);
    config.Units.push_back(units.back().get());
  }
  for (auto _ : state) {
    auto program = kv::TScrCompiler().Compile("PrintLn(1)", config);
    if (program->ProgramState() != kv::psReadyToRun) state.SkipWithError("script did not compile");
    benchmark::DoNotOptimize(program.get());
  }
}
void BM_CompileWithSharedUnits(benchmark::State& state) { CompileAgainstLargeUnits(state, true); }
BENCHMARK(BM_CompileWithSharedUnits)->Unit(benchmark::kMicrosecond);
void BM_CompileWithUnitsBuiltEachTime(benchmark::State& state) { CompileAgainstLargeUnits(state, false); }
BENCHMARK(BM_CompileWithUnitsBuiltEachTime)->Unit(benchmark::kMicrosecond);

}  // namespace
