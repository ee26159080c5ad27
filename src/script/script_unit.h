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
using TReadVarEvent = std::function<void(TVariant& value)>;
using TWriteVarEvent = std::function<void(const TVariant& value)>;
using TInstantiateEvent = std::function<void(TExternalObject*& obj)>;

// One declaration. Types are named by text and may be declared later in the same unit: they
// are generated on first use.
struct TScrItem {
  virtual ~TScrItem() = default;
  virtual const char* ClassName() const = 0;
  std::string Name;
  bool Generated = false;  // during one generation
};

struct TScrFunction : TScrItem {
  const char* ClassName() const override { return "TScrFunction"; }
  TScrParams Parameters;
  std::string ResultType;  // empty for a procedure
  TFuncEvalEvent OnEval;   // none: the call does nothing
};

struct TScrMethod : TScrItem {
  const char* ClassName() const override { return "TScrMethod"; }
  TScrParams Parameters;
  std::string ResultType;
  TMethodKind Kind = TMethodKind::mkProcedure;
  unsigned Attributes = 0;  // TMethodAttribute set
  TMethodEvalEvent OnEval;
  TAssignExternalObjectEvent OnAssignExternalObject;  // constructors only
};

struct TScrField : TScrItem {
  const char* ClassName() const override { return "TScrField"; }
  std::string DataType;
};

// Read and write accessors name members (fields or methods) of the class itself.
struct TScrProperty : TScrItem {
  const char* ClassName() const override { return "TScrProperty"; }
  std::string DataType, ReadAccess, WriteAccess;
  TScrParams Parameters;  // index parameters
  bool IsDefault = false;  // the class's default property (needs index parameters)
  std::string IndexType;  // with an INDEX constant: its type, and its value
  TVariant IndexValue;
};

struct TScrClass : TScrItem {
  TScrClass() = default;
  TScrClass(const TScrClass& source);  // a deep copy: fields, methods and properties too
  const char* ClassName() const override { return "TScrClass"; }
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
};

struct TScrRecord : TScrItem {
  const char* ClassName() const override { return "TScrRecord"; }
  std::vector<std::pair<std::string, std::string>> Members;  // name, type
};

// A dynamic array (the default) or a static one of bounds LowBound..HighBound.
struct TScrArray : TScrItem {
  const char* ClassName() const override { return "TScrArray"; }
  std::string DataType;
  bool IsDynamic = true;
  int LowBound = 0, HighBound = -1;
};

struct TScrElement {
  std::string Name;
  bool IsUserDef = false;  // with its own value; else the previous value plus 1 (0 first)
  int UserDefValue = 0;
};

struct TScrEnumeration : TScrItem {
  const char* ClassName() const override { return "TScrEnumeration"; }
  std::vector<TScrElement> Elements;
};

struct TScrSynonym : TScrItem {
  const char* ClassName() const override { return "TScrSynonym"; }
  std::string DataType;
};

struct TScrConstant : TScrItem {
  const char* ClassName() const override { return "TScrConstant"; }
  std::string DataType;
  TVariant Value;
};

// A global variable. With neither event the unit keeps the value itself; with only OnReadVar
// scripts cannot assign it.
struct TScrGlobal : TScrItem {
  const char* ClassName() const override { return "TScrGlobal"; }
  std::string DataType;
  TReadVarEvent OnReadVar;
  TWriteVarEvent OnWriteVar;
};

// A global object of a class, made on first read (around the host object OnInstantiate gives)
// and the same object on every later read.
struct TScrInstance : TScrItem {
  const char* ClassName() const override { return "TScrInstance"; }
  std::string DataType;
  bool AutoDestroyExternalObject = false;  // free the host object with the script object (unless HostOwned)
  TObjectDestroyEvent OnObjectDestroy;
  TInstantiateEvent OnInstantiate;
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
