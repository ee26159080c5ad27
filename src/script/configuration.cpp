// Configuration, the system table, the unit "Internal" and the default output routines.
#include "script/configuration.h"

#include "script/classes.h"
#include "script/internal_unit.h"
#include "script/routine.h"

namespace kv {

std::vector<std::string> TScrFilter::DependencyList() const {
  std::vector<std::string> list = Dependencies;
  if (SubFilter)
    for (auto& d : SubFilter->DependencyList()) list.push_back(d);
  return list;
}

void TScrDefaultResultType::DeclareResultSymbols(TSymbolTable& table) {
  DeclareBuiltin(table, "Print", {"v", "Variant"}, "", [](TCallArgs& a) {
    a.Prog.Result()->AddText(a[0].AsString());
    return TVariant();
  });
  DeclareBuiltin(table, "PrintLn", {"v", "Variant"}, "", [](TCallArgs& a) {
    a.Prog.Result()->AddText(a[0].AsString());
    a.Prog.Result()->AddText("\r\n");
    return TVariant();
  });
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
  DeclareBuiltin(*table, "Param", {"Index", "Integer"}, "Variant", [](TCallArgs& a) {
    int i = a[0].AsInteger();
    auto& params = a.Prog.Parameters;
    return i >= 0 && i < static_cast<int>(params.size()) ? params[i] : TVariant();
  });
  DeclareBuiltin(*table, "ParamStr", {"Index", "Integer"}, "String", [](TCallArgs& a) {
    int i = a[0].AsInteger();
    auto& params = a.Prog.Parameters;
    return TVariant(i >= 0 && i < static_cast<int>(params.size()) ? params[i].AsString() : std::string());
  });
  DeclareBuiltin(*table, "ParamCount", {}, "Integer", [](TCallArgs& a) {
    return TVariant(static_cast<int32_t>(a.Prog.Parameters.size()));
  });
  return table;
}

namespace {
class TInternalUnit : public IUnitSource {
public:
  std::string UnitName() const override { return "Internal"; }
  std::unique_ptr<TSymbolTable> GetUnitTable(TSymbolTable* systemTable) override {
    return BuildInternalUnitTable(systemTable);
  }
};
}  // namespace

IUnitSource* InternalUnit() {
  static TInternalUnit unit;
  return &unit;
}

}  // namespace kv
