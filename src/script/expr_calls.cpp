// Call nodes.
#include "script/expr_calls.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "script/classes.h"
#include "script/debugger.h"
#include "script/expr_data.h"
#include "script/expr_objects.h"
#include "script/expr_statements.h"
#include "script/program_info.h"
#include "script/routine.h"
#include "script/statement_run.h"

namespace kv {

namespace {

// Puts the caller's frame back when a script call ends, also when the callee or an argument
// fails: what it restores was read before the call changed anything.
struct TFrameGuard {
  TProgram& r;
  const int top, oldBase, level, saved, depth;
  TFrameGuard(TProgram& run, int callerLevel)
      : r(run), top(run.Stack.StackPointer), oldBase(run.Stack.BasePointer), level(callerLevel),
        saved(run.Stack.GetSavedBasePointer(callerLevel)), depth(run.CallDepth) {}
  TFrameGuard(const TFrameGuard&) = delete;
  TFrameGuard& operator=(const TFrameGuard&) = delete;
  // Makes the frame whose parameters start at `top` the running one.
  void Enter(int base) {
    TStack& s = r.Stack;
    s.BasePointer = base;
    s.SavedBasePointers[level] = oldBase;
    r.CallDepth = depth + 1;
  }
  ~TFrameGuard() {
    TStack& s = r.Stack;
    s.BasePointer = oldBase;
    s.SavedBasePointers[level] = saved;
    r.CallDepth = depth;
    s.Pop(s.StackPointer - top);
  }
};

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
    : TDataExpr(pos, func->Typ, false), FuncSym(func), CallerLevel(callerLevel), IsInstruction(isInstruction) {}

void TScriptCallExpr::Prepare() {
  passes_.clear();
  bool allValues = true;
  for (size_t i = 0; i < Args.size(); ++i) {
    TParamSymbol* p = FuncSym->Params[i];
    TDataExpr* data = Args[i]->AsData();
    if (dynamic_cast<TVarParamSymbol*>(p)) passes_.push_back(data ? TPass::Reference : TPass::Temporary);
    else if (p->Typ->Size > 1 && data) passes_.push_back(TPass::Copy);
    else passes_.push_back(TPass::Value);
    allValues = allValues && passes_.back() == TPass::Value;
  }
  // A call whose arguments are all single values, and whose Result (if any) takes one slot,
  // runs on the direct path with what cannot change between calls kept here: a plain call of a
  // fixed routine, or a method called on an object (not a constructor or destructor).
  direct_ = {};
  TDataSymbol* res = FuncSym->Result;
  auto* routine = dynamic_cast<TScriptRoutine*>(FuncSym->Executable.get());
  auto* host = routine ? nullptr : dynamic_cast<THostRoutine*>(FuncSym->Executable.get());
  auto* method = dynamic_cast<TMethodSymbol*>(FuncSym);
  const bool plain = (routine || host) && !SelfExpr;
  const bool onObject = SelfExpr && method && method->SelfSym && method->Kind != TFuncKind::Constructor &&
                        method->Kind != TFuncKind::Destructor;
  if ((plain || onObject) && allValues && !CodeExpr && !ClassRefExpr && !NewClass && (!res || res->Typ->Size == 1)) {
    direct_.On = true;
    direct_.OnObject = onObject;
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
    if (res) {
      direct_.HasResult = true;
      direct_.ResultAddr = res->StackAddr;
      direct_.ResultType = res->Typ;
      res->Typ->WriteDefaults(&direct_.ResultDefault);
    }
  }
  prepared_ = true;
}

// The object of SelfExpr; stops on nil and on a destroyed object.
TVariant TScriptCallExpr::SelfValue(TProgram& r) {
  TVariant self = SelfExpr->Eval(r);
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
  r.Stack.Push(localSize);
  if (hasInit) routine.InitExpr->Exec(r);
  // As a statement: a body simplified to a single statement still records where it failed.
  TCompletion c = routine.Body ? RunStatement(*routine.Body, r) : TCompletion::Normal;
  if (c != TCompletion::Normal) CheckCompletion(r, c);
}

void TScriptCallExpr::Invoke(TProgram& r, TVariant* result) {
  if (!prepared_ || passes_.size() != Args.size()) Prepare();
  if (direct_.On) return InvokeDirect(r, result);
  TFuncSymbol* callee = FuncSym;
  if (CodeExpr) {
    auto* value = static_cast<TRoutineValue*>(CodeExpr->Eval(r).AsObject());
    callee = value ? value->Func : nullptr;
    if (!callee) r.Msgs.AddExecutionErrorStop(Pos, "Function not assigned");
  }
  CheckStack(r);
  TStack& s = r.Stack;
  TFrameGuard guard(r, CallerLevel);
  s.Push(callee->ParamSize());
  const int base = s.StackPointer;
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
  TScriptObj* destroyed = nullptr;  // an explicit destructor call: the object it ends
  if (SelfExpr || ClassRefExpr || NewClass) {
    // After the arguments: an argument that changes the object variable decides the object.
    TVariant self;
    callee = BindMethod(r, result, self);
    // obj.Destroy ends the object; an inherited destructor called from another does not.
    if (Virtual && callee->Kind == TFuncKind::Destructor) destroyed = static_cast<TScriptObj*>(self.RawObject());
    if (auto* selfSym = static_cast<TMethodSymbol*>(callee)->SelfSym) s.Data[base + selfSym->StackAddr] = std::move(self);
  }
  IExecutable* executable = callee->Executable.get();
  if (!executable) r.Msgs.AddExecutionErrorStop(Pos, "Function not assigned");
  TDataSymbol* res = callee->Result;
  if (res) res->Typ->WriteDefaults(&s.Data[base + res->StackAddr]);
  guard.Enter(base);
  Traced(r, *this, [&] {
    // The exact type first: a script method called through a class is the common case here.
    if (typeid(*executable) == typeid(TScriptRoutine)) {
      auto* routine = static_cast<TScriptRoutine*>(executable);
      RunBody(r, *routine, routine->Locals.DataSize(), !routine->InitExpr->Statements.empty());
    } else {
      RunHost(r, dynamic_cast<THostRoutine&>(*executable), callee, base);
    }
  });
  if (destroyed) destroyed->Destroyed = true;  // the frame's Self still holds it
  if (result && res) {
    TVariant* from = &s.Data[base + res->StackAddr];
    for (int k = 0; k < res->Typ->Size; ++k) result[k] = std::move(from[k]);
  }
}

// A host failure keeps its own message; the call is where the run reports it.
void TScriptCallExpr::RunHost(TProgram& r, THostRoutine& host, TFuncSymbol* callee, int base) {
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
// their slots (empty, as every slot above the stack's top), a one-slot Result set from the kept
// default. `take` reads the Result slot before the frame goes.
template <class TTake>
inline auto TScriptCallExpr::CallDirect(TProgram& r, TTake take) {
  CheckStack(r);
  TStack& s = r.Stack;
  TFrameGuard guard(r, CallerLevel);
  s.Push(direct_.ParamSize);
  const int base = s.StackPointer;
  for (const TDirectCall::TArg& arg : direct_.Args) {
    // Each value is computed before its slot is indexed: a call inside the argument may grow the stack.
    if (arg.Kind == btInteger) {
      int32_t v = arg.Expr->EvalInt(r);
      s.Data[base + arg.Addr].SetInt(v);
    } else if (arg.Kind == btFloat) {
      double v = arg.Expr->EvalFloat(r);
      s.Data[base + arg.Addr].SetFloat(v);
    } else {
      TVariant v = arg.Expr->Eval(r);
      s.Data[base + arg.Addr] = std::move(v);
    }
  }
  TFuncSymbol* callee = FuncSym;
  int resultAddr = direct_.ResultAddr;
  if (direct_.OnObject) {
    callee = BindDirect(r, base);
    if (direct_.HasResult) resultAddr = callee->Result->StackAddr;
  } else if (direct_.HasResult) {
    SetResultDefault(s.Data[base + resultAddr]);
  }
  guard.Enter(base);
  if (r.Debugger()) [[unlikely]] {
    Traced(r, *this, [&] { RunDirect(r, callee, base); });
  } else {
    RunDirect(r, callee, base);
  }
  if (direct_.HasResult) return take(s.Data[base + resultAddr]);
  TVariant none;  // a procedure's
  return take(none);
}

inline void TScriptCallExpr::SetResultDefault(TVariant& slot) {
  if (direct_.ResultDefault.IsHeap()) slot = direct_.ResultDefault;
  else slot.SetPlain(direct_.ResultDefault);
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
    if (res->Typ == direct_.ResultType) SetResultDefault(slot);
    else res->Typ->WriteDefaults(&slot);
  }
  return method;
}

[[gnu::always_inline]] inline void TScriptCallExpr::RunDirect(TProgram& r, TFuncSymbol* callee, int base) {
  if (direct_.Routine) return RunBody(r, *direct_.Routine, direct_.LocalSize, direct_.HasInit);
  if (direct_.Host) return RunHost(r, *direct_.Host, callee, base);
  IExecutable* executable = callee->Executable.get();
  if (typeid(*executable) == typeid(TScriptRoutine)) {
    auto* routine = static_cast<TScriptRoutine*>(executable);
    RunBody(r, *routine, routine->Locals.DataSize(), !routine->InitExpr->Statements.empty());
  } else {
    RunHost(r, dynamic_cast<THostRoutine&>(*executable), callee, base);
  }
}

void TScriptCallExpr::InvokeDirect(TProgram& r, TVariant* result) {
  CallDirect(r, [result](TVariant& from) {
    if (result) *result = std::move(from);
  });
}

// The call's value; a prepared direct call skips the general entry.
inline TVariant TScriptCallExpr::Call(TProgram& r) {
  if (direct_.On)
    return CallDirect(r, [](TVariant& from) { return std::move(from); });
  TVariant result;
  Invoke(r, &result);
  return result;
}

TVariant TScriptCallExpr::Eval(TProgram& r) { return Call(r); }
// Typed reads take the Result from its slot, without a variant in between.
int32_t TScriptCallExpr::EvalInt(TProgram& r) {
  if (direct_.On)
    return CallDirect(r, [](const TVariant& from) { return from.AsInteger(); });
  return Call(r).AsInteger();
}
double TScriptCallExpr::EvalFloat(TProgram& r) {
  if (direct_.On)
    return CallDirect(r, [](const TVariant& from) { return from.AsFloat(); });
  return Call(r).AsFloat();
}
bool TScriptCallExpr::EvalBool(TProgram& r) {
  if (direct_.On)
    return CallDirect(r, [](const TVariant& from) { return from.AsBoolean(); });
  return Call(r).AsBoolean();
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
  if (TExprPtr builtin = SimplifyBuiltin(r)) return builtin;
  prepared_ = false;
  direct_ = {};
  return self;
}

// A built-in that folds or has a fast path, called with every argument given: a constant when it
// folds and every argument is constant (its failure is the compiler's error), else the fast node;
// none for any other call.
TExprPtr TScriptCallExpr::SimplifyBuiltin(TProgram& r) {
  auto* builtin = !CodeExpr && !SelfExpr && FuncSym ? dynamic_cast<TInternalFunction*>(FuncSym->Executable.get()) : nullptr;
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
