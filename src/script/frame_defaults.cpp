// Default values of a scope's variables, written by block.
#include "script/frame_defaults.h"

#include "script/expr_data.h"
#include "script/expr_statements.h"

namespace kv {

void TFrameDefaults::Build(TBlockExpr& init) {
  builtFor_ = &init;
  hookAt_ = init.Statements.empty() ? nullptr : init.Statements.front().get();
  general_ = false;
  entries_.clear();
  for (const TExprPtr& statement : init.Statements) {
    auto* defaults = dynamic_cast<TInitDataExpr*>(statement.get());
    TExpr* target = defaults ? defaults->Target.get() : nullptr;
    TEntry entry{0, &TStack::MainBasePointer, nullptr, TVariant()};
    if (auto* global = TryAs<TGlobalVarExpr>(target)) {
      entry.Addr = global->Addr;
    } else if (auto* local = TryAs<TVarExpr>(target)) {
      entry.Addr = local->Addr;
      entry.Frame = &TStack::BasePointer;
    } else {
      general_ = true;  // a target that is not a plain variable: the statements run themselves
      entries_.clear();
      return;
    }
    if (target->Typ->Size == 1) target->Typ->WriteDefaults(&entry.Value);
    else entry.Typ = target->Typ;
    entries_.push_back(std::move(entry));
  }
}

void TFrameDefaults::RunBlock(TProgram& r, TBlockExpr& init) { init.Exec(r); }

// One statement hook for the whole block: its statements are the compiler's, with no place in the
// text, and writing a default cannot fail.
void TFrameDefaults::WriteEntries(TProgram& r) {
  r.StatementHook(*hookAt_);
  TStack& s = r.Stack;
  for (const TEntry& e : entries_) {
    TVariant* slot = &s.Data[s.*e.Frame + e.Addr];
    if (e.Typ) [[unlikely]] e.Typ->WriteDefaults(slot);
    else *slot = e.Value;
  }
}

}  // namespace kv
