// The default values of a scope's variables, written in one pass when a run or a call begins.
#pragma once
#include <cstddef>
#include <vector>

#include "script/node_pool.h"
#include "script/stack.h"

namespace kv {

class TBlockExpr;
class TProgram;
class TExpr;
class TTypeSymbol;

// Taken, the first time it runs, from the block of default-value statements the compiler makes for
// a scope (one per variable): one-slot defaults are kept as values and copied into their slots,
// larger values are written by their type. A block that holds anything else runs as it is.
class TFrameDefaults {
public:
  // Writes the defaults of the variables `init` declares: globals at their slots, a routine's
  // locals relative to the running frame.
  // The block is complete once its program is compiled: it is read once.
  void Write(TProgram& r, TBlockExpr& init) {
    if (builtFor_ != &init) [[unlikely]] Build(init);
    if (general_) [[unlikely]] return RunBlock(r, init);
    if (hookAt_) WriteEntries(r);
  }

  // Takes the defaults from `init` now rather than at the first Write: made right after the
  // program's nodes, they lie beside them.
  void Ready(TBlockExpr& init) {
    if (builtFor_ != &init) Build(init);
  }

  // Asks for the entries' memory ahead of Write.
  void Prefetch() const { __builtin_prefetch(entries_.data()); }

private:
  struct TEntry {
    int Addr;
    int TStack::*Frame;
    const TTypeSymbol* Typ;  // a value of several slots, written by its type; none: Value
    TVariant Value;
  };
  void Build(TBlockExpr& init);
  static void RunBlock(TProgram& r, TBlockExpr& init);
  void WriteEntries(TProgram& r);

  const TBlockExpr* builtFor_ = nullptr;
  const TExpr* hookAt_ = nullptr;  // the first statement, for the statement hook; none: nothing to write
  bool general_ = false;
  std::vector<TEntry, TNodeAllocator<TEntry>> entries_;
};

}  // namespace kv
