// Script engine: compile time, and per-frame runs of small scripts (the game runs its scripts
// every frame, so a run's fixed cost matters as much as its loops).
#include <benchmark/benchmark.h>

#include "script/compiler.h"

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

void Run(benchmark::State& state, const char* text) {
  auto program = kv::TScrCompiler().Compile(text, Config());
  if (program->ProgramState() != kv::psReadyToRun) state.SkipWithError("script did not compile");
  for (auto _ : state) program->Execute();
}

void BM_RunFrameScript(benchmark::State& state) { Run(state, kFrameScript); }
BENCHMARK(BM_RunFrameScript);

void BM_RunIntegerLoop(benchmark::State& state) { Run(state, kLoopScript); }
BENCHMARK(BM_RunIntegerLoop);

void BM_RunRecursiveCalls(benchmark::State& state) { Run(state, kCallScript); }
BENCHMARK(BM_RunRecursiveCalls);

void BM_RunObjectChurn(benchmark::State& state) { Run(state, kObjectScript); }
BENCHMARK(BM_RunObjectChurn);

void BM_RunCycleChurn(benchmark::State& state) { Run(state, kCycleScript); }
BENCHMARK(BM_RunCycleChurn);

}  // namespace
