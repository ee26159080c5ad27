// The statement runner inlined into the nodes that run statements in their hot loops (blocks,
// conditionals, loops, routine bodies); ExecStatement is the same for everyone else.
#pragma once
#include <new>
#include <stdexcept>

#include "script/expr.h"

namespace kv {

// Remembers the innermost statement a failure left, for the run's error message.
[[gnu::cold]] void NoteStatementFailure(TExpr& e, TProgram& r, Exception& failure);
// Memory that ran out (or a size past what a container can hold) fails the statement like any
// run-time error ("Out of memory"): a handler may catch it.
[[noreturn, gnu::cold]] void FailOutOfMemory(TExpr& e, TProgram& r);

[[gnu::always_inline]] inline TCompletion RunStatement(TExpr& e, TProgram& r) {
  try {
    return e.Exec(r);
  } catch (EScriptError&) {
    throw;
  } catch (Exception& failure) {
    NoteStatementFailure(e, r, failure);
    throw;
  } catch (std::bad_alloc&) {
    FailOutOfMemory(e, r);
  } catch (std::length_error&) {
    FailOutOfMemory(e, r);
  }
}

}  // namespace kv
