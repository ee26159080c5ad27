// The walk over a routine's body that tells whether its Result is stored before it is read.
#include "script/result_assignment.h"

#include "script/expr_calls.h"
#include "script/expr_data.h"
#include "script/expr_objects.h"
#include "script/expr_ops.h"
#include "script/expr_statements.h"
#include "script/routine.h"

namespace kv {

namespace {

// What running a statement means for the Result: stored on every way through, not read but
// maybe not stored, or in doubt (read, or a node the walk does not know).
enum class TResultState { Set, Untouched, Doubt };

class TResultWalk {
public:
  TResultWalk(const TDataSymbol& result, int level) : result_(result), level_(level) {}

  // Whether evaluating `e` surely leaves the Result unread.
  bool Leaves(const TExpr* e) const {
    switch (e->KindTag()) {
      case TExprKind::Const:
      case TExprKind::GlobalVar: return true;
      case TExprKind::Var: return static_cast<const TVarExpr*>(e)->DataSym != &result_;
      case TExprKind::Unary:
      case TExprKind::ConvFloat: {
        const TExpr* classRef = ClassReferenceOf(*e);
        return Leaves(static_cast<const TUnaryOpExpr*>(e)->Operand.get()) && (!classRef || Leaves(classRef));
      }
      case TExprKind::BinaryOp: {
        const auto* op = static_cast<const TBinaryOpExpr*>(e);
        return Leaves(op->Left.get()) && Leaves(op->Right.get());
      }
      case TExprKind::ScriptCall: return CallLeaves(static_cast<const TScriptCallExpr&>(*e));
      default: return false;
    }
  }

  TResultState Statement(const TExpr* e) const {
    switch (e->KindTag()) {
      case TExprKind::Null: return TResultState::Untouched;
      case TExprKind::Block: {
        for (const TExprPtr& s : static_cast<const TBlockExpr*>(e)->Statements) {
          TResultState state = Statement(s.get());
          if (state != TResultState::Untouched) return state;
        }
        return TResultState::Untouched;
      }
      case TExprKind::Assign: {
        const auto* assign = static_cast<const TAssignExpr*>(e);
        if (!Leaves(assign->Right.get())) return TResultState::Doubt;
        const TExpr* target = assign->Left.get();
        if (const auto* var = TryAs<TVarExpr>(target); var && var->DataSym == &result_) return TResultState::Set;
        const TExprKind kind = target->KindTag();
        return kind == TExprKind::Var || kind == TExprKind::GlobalVar ? TResultState::Untouched : TResultState::Doubt;
      }
      case TExprKind::If: return If(static_cast<const TIfExpr&>(*e));
      case TExprKind::ScriptCall: return Leaves(e) ? TResultState::Untouched : TResultState::Doubt;
      default: return TResultState::Doubt;
    }
  }

private:
  // The class reference `is` and `as` read besides their object, or none.
  static const TExpr* ClassReferenceOf(const TExpr& e) {
    if (const auto* is = dynamic_cast<const TIsOpExpr*>(&e)) return is->ClassRefExpr.get();
    if (const auto* as = dynamic_cast<const TAsOpExpr*>(&e)) return as->ClassRefExpr.get();
    return nullptr;
  }

  TResultState If(const TIfExpr& s) const {
    if (!Leaves(s.CondExpr.get())) return TResultState::Doubt;
    const TResultState then = Statement(s.ThenExpr.get());
    const TResultState otherwise = s.ElseExpr ? Statement(s.ElseExpr.get()) : TResultState::Untouched;
    if (then == TResultState::Doubt || otherwise == TResultState::Doubt) return TResultState::Doubt;
    return then == TResultState::Set && otherwise == TResultState::Set ? TResultState::Set : TResultState::Untouched;
  }

  // A call of a fixed script routine that is not nested in this one (only a nested routine sees
  // this one's frame), with arguments that leave the Result unread.
  bool CallLeaves(const TScriptCallExpr& call) const {
    if (call.CodeExpr || call.SelfExpr || call.ClassRefExpr || call.NewClass) return false;
    const auto* routine = TryAs<TScriptRoutine>(call.FuncSym->Executable.get());
    if (!routine || routine->Locals.Level > level_) return false;
    for (const TExprPtr& a : call.Args)
      if (!Leaves(a.get())) return false;
    return true;
  }

  const TDataSymbol& result_;
  int level_;
};

}  // namespace

bool SetsBeforeReading(const TExpr& body, const TDataSymbol& result, int level) {
  return TResultWalk(result, level).Statement(&body) == TResultState::Set;
}

}  // namespace kv
