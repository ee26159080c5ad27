// Call nodes.
#include "script/expr_calls.h"

#include <algorithm>
#include <array>
#include <new>
#include <type_traits>

#include "platform/scope_exit.h"
#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/debugger.h"
#include "script/expr_data.h"
#include "script/expr_objects.h"
#include "script/expr_ops.h"
#include "script/expr_statements.h"
#include "script/program_info.h"
#include "script/result_assignment.h"
#include "script/routine.h"
#include "script/statement_run.h"

namespace kv {

namespace {

// What entering a called routine's frame changed, to be put back when the call ends (also when
// the callee fails). The callee's own calls put back what they changed, so the depth is still
// this call's then.
struct TCallerFrame {
  int Top;    // the stack's top before the parameters: the call's slots start here
  int Base;   // the caller's frame base
  int Level;  // where the caller's base is kept for its nested routines, or -1
  int Saved;  // what was kept there before
};

// Makes the frame whose parameters lie between `top` and `base` the running one; the caller's
// base is kept at `keepLevel` (-1: nowhere) for the caller's nested routines.
[[gnu::always_inline]] inline TCallerFrame EnterFrame(TProgram& r, int top, int base, int keepLevel) {
  TStack& s = r.Stack;
  TCallerFrame caller{top, s.BasePointer, keepLevel, 0};
  s.BasePointer = base;
  if (keepLevel >= 0) {
    caller.Saved = s.SavedBasePointers[keepLevel];
    s.SavedBasePointers[keepLevel] = caller.Base;
  }
  ++r.CallDepth;
  return caller;
}

// Pops a method's frame: its Self and plain values end on the way down, inline; from a string
// on (strings end after every object) the stack's general pop takes the rest.
[[gnu::always_inline]] inline void PopMethodFrame(TStack& s, int from) {
  TVariant* const first = s.Data.data() + from;
  TVariant* slot = s.Data.data() + s.StackPointer;
  while (slot != first) {
    --slot;
    if (!slot->IsHeap()) [[likely]] {
      slot->ClearPlain();
    } else if (slot->IsObject()) {
      slot->Clear();
    } else {
      ++slot;
      break;
    }
  }
  s.StackPointer = static_cast<int>(slot - s.Data.data());
  s.PopTo(from);
}

// How a finished call's slots are popped: the stack's general pop, a method's frame (its object,
// Self, ends inline), or a frame of one parameter and a Result (that hold no string or object).
enum class TFramePop { General, Method, Pair, PlainPair };

// Puts the caller's frame back and pops the call's slots, parameters up to the callee's locals.
template <TFramePop pop = TFramePop::General>
[[gnu::always_inline]] inline void LeaveFrame(TProgram& r, const TCallerFrame& caller) {
  TStack& s = r.Stack;
  s.BasePointer = caller.Base;
  if (caller.Level >= 0) s.SavedBasePointers[caller.Level] = caller.Saved;
  --r.CallDepth;
  if constexpr (pop == TFramePop::Method) PopMethodFrame(s, caller.Top);
  else if constexpr (pop == TFramePop::Pair) s.PopPairTo(caller.Top);
  else if constexpr (pop == TFramePop::PlainPair) s.PopPlainPairTo(caller.Top);
  else s.PopTo(caller.Top);
}

// Runs `body` in the entered frame and leaves it, also when the body fails; returns what the
// body returns (read before the frame goes). A handler rather than a scope guard: this is every
// call's path, and the guard's armed flag costs a few instructions on each (2% of a recursive run).
template <TFramePop pop = TFramePop::General, typename TBody>
[[gnu::always_inline]] inline auto RunInFrame(TProgram& r, const TCallerFrame& caller, TBody&& body) {
  using TValue = decltype(body());
  if constexpr (std::is_void_v<TValue>) {
    try {
      body();
    } catch (...) {
      LeaveFrame(r, caller);
      throw;
    }
    LeaveFrame<pop>(r, caller);
  } else {
    TValue value;
    try {
      value = body();
    } catch (...) {
      LeaveFrame(r, caller);
      throw;
    }
    LeaveFrame<pop>(r, caller);
    return value;
  }
}

// Pops a call's parameter slots when passing an argument failed, before the frame was entered.
[[gnu::cold]] void DropParams(TStack& s, int top) { s.PopTo(top); }

// Runs a routine's body between the debugger's EnterFunc and LeaveFunc (also when it fails).
template <typename TBody>
void Traced(TProgram& r, const TExpr& call, TBody&& body) {
  IDebugger* debugger = r.Debugger();
  if (!debugger) return body();
  debugger->EnterFunc(r, call);
  try {
    body();
  } catch (...) {
    debugger->LeaveFunc(r, call);
    throw;
  }
  debugger->LeaveFunc(r, call);
}

}  // namespace

TScriptCallExpr::TScriptCallExpr(const TScriptPos& pos, TFuncSymbol* func, int callerLevel, bool isInstruction)
    : TDataExpr(pos, func->Typ, false, TExprKind::ScriptCall), FuncSym(func), CallerLevel(callerLevel), IsInstruction(isInstruction) {}

void TScriptCallExpr::CountDepth() {
  for (const TExpr* part : {CodeExpr.get(), SelfExpr.get(), ClassRefExpr.get()})
    if (part) Depth = std::max(Depth, part->Depth + 1);
  for (const TExprPtr& a : Args) Depth = std::max(Depth, a->Depth + 1);
}

// A routine's variable or by-value parameter declared Integer that only converting writes reach
// (the parameter when the call passes an Integer): it holds an Integer once written.
static bool HoldsIntegersOnly(const TDataSymbol& var) {
  const auto* base = TryAs<TBaseSymbol>(var.Typ);
  return base && base->Id == btInteger && !var.Aliased;
}

// Whether `e` is `v + c` or `v - c` of an Integer variable and an Integer constant: sets `var`
// and `step` (+c or -c).
static bool ReadAsVariableStep(TExpr* e, TVarOperand& var, int32_t& step) {
  const bool add = dynamic_cast<TIntOpExpr<TOp::Add, TVarOperand, TConstOperand>*>(e);
  if (!add && !dynamic_cast<TIntOpExpr<TOp::Sub, TVarOperand, TConstOperand>*>(e)) return false;
  auto* op = static_cast<TBinaryOpExpr*>(e);
  const TVariant& c = static_cast<TConstExpr*>(op->Right.get())->Data[0];
  if (!c.IsInt() || (!add && c.RawInt() == INT32_MIN)) return false;
  var = TVarOperand(op->Left.get());
  step = add ? c.RawInt() : -c.RawInt();
  return true;
}

// SetsBeforeReading for `routine`'s body and Result, walked once per routine.
static bool StoresResultFirst(TScriptRoutine& routine, const TDataSymbol& result) {
  if (!routine.StoresResultFirst) routine.StoresResultFirst = SetsBeforeReading(*routine.Body, result, result.Level);
  return *routine.StoresResultFirst;
}

void TScriptCallExpr::Prepare(TProgram& r) {
  // The caller's base is read by its nested routines only: none deeper than the caller, none to keep.
  keepLevel_ = CallerLevel + 2 <= r.Stack.MaxLevel ? CallerLevel : -1;
  passes_.clear();
  bool allValues = true;
  for (size_t i = 0; i < Args.size(); ++i) {
    TParamSymbol* p = FuncSym->Params[i];
    TDataExpr* data = Args[i]->AsData();
    if (Is<TVarParamSymbol>(p)) passes_.push_back(data ? TPass::Reference : TPass::Temporary);
    else if (p->Typ->Size > 1 && data) passes_.push_back(TPass::Copy);
    else passes_.push_back(TPass::Value);
    allValues = allValues && passes_.back() == TPass::Value;
  }
  // A call whose arguments are all single values, and whose Result (if any) takes one slot,
  // runs on the direct path with what cannot change between calls kept here: a plain call of a
  // fixed routine, or a method called on an object (not a constructor or destructor).
  direct_ = {};
  TDataSymbol* res = FuncSym->Result;
  auto* routine = TryAs<TScriptRoutine>(FuncSym->Executable.get());
  auto* host = routine ? nullptr : TryAs<THostRoutine>(FuncSym->Executable.get());
  auto* method = TryAs<TMethodSymbol>(FuncSym);
  const bool plain = (routine || host) && !SelfExpr;
  const bool onObject = SelfExpr && method && method->SelfSym && method->Kind != TFuncKind::Constructor &&
                        method->Kind != TFuncKind::Destructor;
  if ((plain || onObject) && allValues && !CodeExpr && !ClassRefExpr && !NewClass && (!res || res->Typ->Size == 1)) {
    direct_.On = true;
    direct_.OnObject = onObject;
    direct_.Plain = routine && !onObject && res;
    direct_.Routine = onObject ? nullptr : routine;
    direct_.Host = onObject ? nullptr : host;
    direct_.ParamSize = FuncSym->ParamSize();
    direct_.LocalSize = routine ? routine->Locals.DataSize() : 0;
    direct_.HasInit = routine && !routine->InitExpr->Statements.empty();
    for (size_t i = 0; i < Args.size(); ++i) {
      TParamSymbol* p = FuncSym->Params[i];
      TBaseSymbol* paramBase = BaseTypeOf(p->Typ);
      TBaseSymbol* argBase = Args[i]->Typ ? BaseTypeOf(Args[i]->Typ) : nullptr;
      TBaseTypeId kind = btVariant;
      if (paramBase && argBase && paramBase->Id == argBase->Id && (paramBase->Id == btInteger || paramBase->Id == btFloat))
        kind = paramBase->Id;
      direct_.Args.push_back({Args[i].get(), p->StackAddr, kind});
    }
    direct_.OneInteger = direct_.Args.size() == 1 && direct_.Args[0].Kind == btInteger;
    if (onObject) {
      const TExprKind kind = SelfExpr->KindTag();
      direct_.SelfInVariable = kind == TExprKind::Var || kind == TExprKind::GlobalVar;
      if (direct_.SelfInVariable) direct_.SelfVar = TVarOperand(SelfExpr.get());
    }
    if (res) {
      direct_.HasResult = true;
      direct_.ResultAddr = res->StackAddr;
      direct_.ResultType = res->Typ;
      res->Typ->WriteDefaults(&direct_.ResultDefault);
    }
    direct_.Lean = direct_.Plain && direct_.OneInteger && direct_.ParamSize == 2 && keepLevel_ < 0 &&
                   direct_.LocalSize == 0 && !direct_.HasInit && routine->Body && !direct_.ResultDefault.IsHeap();
    direct_.ArgStepped = direct_.Lean && ReadAsVariableStep(Args[0].get(), direct_.ArgVar, direct_.ArgStep);
    direct_.LeanSet = direct_.Lean && HoldsIntegersOnly(*res) && HoldsIntegersOnly(*FuncSym->Params[0]) &&
                      StoresResultFirst(*routine, *res);
  }
  prepared_ = true;
}

// The object of SelfExpr; stops on nil and on a destroyed object.
TVariant TScriptCallExpr::SelfValue(TProgram& r) {
  TVariant self = direct_.SelfInVariable ? direct_.SelfVar.Slot(r) : SelfExpr->Eval(r);
  if (!self.IsObject()) r.Msgs.AddExecutionErrorStop(SelfExpr->Pos, "Object not instantiated");
  if (static_cast<TScriptObj*>(self.RawObject())->Destroyed)
    r.Msgs.AddExecutionErrorStop(SelfExpr->Pos, "Object already destroyed");
  return self;
}

// Decides what a method call runs on and which method runs: sets `self` (a new object for a
// constructor on a class reference, none for a class method) and returns the method, resolved
// from the run-time class when the call is virtual. A constructor's result is its object.
TFuncSymbol* TScriptCallExpr::BindMethod(TProgram& r, TVariant* result, TVariant& self) {
  auto* method = static_cast<TMethodSymbol*>(FuncSym);
  TClassSymbol* runClass = nullptr;  // the class virtual methods resolve from
  if (NewClass) {
    runClass = Virtual ? EvalClassRef(r, *ClassRefExpr) : NewClass;
    if (runClass->IsAbstract) r.Msgs.AddExecutionErrorStop(Pos, "Trying to create an instance of an abstract class");
    self = TVariant(static_cast<TRefObject*>(new TScriptObj(runClass, &r)));
  } else if (method->IsClassMethod()) {
    if (!Virtual) return method;  // nothing to evaluate: the declared class method runs
    if (ClassRefExpr) runClass = EvalClassRef(r, *ClassRefExpr);
    else runClass = static_cast<TScriptObj*>(SelfValue(r).RawObject())->ClassSym;
  } else {
    self = SelfValue(r);
    runClass = static_cast<TScriptObj*>(self.RawObject())->ClassSym;
  }
  if (method->Kind == TFuncKind::Constructor && result) *result = self;
  return Virtual && method->VmtIndex >= 0 ? runClass->Vmt[method->VmtIndex] : method;
}

// Runs the routine in the frame set up by the caller: its locals, their defaults, then the body.
[[gnu::always_inline]] inline void TScriptCallExpr::RunBody(TProgram& r, TScriptRoutine& routine, int localSize, bool hasInit) {
  if (localSize) r.Stack.Push(localSize);
  if (hasInit) routine.Defaults.Write(r, *routine.InitExpr);
  // As a statement: a body simplified to a single statement still records where it failed.
  TCompletion c = routine.Body ? RunStatement(*routine.Body, r) : TCompletion::Normal;
  if (c != TCompletion::Normal) CheckCompletion(r, c);
}

// A failure that leaves a call (its stack, its arguments, its body) is the call's when no call or
// statement inside it claimed it first: the innermost call is where the run reports it.
void TScriptCallExpr::NoteFailure(TProgram& r, Exception& failure) { r.Msgs.SetLastScriptError(Pos, &failure); }

void TScriptCallExpr::Invoke(TProgram& r, TVariant* result) {
  try {
    if (!prepared_ || passes_.size() != Args.size()) Prepare(r);
    if (direct_.On) return InvokeDirect(r, result);
    InvokeGeneral(r, result);
  } catch (EScriptError&) {
    throw;
  } catch (Exception& failure) {
    NoteFailure(r, failure);
    throw;
  }
}

void TScriptCallExpr::InvokeGeneral(TProgram& r, TVariant* result) {
  TFuncSymbol* callee = FuncSym;
  if (CodeExpr) {
    auto* value = static_cast<TRoutineValue*>(CodeExpr->Eval(r).AsObject());
    callee = value ? value->Func : nullptr;
    if (!callee) r.Msgs.AddExecutionErrorStop(Pos, "Function not assigned");
  }
  CheckStack(r);
  TStack& s = r.Stack;
  const int top = s.StackPointer;
  s.Push(callee->ParamSize());
  const int base = s.StackPointer;
  TScriptObj* destroyed = nullptr;  // an explicit destructor call: the object it ends
  TScopeExit drop([&] { DropParams(s, top); });
  PassArgs(r, callee, base);
  if (SelfExpr || ClassRefExpr || NewClass) {
    // After the arguments: an argument that changes the object variable decides the object.
    TVariant self;
    callee = BindMethod(r, result, self);
    // obj.Destroy ends the object; an inherited destructor called from another does not.
    if (Virtual && callee->Kind == TFuncKind::Destructor) destroyed = static_cast<TScriptObj*>(self.RawObject());
    if (auto* selfSym = static_cast<TMethodSymbol*>(callee)->SelfSym) s.Data[base + selfSym->StackAddr] = std::move(self);
  }
  if (!callee->Executable) r.Msgs.AddExecutionErrorStop(Pos, "Function not assigned");
  if (TDataSymbol* res = callee->Result) res->Typ->WriteDefaults(&s.Data[base + res->StackAddr]);
  drop.Dismiss();
  IExecutable* executable = callee->Executable.get();
  RunInFrame(r, EnterFrame(r, top, base, keepLevel_), [&] {
    Traced(r, *this, [&] {
      // A script method called through a class is the common case here.
      if (auto* routine = TryAs<TScriptRoutine>(executable)) {
        RunBody(r, *routine, routine->Locals.DataSize(), !routine->InitExpr->Statements.empty());
      } else {
        RunHost(r, As<THostRoutine>(executable), callee, base);
      }
    });
    if (destroyed) destroyed->Destroyed = true;  // the frame's Self still holds it
    if (TDataSymbol* res = callee->Result; result && res) {
      TVariant* from = &s.Data[base + res->StackAddr];
      for (int k = 0; k < res->Typ->Size; ++k) result[k] = std::move(from[k]);
    }
  });
}

// Each argument into its parameter's slot, as its pass says.
void TScriptCallExpr::PassArgs(TProgram& r, TFuncSymbol* callee, int base) {
  TStack& s = r.Stack;
  for (size_t i = 0; i < Args.size(); ++i) {
    const int slot = base + callee->Params[i]->StackAddr;
    switch (passes_[i]) {
      case TPass::Value: {
        TVariant v = Args[i]->Eval(r);
        s.Data[slot] = std::move(v);
        break;
      }
      case TPass::Copy:
        Args[i]->AsData()->ReadData(r, s.Data, slot, callee->Params[i]->Typ->Size);
        break;
      case TPass::Temporary: {
        TVariant v = Args[i]->Eval(r);
        s.Data[slot] = TVariant(static_cast<TRefObject*>(new TVarRef(std::move(v))));
        break;
      }
      case TPass::Reference: {
        // An object's field stays valid while the call runs, even if the callee drops the
        // object's last other reference; the frame's release ends it right after the call.
        std::vector<TVariant>* data;
        int addr;
        TVariant owner;
        Args[i]->AsData()->LocateOwned(r, data, addr, owner);
        s.Data[slot] = TVariant(static_cast<TRefObject*>(new TVarRef(data, addr, std::move(owner))));
        break;
      }
    }
  }
}

// A host failure keeps its own message; the call is where the run reports it.
void TScriptCallExpr::RunHost(TProgram& r, THostRoutine& host, TFuncSymbol* callee, int base) {
  r.HostCallPos = &Pos;
  try {
    host.Invoke(r, callee, base, &hostNames_);
  } catch (EScriptError&) {
    throw;
  } catch (Exception& failure) {
    r.Msgs.SetLastScriptError(Pos, &failure);
    throw;
  }
}

void TScriptCallExpr::CheckStack(TProgram& r) {
  if (r.CallDepth >= kMaxCallDepth || r.NativeStackUsed() > TProgram::kNativeStackBudget)
    r.Msgs.AddExecutionErrorStop(Pos, "Stack overflow");
}

// A break or continue that left the routine's body found no loop to end.
void TScriptCallExpr::CheckCompletion(TProgram& r, TCompletion c) {
  if (c == TCompletion::Break) r.Msgs.AddExecutionErrorStop(Pos, "break without for/while/repeat or case");
  if (c == TCompletion::Continue) r.Msgs.AddExecutionErrorStop(Pos, "continue without for/while/repeat or case");
}

// The general call with its per-call decisions taken once: value arguments straight into
// their slots (empty, as every slot above the stack's top: written without a release), a
// one-slot Result set from the kept default. `take` reads the Result slot before the frame goes.
// `plain`: the call is direct_.Plain, and the branches for other callees are left out.
template <bool plain, class TTake>
inline auto TScriptCallExpr::CallDirect(TProgram& r, TTake take) {
  CheckStack(r);
  TStack& s = r.Stack;
  const int top = s.StackPointer;
  s.Push(direct_.ParamSize);
  const int base = s.StackPointer;
  TFuncSymbol* callee = FuncSym;
  int resultAddr = direct_.ResultAddr;
  const bool hasResult = plain || direct_.HasResult;
  // A method's Result is set once the method is known; the arguments cannot see the frame.
  if (plain || (!direct_.OnObject && hasResult)) new (&s.Data[base + resultAddr]) TVariant(direct_.ResultDefault);
  TScopeExit drop([&] { DropParams(s, top); });
  PassDirectArgs(r, base);
  if (!plain && direct_.OnObject) {
    callee = BindDirect(r, base);
    if (direct_.HasResult) resultAddr = callee->Result->StackAddr;
  }
  drop.Dismiss();
  // A plain routine's frame keeps the general pop: its calls are the most frequent, and the
  // shorter code serves them best.
  return RunInFrame<plain ? TFramePop::General : TFramePop::Method>(r, EnterFrame(r, top, base, keepLevel_), [&] {
    if (r.Debugger()) [[unlikely]] {
      Traced(r, *this, [&] { RunDirect(r, callee, base); });
    } else if (plain) {
      RunBody(r, *direct_.Routine, direct_.LocalSize, direct_.HasInit);
    } else {
      RunDirect(r, callee, base);
    }
    if (hasResult) return take(s.Data[base + resultAddr]);
    TVariant none;  // a procedure's
    return take(none);
  });
}

// A lean call (TDirectCall::Lean): the plain call without the branches its routine does not need.
// `set`: the call is TDirectCall::LeanSet.
template <bool set, class TTake>
inline auto TScriptCallExpr::CallLean(TProgram& r, TTake take) {
  CheckStack(r);
  TStack& s = r.Stack;
  const int top = s.StackPointer;
  s.Push(direct_.ParamSize);
  const int base = s.StackPointer;
  const int resultAddr = direct_.ResultAddr;
  if constexpr (!set) s.Data[base + resultAddr].InitPlain(direct_.ResultDefault);
  const TDirectCall::TArg& arg = direct_.Args[0];
  int32_t v, a;
  try {
    if (!direct_.ArgStepped || !direct_.ArgVar.TryInt(r, a) || __builtin_add_overflow(a, direct_.ArgStep, &v))
      v = arg.Expr->EvalInt(r);
  } catch (...) {
    DropParams(s, top);
    throw;
  }
  new (&s.Data[base + arg.Addr]) TVariant(v);  // indexed after the argument: it may grow the stack
  return RunInFrame<set ? TFramePop::PlainPair : TFramePop::Pair>(r, EnterFrame(r, top, base, -1), [&] {
    TScriptRoutine& routine = *direct_.Routine;
    if (r.Debugger()) [[unlikely]] {
      // A debugger sees the Result's default until the body stores it, as in every call.
      if constexpr (set) s.Data[base + resultAddr].InitPlain(direct_.ResultDefault);
      Traced(r, *this, [&] { RunBody(r, routine, 0, false); });
    } else if (TCompletion c = RunStatement(*routine.Body, r); c != TCompletion::Normal) [[unlikely]] {
      CheckCompletion(r, c);
    }
    TVariant& result = s.Data[base + resultAddr];
    if constexpr (set)
      if (!result.IsInt()) __builtin_unreachable();  // stored by the body, converted to Integer
    return take(result);
  });
}

[[gnu::always_inline]] inline void TScriptCallExpr::PassDirectArgs(TProgram& r, int base) {
  TStack& s = r.Stack;
  if (direct_.OneInteger) {  // the common small routine: no loop, no kind to test
    const TDirectCall::TArg& arg = direct_.Args[0];
    int32_t v = arg.Expr->EvalInt(r);
    new (&s.Data[base + arg.Addr]) TVariant(v);
    return;
  }
  for (const TDirectCall::TArg& arg : direct_.Args) {
    // Each value is computed before its slot is indexed: a call inside the argument may grow the stack.
    if (arg.Kind == btInteger) {
      int32_t v = arg.Expr->EvalInt(r);
      new (&s.Data[base + arg.Addr]) TVariant(v);
    } else if (arg.Kind == btFloat) {
      double v = arg.Expr->EvalFloat(r);
      new (&s.Data[base + arg.Addr]) TVariant(v);
    } else {
      TVariant v = arg.Expr->Eval(r);
      new (&s.Data[base + arg.Addr]) TVariant(std::move(v));
    }
  }
}

// A method on the direct path, after its arguments: the object from SelfExpr into the callee's
// Self, the callee resolved from the object's class when the call is virtual, its Result set.
TFuncSymbol* TScriptCallExpr::BindDirect(TProgram& r, int base) {
  auto* method = static_cast<TMethodSymbol*>(FuncSym);
  TVariant self = SelfValue(r);
  if (Virtual && method->VmtIndex >= 0)
    method = static_cast<TMethodSymbol*>(static_cast<TScriptObj*>(self.RawObject())->ClassSym->Vmt[method->VmtIndex]);
  if (!method->Executable) r.Msgs.AddExecutionErrorStop(Pos, "Function not assigned");
  TStack& s = r.Stack;
  s.Data[base + method->SelfSym->StackAddr] = std::move(self);
  if (TDataSymbol* res = method->Result) {
    TVariant& slot = s.Data[base + res->StackAddr];
    if (res->Typ == direct_.ResultType) new (&slot) TVariant(direct_.ResultDefault);
    else res->Typ->WriteDefaults(&slot);
  }
  return method;
}

[[gnu::always_inline]] inline void TScriptCallExpr::RunDirect(TProgram& r, TFuncSymbol* callee, int base) {
  if (direct_.Routine) return RunBody(r, *direct_.Routine, direct_.LocalSize, direct_.HasInit);
  if (direct_.Host) return RunHost(r, *direct_.Host, callee, base);
  IExecutable* executable = callee->Executable.get();
  if (auto* routine = TryAs<TScriptRoutine>(executable)) {
    RunBody(r, *routine, routine->Locals.DataSize(), !routine->InitExpr->Statements.empty());
  } else {
    RunHost(r, As<THostRoutine>(executable), callee, base);
  }
}

void TScriptCallExpr::InvokeDirect(TProgram& r, TVariant* result) {
  auto take = [result](TVariant& from) {
    if (result) *result = std::move(from);
  };
  if (direct_.LeanSet) return CallLean<true>(r, take);
  if (direct_.Lean) return CallLean<false>(r, take);
  if (direct_.Plain) return CallDirect<true>(r, take);
  CallDirect<false>(r, take);
}

// The call's value through `take`; a prepared direct call skips the general entry, and a plain
// one the branches for other callees.
template <class TValue, class TTake>
inline TValue TScriptCallExpr::Value(TProgram& r, TTake take) {
  try {
    if (direct_.LeanSet) return CallLean<true>(r, take);
    if (direct_.Lean) return CallLean<false>(r, take);
    if (direct_.Plain) return CallDirect<true>(r, take);
    if (direct_.On) return CallDirect<false>(r, take);
  } catch (EScriptError&) {
    throw;
  } catch (Exception& failure) {
    NoteFailure(r, failure);
    throw;
  }
  TVariant result;
  Invoke(r, &result);
  return take(result);
}

TVariant TScriptCallExpr::Eval(TProgram& r) {
  return Value<TVariant>(r, [](TVariant& from) { return std::move(from); });
}
// Typed reads take the Result from its slot, without a variant in between.
int32_t TScriptCallExpr::EvalInt(TProgram& r) {
  return Value<int32_t>(r, [](const TVariant& from) { return from.AsInteger(); });
}
double TScriptCallExpr::EvalFloat(TProgram& r) {
  return Value<double>(r, [](const TVariant& from) { return from.AsFloat(); });
}
bool TScriptCallExpr::EvalBool(TProgram& r) {
  return Value<bool>(r, [](const TVariant& from) { return from.AsBoolean(); });
}

TCompletion TScriptCallExpr::Exec(TProgram& r) {
  if (IsInstruction) r.StatementHook(*this);
  Invoke(r, nullptr);
  return TCompletion::Normal;
}

TVariant* TScriptCallExpr::Ref(TProgram& r) {
  resultCopy_.assign(Typ ? Typ->Size : 1, TVariant());
  Invoke(r, resultCopy_.data());
  return resultCopy_.data();
}

void TScriptCallExpr::ReadData(TProgram& r, std::vector<TVariant>& data, int addr, int size) {
  TVariant* from = Ref(r);
  for (int k = 0; k < size; ++k) data[addr + k] = std::move(from[k]);
}

void TScriptCallExpr::Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) {
  Ref(r);
  data = &resultCopy_;
  addr = 0;
}

std::unique_ptr<TExpr> TScriptCallExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(CodeExpr, r);
  SimplifyExpr(SelfExpr, r);
  SimplifyExpr(ClassRefExpr, r);
  for (auto& a : Args) SimplifyExpr(a, r);
  if (auto* host = CodeExpr ? nullptr : TryAs<THostRoutine>(FuncSym->Executable.get());
      host && host->CallHooks && host->CallHooks->OnOptimize) {
    const std::string name = FuncSym->Name;
    prepared_ = false;
    direct_ = {};
    TExprPtr replaced = host->CallHooks->OnOptimize(std::move(self));
    if (!replaced) throw Exception(Format("OnOptimize of \"%s\" gave no expression", name.c_str()));
    return replaced;
  }
  if (TExprPtr builtin = SimplifyBuiltin(r)) return builtin;
  prepared_ = false;
  direct_ = {};
  return self;
}

// A built-in that folds or has a fast path, called with every argument given: a constant when it
// folds and every argument is constant (its failure is the compiler's error), else the fast node;
// none for any other call.
TExprPtr TScriptCallExpr::SimplifyBuiltin(TProgram& r) {
  auto* builtin = !CodeExpr && !SelfExpr && FuncSym ? TryAs<TInternalFunction>(FuncSym->Executable.get()) : nullptr;
  if (builtin && builtin->Form == TSimplifyForm::Increment) {
    if (!IsInstruction || Args.size() != 2) return nullptr;  // its (never set) result is used: stays a call
    return NewIncrement(Pos, std::move(Args[0]), std::move(Args[1]), true);
  }
  if (!builtin || builtin->Form == TSimplifyForm::None || !builtin->Direct || Args.size() > kMaxDirectArgs ||
      Args.size() != FuncSym->Params.size())
    return nullptr;
  bool constant = std::all_of(Args.begin(), Args.end(), [](const TExprPtr& a) { return a->IsConstant(); });
  if (builtin->Form == TSimplifyForm::Fold && constant && !Args.empty()) {
    std::array<TVariant, kMaxDirectArgs> values;
    for (size_t i = 0; i < Args.size(); ++i) values[i] = Args[i]->Eval(r);
    TVariant value = builtin->Direct({values.data(), Args.size()});
    // A folded date is a Float constant, as a constant declared from it is typed.
    if (Typ == r.TypDateTime) return std::make_unique<TConstExpr>(Pos, r.TypFloat, TVariant(value.AsFloat()));
    return std::make_unique<TConstExpr>(Pos, Typ, std::move(value));
  }
  return std::make_unique<TDirectBuiltinExpr>(Pos, Typ, builtin->Direct, std::move(Args), IsInstruction);
}

TDirectBuiltinExpr::TDirectBuiltinExpr(const TScriptPos& pos, TTypeSymbol* typ, TDirectEvent op, TExprList operands,
                                       bool isInstruction)
    : TExpr(pos, typ), Operands(std::move(operands)), IsInstruction(isInstruction), op_(std::move(op)) {
  for (const TExprPtr& operand : Operands) Depth = std::max(Depth, operand->Depth + 1);
}

TVariant TDirectBuiltinExpr::Eval(TProgram& r) {
  std::array<TVariant, kMaxDirectArgs> values;
  for (size_t i = Operands.size(); i-- > 0;) values[i] = Operands[i]->Eval(r);
  try {
    return op_({values.data(), Operands.size()});
  } catch (EScriptError&) {
    throw;
  } catch (Exception& failure) {
    r.Msgs.SetLastScriptError(Pos, &failure);
    throw;
  }
}

TCompletion TDirectBuiltinExpr::Exec(TProgram& r) {
  if (IsInstruction) r.StatementHook(*this);
  Eval(r);
  return TCompletion::Normal;
}

}  // namespace kv
