// Configuration, the system table, the unit "Internal" and the default output routines.
#include "script/configuration.h"

#include <mutex>

#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/internal_unit.h"
#include "script/program_info.h"
#include "script/routine.h"

namespace kv {

std::vector<std::string> TScrFilter::DependencyList() const {
  std::vector<std::string> list = Dependencies;
  if (SubFilter)
    for (auto& d : SubFilter->DependencyList()) list.push_back(d);
  return list;
}

void TScrDefaultResultType::DeclareResultSymbols(TSymbolTable& table) {
  DeclareHostFunction(table, "Print", {{"v", "Variant"}}, "", [](TProgramInfo& info) {
    info.CallerProgram->Result()->AddText(info.ReadVarValue("v").AsString());
  });
  DeclareHostFunction(table, "PrintLn", {{"v", "Variant"}}, "", [](TProgramInfo& info) {
    TScrResult* result = info.CallerProgram->Result();
    result->AddText(info.ReadVarValue("v").AsString());
    result->AddText("\r\n");
  });
}

std::shared_ptr<TSymbolTable> TUnitContext::Find(std::string_view name) const {
  for (auto& [unitName, table] : Units)
    if (SameText(unitName, name)) return table;
  return nullptr;
}

TConfiguration::TConfiguration() : SystemTable(BuildSystemTable()) { Units.push_back(InternalUnit()); }

TConfiguration::~TConfiguration() = default;

void TConfiguration::SetScriptPaths(std::vector<std::string> paths) {
  for (auto& p : paths)
    if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
  scriptPaths_ = std::move(paths);
}

std::shared_ptr<TSymbolTable> BuildSystemTable() {
  auto table = std::make_shared<TSymbolTable>();
  table->Add(std::make_unique<TBaseSymbol>("Boolean", btBoolean, TVariant(false)));
  table->Add(std::make_unique<TBaseSymbol>("DateTime", btDateTime, TVariant::DateTime(0)));
  table->Add(std::make_unique<TBaseSymbol>("Float", btFloat, TVariant(0.0)));
  table->Add(std::make_unique<TBaseSymbol>("Integer", btInteger, TVariant(0)));
  table->Add(std::make_unique<TBaseSymbol>("String", btString, TVariant("")));
  auto* variant = table->Add(std::make_unique<TBaseSymbol>("Variant", btVariant, TVariant()));
  table->Add(std::make_unique<TConstSymbol>("Null", variant, std::vector<TVariant>{TVariant::Null()}));
  table->Add(std::make_unique<TConstSymbol>("Unassigned", variant, std::vector<TVariant>{TVariant()}));
  // TObject, the root of every script class: Create and the virtual Destroy do nothing.
  auto* object = table->Add(std::make_unique<TClassSymbol>("TObject", nullptr));
  for (auto [name, kind] : {std::pair{"Create", TFuncKind::Constructor}, std::pair{"Destroy", TFuncKind::Destructor}}) {
    auto method = std::make_unique<TMethodSymbol>(name, kind, object);
    method->IsVirtual = kind == TFuncKind::Destructor;
    method->Executable = std::make_shared<TScriptRoutine>(method.get(), table.get());
    object->AddMethod(std::move(method));
  }
  // Param, ParamStr and ParamCount read what the host put into TProgram::Parameters.
  auto param = [](TProgramInfo& info) {
    int i = info.ReadVarValue("Index").AsInteger();
    auto& params = info.CallerProgram->Parameters;
    return i >= 0 && i < static_cast<int>(params.size()) ? params[i] : TVariant();
  };
  DeclareHostFunction(*table, "Param", {{"Index", "Integer"}}, "Variant",
                      [param](TProgramInfo& info) { info.WriteResult(param(info)); });
  DeclareHostFunction(*table, "ParamStr", {{"Index", "Integer"}}, "String",
                      [param](TProgramInfo& info) { info.WriteResult(param(info).AsString()); });
  DeclareHostFunction(*table, "ParamCount", {}, "Integer", [](TProgramInfo& info) {
    info.WriteResult(static_cast<int32_t>(info.CallerProgram->Parameters.size()));
  });
  return table;
}

namespace {
// The table depends only on the system table and the registrations, which are only ever added
// to: it is built once for each (system table, registration count) and shared by every program
// compiled against it, which finds each routine there, made on the first lookup of its name. A
// program keeps the table it was compiled with, so a registration made later, or another system
// table, gives later programs a new table and leaves it alone.
class TInternalUnit : public IUnitSource {
public:
  std::string UnitName() const override { return "Internal"; }
  std::shared_ptr<TSymbolTable> BuildUnitTable(const TUnitContext& context) override {
    std::lock_guard lock(mutex_);
    size_t registrations = InternalRegistrationCount();
    if (table_ && builtFor_ == context.SystemTable && registrations_ == registrations) return table_;
    table_ = BuildInternalUnitTable(context.SystemTable.get(), TInternalRoutines::OnFirstLookup);
    builtFor_ = context.SystemTable;
    registrations_ = registrations;
    return table_;
  }

private:
  std::mutex mutex_;
  std::shared_ptr<TSymbolTable> table_;
  std::shared_ptr<TSymbolTable> builtFor_;  // kept alive: the table's parent
  size_t registrations_ = 0;
};
}  // namespace

// Never destroyed, like the registrations it is built from: its table would otherwise be freed
// symbol by symbol at every exit.
IUnitSource* InternalUnit() {
  static auto* unit = new TInternalUnit;
  return unit;
}

}  // namespace kv
