// Text routines that scripts feed with what they like: wildcard masks built to backtrack and the
// game dialog's word wrap of a long text.
#include <benchmark/benchmark.h>

#include <string>

#include "game/dialog_text_wrap.h"
#include "hostlib/wildcard.h"

namespace {

// Twelve stars before literals that all match, then one that never does: a matcher that tries
// every placement of the stars takes time exponential in their number.
void BM_WildcardBacktrackingMask(benchmark::State& state) {
  const std::string text(size_t(state.range(0)), 'a'), mask = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
  for (auto _ : state) benchmark::DoNotOptimize(kv::WildcardMatch(text, mask, false));
}
BENCHMARK(BM_WildcardBacktrackingMask)->Arg(40)->Arg(4000);

// 500,000 stars, one per literal.
void BM_WildcardHalfAMillionStars(benchmark::State& state) {
  std::string mask;
  for (int i = 0; i < 500000; ++i) mask += "*a";
  const std::string text(500000, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(kv::WildcardMatch(text, mask + "b", false));
}
BENCHMARK(BM_WildcardHalfAMillionStars)->Unit(benchmark::kMillisecond);

// A 128 KB message broken into lines of 400 pixels in a font of 7 pixels a character.
void BM_WrapDialogText(benchmark::State& state) {
  std::string text;
  while (text.size() < size_t(state.range(0))) text += "embers ";
  const auto measure = [](const std::string& line) { return int(line.size()) * 7; };
  for (auto _ : state) benchmark::DoNotOptimize(kv::WrapDialogText(text, 400, measure));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WrapDialogText)->Arg(8 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond);

}  // namespace
