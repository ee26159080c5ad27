// Declared units: units built in C++ from declarations whose routines run host handlers.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/classes.h"
#include "script/program_info.h"
#include "script/script_engine.h"
#include "script/unit_source.h"

namespace kv {

// A declaration that went wrong while a unit's table was built: "TScrUnit: \"%s\" -- %s".
KV_EXCEPTION(EGenerationError, Exception);
// A failure already decorated with its item's name; it passes further items unchanged.
KV_EXCEPTION(EHandledGenerationError, Exception);

using TObjectDestroyEvent = std::function<void(TExternalObject* obj)>;
// A host variable's read, with the program that reads it (nullptr outside a program's run).
using TReadVarEvent = std::function<void(TVariant& value, TProgram* program)>;
using TWriteVarEvent = std::function<void(const TVariant& value)>;
using TInstantiateEvent = std::function<void(TExternalObject*& obj)>;
struct TScrItem;
// Compile-time events of declared routines and instances, each with the item as sender: the
// symbol made from the item, once per table built, after the whole unit is generated; each call
// the compiler makes of a routine, with its arguments read; and, when a program is optimised, the
// node that replaces such a call (the call itself, or another node computing the same).
using TInitSymbolEvent = std::function<void(TScrItem& sender, TSymbol& symbol)>;
using TInitExprEvent = std::function<void(TScrItem& sender, TExpr& call)>;
using TOptimizeEvent = std::function<std::unique_ptr<TExpr>(TScrItem& sender, std::unique_ptr<TExpr> call)>;

// A parameter's caption: "A : Integer", "var S : String", "const P : TPoint", "N : Integer = 1".
std::string DisplayText(const TScrParam& param);

// One declaration. Types are named by text and may be declared later in the same unit: they
// are generated on first use.
struct TScrItem {
  virtual ~TScrItem() = default;
  virtual const char* ClassName() const = 0;
  // The item's caption in a declarations editor, e.g. "function Add(A : Integer) : Integer;".
  virtual std::string DisplayText() const = 0;
  std::string Name;
  bool Generated = false;  // during one generation
};

struct TScrFunction : TScrItem {
  const char* ClassName() const override { return "TScrFunction"; }
  std::string DisplayText() const override;
  TScrParams Parameters;
  std::string ResultType;  // empty for a procedure
  TFuncEvalEvent OnEval;   // none: the call does nothing
  TInitSymbolEvent OnInitSymbol;
  TInitExprEvent OnInitExpr;
  TOptimizeEvent OnOptimize;
};

struct TScrMethod : TScrItem {
  const char* ClassName() const override { return "TScrMethod"; }
  std::string DisplayText() const override;
  // A result turns a procedure kind into the function kind and back; other kinds stay.
  void SetResultType(std::string resultType);
  TScrParams Parameters;
  std::string ResultType;
  TMethodKind Kind = TMethodKind::mkProcedure;
  unsigned Attributes = 0;  // TMethodAttribute set
  TMethodEvalEvent OnEval;
  TAssignExternalObjectEvent OnAssignExternalObject;  // constructors only
  TInitSymbolEvent OnInitSymbol;
  TInitExprEvent OnInitExpr;
  TOptimizeEvent OnOptimize;
};

struct TScrField : TScrItem {
  const char* ClassName() const override { return "TScrField"; }
  std::string DisplayText() const override;
  std::string DataType;
};

// Read and write accessors name members (fields or methods) of the class itself.
struct TScrProperty : TScrItem {
  const char* ClassName() const override { return "TScrProperty"; }
  std::string DisplayText() const override;
  // Whether it is the class's default property; only one with index parameters can be.
  bool IsDefaultProperty() const { return IsDefault && !Parameters.empty(); }
  std::string DataType, ReadAccess, WriteAccess;
  TScrParams Parameters;  // index parameters
  bool IsDefault = false;  // the flag; TScrClass::SetDefaultProperty keeps it on one property
  std::string IndexType;  // with an INDEX constant: its type, and its value
  TVariant IndexValue;
};

struct TScrClass : TScrItem {
  TScrClass() = default;
  TScrClass(const TScrClass& source);  // a deep copy: fields, methods and properties too
  const char* ClassName() const override { return "TScrClass"; }
  std::string DisplayText() const override;
  // Flags `prop` (one of Properties) as the default property when it has index parameters, and
  // then no other; or clears its flag.
  void SetDefaultProperty(TScrProperty& prop, bool isDefault);
  TScrField& AddField(std::string name, std::string dataType);
  TScrMethod& AddMethod(std::string name, TScrParams params, std::string resultType, TMethodEvalEvent onEval,
                        unsigned attributes = 0);
  TScrMethod& AddClassMethod(std::string name, TScrParams params, std::string resultType, TMethodEvalEvent onEval);
  TScrMethod& AddConstructor(std::string name, TScrParams params, TMethodEvalEvent onEval,
                             TAssignExternalObjectEvent onAssign = nullptr);
  TScrProperty& AddProperty(std::string name, std::string dataType, std::string readAccess,
                            std::string writeAccess = "");
  std::string Ancestor;  // empty: TObject
  TObjectDestroyEvent OnObjectDestroy;
  std::vector<std::unique_ptr<TScrField>> Fields;
  std::vector<std::unique_ptr<TScrMethod>> Constructors;
  std::vector<std::unique_ptr<TScrMethod>> Methods;
  std::vector<std::unique_ptr<TScrProperty>> Properties;
};

struct TScrForward : TScrItem {
  const char* ClassName() const override { return "TScrForward"; }
  std::string DisplayText() const override;
};

struct TScrRecord : TScrItem {
  const char* ClassName() const override { return "TScrRecord"; }
  std::string DisplayText() const override;
  std::vector<std::pair<std::string, std::string>> Members;  // name, type
};

// A dynamic array (the default: bounds 0..-1) or a static one of bounds LowBound..HighBound.
struct TScrArray : TScrItem {
  const char* ClassName() const override { return "TScrArray"; }
  std::string DisplayText() const override;
  bool IsDynamic() const { return LowBound == 0 && HighBound == -1; }
  // True sets the bounds 0..-1; false makes a dynamic array the static one of bounds 0..0.
  void SetIsDynamic(bool dynamic);
  std::string DataType;
  int LowBound = 0, HighBound = -1;
};

struct TScrElement {
  std::string Name;
  bool IsUserDef = false;  // with its own value; else the previous value plus 1 (0 first)
  int UserDefValue = 0;
  void SetIsUserDef(bool userDef) {  // clearing it resets the value to 0
    IsUserDef = userDef;
    if (!userDef) UserDefValue = 0;
  }
  void SetUserDefValue(int value) {
    UserDefValue = value;
    IsUserDef = true;
  }
  std::string DisplayText() const;  // "A", or "B = 5" with its own value
};

struct TScrEnumeration : TScrItem {
  const char* ClassName() const override { return "TScrEnumeration"; }
  std::string DisplayText() const override;
  std::vector<TScrElement> Elements;
};

struct TScrSynonym : TScrItem {
  const char* ClassName() const override { return "TScrSynonym"; }
  std::string DisplayText() const override;
  std::string DataType;
};

struct TScrConstant : TScrItem {
  const char* ClassName() const override { return "TScrConstant"; }
  std::string DisplayText() const override;
  std::string DataType;
  TVariant Value;
};

// A global variable. With neither event the unit keeps the value itself; with only OnReadVar
// scripts cannot assign it.
struct TScrGlobal : TScrItem {
  const char* ClassName() const override { return "TScrGlobal"; }
  std::string DisplayText() const override;
  std::string DataType;
  TReadVarEvent OnReadVar;
  TWriteVarEvent OnWriteVar;
};

// A global object of a class, made on first read (around the host object OnInstantiate gives)
// and the same object on every later read.
struct TScrInstance : TScrItem {
  const char* ClassName() const override { return "TScrInstance"; }
  std::string DisplayText() const override;
  std::string DataType;
  bool AutoDestroyExternalObject = false;  // free the host object with the script object (unless HostOwned)
  TObjectDestroyEvent OnObjectDestroy;
  TInstantiateEvent OnInstantiate;
  TInitSymbolEvent OnInitSymbol;  // with the instance's variable symbol (reads are no calls)
};

// A unit declared in C++:
//
//   TScrUnit unit("Game");
//   unit.AddFunction("Add", {{"A", "Integer"}, {"B", "Integer"}}, "Integer", [](TProgramInfo& info) {
//     info.WriteResult(info.ReadVarValue("A").AsInteger() + info.ReadVarValue("B").AsInteger());
//   });
//   unit.Script.Set(&engine);  // or config.Units.push_back(&unit)
//
// Each compilation generates the symbols anew unless StaticSymbols is set: then they are built
// once and shared (rebuilt when the system table or a dependency's table changes). Failures
// become compile errors "TScrUnit: \"<unit>\" -- <item class>: \"<item>\" -- <reason>".
class TScrUnit : public IUnitSource {
public:
  explicit TScrUnit(std::string unitName = "") : name_(std::move(unitName)) {}
  std::string UnitName() const override { return name_; }
  // Renames the unit; while it is attached to an engine only a change of letter case is allowed
  // ("Can't change UnitName while property \"Script\" is assigned!").
  void SetUnitName(std::string name);
  // Replaces every declaration with a copy of those of `source` (handlers included); the
  // name, dependencies and engine stay.
  void AssignDeclarations(const TScrUnit& source);
  std::vector<std::string> Dependencies() const override { return DependencyNames; }
  std::shared_ptr<TSymbolTable> BuildUnitTable(const TUnitContext& context) override;

  TScrFunction& AddFunction(std::string name, TScrParams params, std::string resultType, TFuncEvalEvent onEval);
  TScrFunction& AddProcedure(std::string name, TScrParams params, TFuncEvalEvent onEval) {
    return AddFunction(std::move(name), std::move(params), "", std::move(onEval));
  }
  TScrClass& AddClass(std::string name, std::string ancestor = "");
  TScrForward& AddForward(std::string name);
  TScrRecord& AddRecord(std::string name, std::vector<std::pair<std::string, std::string>> members);
  TScrArray& AddArray(std::string name, std::string elementType);  // dynamic
  TScrArray& AddStaticArray(std::string name, std::string elementType, int lowBound, int highBound);
  TScrEnumeration& AddEnumeration(std::string name, std::vector<TScrElement> elements);
  TScrSynonym& AddSynonym(std::string name, std::string dataType);
  TScrConstant& AddConstant(std::string name, std::string dataType, TVariant value);
  TScrGlobal& AddVariable(std::string name, std::string dataType, TReadVarEvent onRead = nullptr,
                          TWriteVarEvent onWrite = nullptr);
  TScrInstance& AddInstance(std::string name, std::string className, TInstantiateEvent onInstantiate = nullptr);
  // Declares the script class of the host class `cls` from its published properties (nothing
  // without `cls`). Its class item (a new one derives from `ancestorName`, else from `ancestor`'s
  // name, with a forward item and a constructor Create that refuses: "Cannot create dynamic class
  // \"<name>\". Must be obtained from supported objects.") gets, for each published property that
  // `ancestor` does not publish, methods Get<Name> and Set<Name> running the generic accessor and the
  // property itself. A type name the script knows is kept (with `program`: declared by one of its
  // units, which joins DependencyNames; without: a type of the engine's system table or an item of
  // this unit); other properties go by kind (Integer, Boolean, Float, String, Variant) or are left out.
  void AddClassFromTypeInfo(const THostClass* cls, const THostClass* ancestor, const TProgram* program = nullptr,
                            const std::string& ancestorName = "");

  std::vector<std::string> DependencyNames;
  bool StaticSymbols = false;
  TEngineLink Script{this};  // the engine it is attached to

  // In generation order.
  std::vector<std::unique_ptr<TScrForward>> Forwards;
  std::vector<std::unique_ptr<TScrArray>> Arrays;
  std::vector<std::unique_ptr<TScrClass>> Classes;
  std::vector<std::unique_ptr<TScrRecord>> Records;
  std::vector<std::unique_ptr<TScrEnumeration>> Enumerations;
  std::vector<std::unique_ptr<TScrSynonym>> Synonyms;
  std::vector<std::unique_ptr<TScrFunction>> Functions;
  std::vector<std::unique_ptr<TScrGlobal>> Variables;
  std::vector<std::unique_ptr<TScrConstant>> Constants;
  std::vector<std::unique_ptr<TScrInstance>> Instances;

private:
  class TGenerator;
  std::string name_;
  TSharedUnitTable shared_;
};

}  // namespace kv
