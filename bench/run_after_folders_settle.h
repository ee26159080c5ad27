// The end of a benchmark program that reads model files from folders it has just written.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace kv::bench {

// Waits until the folders written are two seconds old, as a game's folders are (their listings are
// kept only from then on, so a load right after the writes would list a folder at every file it
// looks for), then runs the benchmarks the command line picks.
inline int RunAfterFoldersSettle(int argc, char** argv) {
  std::this_thread::sleep_for(std::chrono::seconds(2));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kv::bench
