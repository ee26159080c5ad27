// Call nodes: calls of built-in routines (script routines join them with the routine bodies).
#pragma once
#include "script/expr.h"
#include "script/expr_operands.h"
#include "script/program_info.h"

namespace kv {

class TScriptRoutine;
class THostRoutine;

// A call of a routine: parameters and Result in a new frame, below the callee's locals for a
// script routine; a host routine's handler reads them there by name.
class TScriptCallExpr : public TDataExpr {
public:
  static constexpr TKindRange<TExprKind, TScriptCallExpr> Kinds{TExprKind::ScriptCall};

  TScriptCallExpr(const TScriptPos& pos, TFuncSymbol* func, int callerLevel, bool isInstruction);
  // Sets Depth from the parts, once the arguments and the object are in place.
  void CountDepth();
  TVariant Eval(TProgram& r) override;
  int32_t EvalInt(TProgram& r) override;
  double EvalFloat(TProgram& r) override;
  bool EvalBool(TProgram& r) override;
  TCompletion Exec(TProgram& r) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  // Multi-slot results are read from the call's own copy.
  TVariant* Ref(TProgram& r) override;
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override;
  void ReadData(TProgram& r, std::vector<TVariant>& data, int addr, int size) override;

  TFuncSymbol* FuncSym;  // the routine, or the routine type of CodeExpr
  TExprList Args;
  TExprPtr CodeExpr;     // a routine-typed variable to call through, or none
  TExprPtr SelfExpr;     // the object of a method call, or none
  TExprPtr ClassRefExpr;  // the class reference a constructor or class method is called on, or none
  // A constructor called on a class reference: the class to create; with Virtual, the class
  // ClassRefExpr holds at run time (a descendant of this one) is created instead.
  class TClassSymbol* NewClass = nullptr;
  bool Virtual = false;  // resolve the method from the run-time class of the object or reference
  int CallerLevel;
  bool IsInstruction;

private:
  enum class TPass : uint8_t { Value, Copy, Reference, Temporary };
  void Prepare(TProgram& r);
  // The call; a failure leaving it is noted at the call (NoteFailure).
  void Invoke(TProgram& r, TVariant* result);
  void InvokeGeneral(TProgram& r, TVariant* result);
  void InvokeDirect(TProgram& r, TVariant* result);
  // Remembers the call as where `failure` happened, unless a call or statement inside it did.
  [[gnu::cold]] void NoteFailure(TProgram& r, Exception& failure);
  void PassArgs(TProgram& r, TFuncSymbol* callee, int base);
  template <bool plain, class TTake>
  auto CallDirect(TProgram& r, TTake take);
  template <bool set, class TTake>
  auto CallLean(TProgram& r, TTake take);
  template <class TValue, class TTake>
  TValue Value(TProgram& r, TTake take);
  void PassDirectArgs(TProgram& r, int base);
  TFuncSymbol* BindDirect(TProgram& r, int base);
  void RunDirect(TProgram& r, TFuncSymbol* callee, int base);
  void CheckStack(TProgram& r);  // "Stack overflow" past the depth or native stack limit
  void RunBody(TProgram& r, TScriptRoutine& routine, int localSize, bool hasInit);
  void RunHost(TProgram& r, THostRoutine& host, TFuncSymbol* callee, int base);
  void CheckCompletion(TProgram& r, TCompletion c);
  TExprPtr SimplifyBuiltin(TProgram& r);
  // What a call on the direct path keeps between calls; On is false for other calls.
  struct TDirectCall {
    bool On = false;
    bool OnObject = false;  // a method whose object SelfExpr gives: the callee is bound per call
    bool Plain = false;     // a fixed script routine (Routine) with a Result
    TScriptRoutine* Routine = nullptr;  // the fixed callee of a plain call, or its host routine
    THostRoutine* Host = nullptr;
    int ParamSize = 0, LocalSize = 0;
    bool HasResult = false;
    int ResultAddr = 0;          // the Result's slot, relative to the frame's base
    bool HasInit = false;        // locals with defaults to write first
    // Per argument: its parameter's slot in the frame, and whether argument and parameter are
    // both Integer or both Float (passed without a variant in between).
    struct TArg {
      TExpr* Expr;
      int Addr;
      TBaseTypeId Kind;  // btInteger, btFloat, or btVariant for any other
    };
    std::vector<TArg> Args;
    bool OneInteger = false;  // a single argument, Integer to Integer
    // A plain call whose frame needs nothing but its argument and Result set: one Integer
    // argument and the Result its only slots, no locals, no defaults, no caller base to keep, a
    // body, a Result whose default holds no string or object. Decided once here, so the call
    // tests one flag.
    bool Lean = false;
    // A lean call whose routine stores its Result before anything reads it (SetsBeforeReading),
    // and whose parameter and Result are Integer variables only converting writes reach (neither
    // is passed by reference): the Result's default is not written, and the frame holds no string
    // or object when the body is done.
    bool LeanSet = false;
    // A lean call's argument `v + c` or `v - c` of an Integer variable and a constant: computed
    // here from ArgVar and ArgStep (+c or -c); a slot of another type or an overflow leaves it to
    // the argument's node, which converts or fails.
    bool ArgStepped = false;
    TVarOperand ArgVar;
    int32_t ArgStep = 0;
    TTypeSymbol* ResultType = nullptr;
    TVariant ResultDefault;  // of ResultType
    bool SelfInVariable = false;  // a method's object is a variable's (SelfVar): read without a virtual call
    TVarOperand SelfVar;
  };
  TVariant SelfValue(TProgram& r);
  TFuncSymbol* BindMethod(TProgram& r, TVariant* result, TVariant& self);
  bool prepared_ = false;
  int keepLevel_ = 0;  // where the caller's frame base is kept for its nested routines; -1: not kept
  std::vector<TPass> passes_;
  TDirectCall direct_;
  std::vector<TVariant> resultCopy_;
  THostNameCache hostNames_;  // what a host callee's handler looked up here
};

// A value handed to a node built once and run many times (the object of a destructor call);
// evaluating it takes the value out.
class THeldValueExpr : public TExpr {
public:
  using TExpr::TExpr;
  TVariant Eval(TProgram&) override { return std::move(Value); }
  TVariant Value;
};

// The deepest nesting of script calls before "Stack overflow".
inline constexpr int kMaxCallDepth = 1000;

// A call of a built-in computed from its arguments' values, evaluated without the call machinery:
// no frame, no argument pushes, no parameter lookups by name. Operands are evaluated last first.
class TDirectBuiltinExpr : public TExpr {
public:
  TDirectBuiltinExpr(const TScriptPos& pos, TTypeSymbol* typ, TDirectEvent op, TExprList operands, bool isInstruction);
  TVariant Eval(TProgram& r) override;
  TCompletion Exec(TProgram& r) override;
  TExprList Operands;  // at most kMaxDirectArgs
  bool IsInstruction;

private:
  TDirectEvent op_;
};

}  // namespace kv
