// The host calling interface: what a host routine's handler gets to read its arguments, write its
// result, reach script variables and objects, call script code and wrap host objects.
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/expr_ptr.h"
#include "script/external_object.h"
#include "script/info.h"

namespace kv {

class TExpr;
class TProgram;
class TClassSymbol;
class TMethodSymbol;
class TProgramInfo;
class TUnitSymbol;

// Handlers of host routines. A method's handler also gets the host object of Self (none when
// Self wraps none, or for a class method).
using TFuncEvalEvent = std::function<void(TProgramInfo& info)>;
using TMethodEvalEvent = std::function<void(TProgramInfo& info, TExternalObject* obj)>;
// A constructor's chance to attach a host object to the new script object (in `obj`).
using TAssignExternalObjectEvent = std::function<void(TProgramInfo& info, TExternalObject*& obj)>;

// One call's view of the running program, made by the call and gone when the handler returns
// (views taken from it must not outlive it). Names are matched without regard to case; they
// resolve from the routine's parameters and its unit, then from the running script's own
// routines and globals.
//
//   info.ReadVarValue("Count")      a parameter, Self's field, a global or constant: the value
//   info.WriteVarValue("Total", v)  a var parameter writes through to the caller's variable
//   info.WriteResult(v)             a function's result ("Variable \"Result\" not found" in a procedure)
//   info.ReadVarData("P")           the slots of a record or static array, in field order
//
// Failures raise Exception with the engine's texts ("Variable \"%s\" not found", ...); raised
// inside a handler, they become run-time errors of the program at the call.
class TProgramInfo {
public:
  // A program-level info: names resolve from `table` (the program's root table when none).
  TProgramInfo(TSymbolTable* table, TProgram* caller);
  // Attaches the called routine: its parameters and Result become visible at level 1.
  void AttachFunction(TFuncSymbol* func);

  IInfo Vars(std::string_view name);    // a value view: parameter, variable, constant, field, class
  IInfo Func(std::string_view name);    // a routine view, ready to Call (a method of Self inside a method)
  IInfo Method(std::string_view name) { return Func(name); }

  inline TVariant ReadVarValue(std::string_view name);  // one-slot values; "... use .Data!" for others
  TData ReadVarData(std::string_view name);             // a copy of the value's slots
  inline void WriteVarValue(std::string_view name, const TVariant& value);
  void WriteVarData(std::string_view name, const TData& data);
  TVariant ReadResult() { return ReadVarValue("Result"); }
  void WriteResult(const TVariant& value) { WriteVarValue("Result", value); }
  // The host object of a class-typed variable or parameter; none for nil or an object without one.
  TExternalObject* ReadVarExternalObject(std::string_view name);

  // A new script object around `obj` (Unassigned for none), of the unit class named like its host
  // class (or, unless `exactClassOnly`, like its nearest declared ancestor). Linked to the
  // program, the object's script destructor runs when it goes. Fails with "Unable to register
  // external object of type \"%s\". Class not found".
  TVariant WrapExternalObject(TExternalObject* obj, bool linkToProgram = false, bool exactClassOnly = true);
  TClassSymbol* FindClassForObject(TExternalObject* obj, bool exactClassOnly);
  // The unit symbols of the program's root table, each once, in table order.
  std::vector<TUnitSymbol*> CollectUnitSymbols() const;
  TSymbol* LookupInUnitList(const std::vector<TUnitSymbol*>& units, const std::string& name) const;
  TSymbol* LookupInUnits(const std::string& name) const { return LookupInUnitList(CollectUnitSymbols(), name); }

  // Self's host object inside a method handler (none outside one); fails for a freed object.
  TExternalObject* ExternalObject() const;
  // Self: the script object a method or constructor runs on (empty otherwise).
  const TVariant& Self() const { return CurrentObject; }

  TProgram* CallerProgram;
  TFuncSymbol* FunctionSymbol = nullptr;
  int ScopeLevel = 0;
  TVariant CurrentObject;  // a TScriptObj, or empty
  TSymbolTable* SymbolTable;
  int FrameBase = 0;  // stack slot the attached routine's addresses count from

private:
  friend class THostRoutine;
  struct TPlace;
  struct TNamed;
  TNamed Lookup(std::string_view name);
  TPlace Resolve(std::string_view name);
  // A handler's parameters and Result are read and written inline, in its own code; other names
  // take the out-of-line path.
  inline TVariant* FrameValue(std::string_view name);  // the slot of a cached FrameSlot name, or none
  TVariant ReadNamedValue(std::string_view name);
  void WriteNamedValue(std::string_view name, const TVariant& value);
  struct THostNameCache* names_ = nullptr;  // the call site's resolved names, or none
  size_t nextName_ = 0;                      // where the search of names_ starts
  TData* stackData_ = nullptr;               // the caller's stack slots, with names_
};

// The names a host routine's handler asked for at one call site, each resolved once. The call
// node keeps it, so it belongs to the node's program: names found among the program's own
// globals are right to keep, and routines shared by many programs hold no per-program state.
struct THostNameCache {
  struct TEntry {
    std::string Name;  // exactly as the handler spelled it
    TSymbol* Sym;
    uint8_t Kind;      // a THostRoutine::TNameKind
    bool InFrame;      // a one-slot value parameter or Result of the routine
    int FrameSlot;     // then its slot, relative to the frame base
  };
  TFuncSymbol* Func = nullptr;  // the routine whose names these are
  std::vector<TEntry> Names;    // at most kMaxNames
  static constexpr size_t kMaxNames = 64;

  // The entry of `name`, or none. A handler asks for its names in the same order on every call:
  // the entry at `next` (after the last one found) is tried first, and `next` moves past the
  // entry found.
  const TEntry* Find(std::string_view name, size_t& next) const {
    const TEntry* const first = Names.data();
    const size_t count = Names.size();
    if (next < count && SameName(first[next], name)) [[likely]]
      return &first[next++];
    for (size_t i = 0; i < count; ++i)
      if (SameName(first[i], name)) {
        next = i + 1;
        return &first[i];
      }
    return nullptr;
  }

private:
  // Names are a few letters: compared inline rather than through a library call.
  static bool SameName(const TEntry& entry, std::string_view name) {
    if (entry.Name.size() != name.size()) return false;
    const char* a = entry.Name.data();
    const char* b = name.data();
    for (size_t i = 0; i < name.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
};

TVariant* TProgramInfo::FrameValue(std::string_view name) {
  if (!names_) return nullptr;
  const THostNameCache::TEntry* cached = names_->Find(name, nextName_);
  return cached && cached->InFrame ? &(*stackData_)[FrameBase + cached->FrameSlot] : nullptr;
}

TVariant TProgramInfo::ReadVarValue(std::string_view name) {
  if (const TVariant* slot = FrameValue(name)) [[likely]]
    return *slot;
  return ReadNamedValue(name);
}

void TProgramInfo::WriteVarValue(std::string_view name, const TVariant& value) {
  if (TVariant* slot = FrameValue(name)) [[likely]] {
    *slot = value;
    return;
  }
  WriteNamedValue(name, value);
}

// The executable of a host routine: runs its handler with a TProgramInfo over the call's frame.
class THostRoutine : public IExecutable {
public:
  static constexpr TKindRange<TExecutableKind, THostRoutine> Kinds{TExecutableKind::HostFunction, TExecutableKind::HostMethod};
  // Runs the routine whose frame starts at `base` (after its parameters, Self and Result); the
  // names its handler asks for are looked up in, and added to, `names` when there is one.
  void Invoke(TProgram& prog, TFuncSymbol* func, int base, THostNameCache* names = nullptr);
  virtual void Run(TProgramInfo& info) = 0;

  enum class TNameKind : uint8_t { Data, VarParam, Const, Field, External, Type, Other };

  // Compile-time hooks of a declared routine (none for built-ins): told of each call the compiler
  // makes of it, once the arguments are read; asked for the node that replaces such a call when a
  // program is optimised (it gets the call and must return a node, the call itself or another).
  struct TCallHooks {
    std::function<void(TExpr& call)> OnInitExpr;
    std::function<std::unique_ptr<TExpr>(std::unique_ptr<TExpr> call)> OnOptimize;
  };
  std::shared_ptr<const TCallHooks> CallHooks;

protected:
  using IExecutable::IExecutable;
};

// A host function or procedure: the handler runs when the script calls it (no handler: nothing).
// How calls of a built-in computed from its arguments' values are simplified when a program is:
// left as calls; folded to a constant when every argument is constant and otherwise evaluated
// without the call machinery; or only evaluated without it (the value depends on the moment or on
// stored state, or the call has an effect); or, called as a statement, replaced by the in-place
// increment of its first (var) argument by its second, as x := x + y is (Inc).
enum class TSimplifyForm : uint8_t { None, Fold, FastPath, Increment };
// The value of such a built-in from its arguments' values, in parameter order, each converted as
// Run converts it; a procedure's returns Unassigned. At most kMaxDirectArgs arguments.
using TDirectEvent = std::function<TVariant(std::span<const TVariant> args)>;
inline constexpr size_t kMaxDirectArgs = 2;

class TInternalFunction : public THostRoutine {
public:
  static constexpr TKindRange<TExecutableKind, TInternalFunction> Kinds{TExecutableKind::HostFunction};
  explicit TInternalFunction(TFuncEvalEvent onEval) : THostRoutine(TExecutableKind::HostFunction), OnEval(std::move(onEval)) {}
  void Run(TProgramInfo& info) override {
    if (OnEval) OnEval(info);
  }
  TFuncEvalEvent OnEval;
  // For Fold and FastPath: the function of its arguments' values (converting them as Run does).
  TDirectEvent Direct;
  TSimplifyForm Form = TSimplifyForm::None;
};

// A host method or constructor. A constructor runs OnAssignExternalObject (the script object's
// host object in, the one to attach out) before OnEval.
class TInternalMethod : public THostRoutine {
public:
  static constexpr TKindRange<TExecutableKind, TInternalMethod> Kinds{TExecutableKind::HostMethod};
  explicit TInternalMethod(TMethodEvalEvent onEval, TAssignExternalObjectEvent onAssign = nullptr)
      : THostRoutine(TExecutableKind::HostMethod), OnEval(std::move(onEval)), OnAssignExternalObject(std::move(onAssign)) {}
  void Run(TProgramInfo& info) override;
  TMethodEvalEvent OnEval;
  TAssignExternalObjectEvent OnAssignExternalObject;
};

// A parameter of a host routine. Mode: by value, `var` (written back to the caller) or `const`
// (by reference, read-only). A default value makes the argument optional.
enum class TParamMode : uint8_t { Value, Var, Const };
// A `var` parameter has no default: the setters keep that rule.
struct TScrParam {
  std::string Name;
  std::string DataType;
  TParamMode Mode = TParamMode::Value;
  bool HasDefaultValue = false;
  TVariant DefaultValue{};

  bool CanHaveDefault() const { return Mode != TParamMode::Var; }
  void SetMode(TParamMode mode) {
    Mode = mode;
    HasDefaultValue = HasDefaultValue && CanHaveDefault();
  }
  void SetHasDefaultValue(bool has) { HasDefaultValue = has && CanHaveDefault(); }
  void SetDefaultValue(TVariant value) {  // also sets HasDefaultValue, where the mode allows one
    DefaultValue = std::move(value);
    HasDefaultValue = CanHaveDefault();
  }
};
using TScrParams = std::vector<TScrParam>;

// Declares a host function in `table` (a procedure when `resultType` is empty); type names are
// looked up from `table`. Fails with an Exception naming the unknown type.
TFuncSymbol* DeclareHostFunction(TSymbolTable& table, const std::string& name, const TScrParams& params,
                                 const std::string& resultType, TFuncEvalEvent onEval);
// The same host function, its names resolved in `scope`, without adding it to a table.
std::unique_ptr<TFuncSymbol> NewHostFunction(TSymbolTable& scope, const std::string& name, const TScrParams& params,
                                             const std::string& resultType, TFuncEvalEvent onEval);
// Adds `params` to `func`, their types looked up from `table`.
void AddHostParams(TFuncSymbol& func, TSymbolTable& table, const TScrParams& params);

// Registers a function of the unit "Internal" (every engine's programs see it); called at start-up.
void RegisterInternalFunction(std::string name, TScrParams params, std::string resultType, TFuncEvalEvent onEval,
                              TSimplifyForm form = TSimplifyForm::None);
// Registers a routine of at most kMaxDirectArgs value parameters computed from their values alone
// by `op`, with the simplification `form` (folding or a fast path when programs are simplified);
// its handler reads the parameters by name and hands them to `op`.
void RegisterInternalDirect(std::string name, TScrParams params, std::string resultType, TDirectEvent op, TSimplifyForm form);
// Registers a procedure that adds types or constants to the unit "Internal" each time its table is
// built, before the functions, which may name them; called at start-up.
void RegisterInternalSymbols(std::function<void(TSymbolTable&)> addSymbols);
// Adds to `table` an enumeration based on Integer, its elements constants with the values given.
void AddEnumeration(TSymbolTable& table, const std::string& name, const std::vector<std::pair<std::string, int32_t>>& elements);

}  // namespace kv
