// The order in which a compilation builds the tables of its units: each after the units it
// depends on.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "script/unit_source.h"

namespace kv {

// The order depends only on the list and on each unit's name and dependencies: it is worked out
// once and kept while those stay the same.
struct TUnitOrder {
  struct TUnit {
    IUnitSource* Source;
    std::string Name;
    std::vector<std::string> Dependencies;
  };
  std::vector<TUnit> Units;  // as listed
  std::vector<int> Order;    // indices into Units, dependencies first
  bool HasDefault = false;   // an engine's own unit ("Default") declares the output routines
  std::string Error;         // why there is no order: a dependency missing or circular

  // Whether the order was worked out for these units as they are now.
  bool Fits(const std::vector<IUnitSource*>& units) const;
};

// The order of `units`: the one worked out last when it fits, else a new one (kept for the next
// compilation, from any thread).
std::shared_ptr<const TUnitOrder> UnitOrderFor(const std::vector<IUnitSource*>& units);

}  // namespace kv
