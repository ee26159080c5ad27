// A stress map for benchmarks: thousands of primitives on a grid.
#pragma once
#include <string>

namespace kv::demo {

struct TStressMapSize {
  int Objects = 5000;          // primitives on a square grid
  int Materials = 10;          // material codes 1..Materials, in turn
  int ScriptedObjects = 500;   // spread evenly; each runs a 3-statement OnLoop script
};

// The map's text form (docs/kvtables.md).
std::string StressMapText(const TStressMapSize& size = {});
// Writes the map as a table file at `path` (atomically).
void WriteStressMap(const std::string& path, const TStressMapSize& size = {});

}  // namespace kv::demo
