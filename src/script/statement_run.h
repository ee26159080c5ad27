// The statement runner inlined into the nodes that run statements in their hot loops (blocks,
// conditionals, loops, routine bodies); ExecStatement is the same for everyone else.
#pragma once
#include "script/expr.h"

namespace kv {

// Remembers the innermost statement a failure left, for the run's error message.
[[gnu::cold]] void NoteStatementFailure(TExpr& e, TProgram& r, Exception& failure);

[[gnu::always_inline]] inline TCompletion RunStatement(TExpr& e, TProgram& r) {
  try {
    return e.Exec(r);
  } catch (EScriptError&) {
    throw;
  } catch (Exception& failure) {
    NoteStatementFailure(e, r, failure);
    throw;
  }
}

}  // namespace kv
