// Cg programs to GLSL: translating a bump-mapping program pair, and a map of 100 materials whose
// shaders share that pair, which the translation cache turns into one translation per program.
#include <benchmark/benchmark.h>

#include "../tests/support/cg_bump_programs.h"
#include "platform/cg_translator.h"

namespace kv {
namespace {

constexpr int kMaterials = 100;

void TranslatePair() {
  benchmark::DoNotOptimize(TranslateCgProgram(TCgProgramKind::Vertex, test::kBumpVertexProgram, "main", {}));
  benchmark::DoNotOptimize(TranslateCgProgram(TCgProgramKind::Fragment, test::kBumpFragmentProgram, "main", {}));
}

// One pair from source text to GLSL, nothing cached.
void BM_TranslateBumpProgramPair(benchmark::State& state) {
  for (auto _ : state) {
    ClearCgTranslationCache();
    TranslatePair();
  }
}
BENCHMARK(BM_TranslateBumpProgramPair)->Unit(benchmark::kMillisecond);

// Every material compiles its shader's two programs; the counter shows how many translations ran.
void BM_HundredMaterialsShareOnePair(benchmark::State& state) {
  for (auto _ : state) {
    ClearCgTranslationCache();
    for (int material = 0; material < kMaterials; ++material) TranslatePair();
  }
  state.counters["translations"] = double(CgTranslationCount());
}
BENCHMARK(BM_HundredMaterialsShareOnePair)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
