// Built-in registry and the unit "Internal".
#include "script/internal_unit.h"

#include <array>

#include "platform/text_utils.h"
#include "script/program_info.h"

namespace kv {

namespace {
struct TRegisteredInternalFunction {
  std::string FuncName;
  TScrParams FuncParams;
  std::string FuncType;
  TFuncEvalEvent OnEval;
  TDirectEvent Direct{};
  TSimplifyForm Form = TSimplifyForm::None;
};

// The registrations last as long as the process: they are never destroyed, as freeing them
// entry by entry would only lengthen every exit.
std::vector<TRegisteredInternalFunction>& Registrations() {
  static auto* list = new std::vector<TRegisteredInternalFunction>;
  return *list;
}
std::vector<std::function<void(TSymbolTable&)>>& SymbolProcedures() {
  static auto* list = new std::vector<std::function<void(TSymbolTable&)>>;
  return *list;
}
}  // namespace

void RegisterInternalDirect(std::string name, TScrParams params, std::string resultType, TDirectEvent op, TSimplifyForm form) {
  if (params.size() > kMaxDirectArgs) throw Exception(Format("%s: too many parameters for a direct built-in", name.c_str()));
  for (const TScrParam& p : params)
    if (p.Mode != TParamMode::Value) throw Exception(Format("%s: a direct built-in takes value parameters only", name.c_str()));
  std::vector<std::string> keys;
  for (const TScrParam& p : params) keys.push_back(p.Name);
  bool hasResult = !resultType.empty();
  TFuncEvalEvent onEval = [op, keys, hasResult](TProgramInfo& info) {
    std::array<TVariant, kMaxDirectArgs> values;
    for (size_t i = 0; i < keys.size(); ++i) values[i] = info.ReadVarValue(keys[i]);
    TVariant result = op({values.data(), keys.size()});
    if (hasResult) info.WriteResult(result);
  };
  Registrations().push_back({std::move(name), std::move(params), std::move(resultType), std::move(onEval), std::move(op), form});
}

void RegisterInternalSymbols(std::function<void(TSymbolTable&)> addSymbols) { SymbolProcedures().push_back(std::move(addSymbols)); }

void AddEnumeration(TSymbolTable& table, const std::string& name, const std::vector<std::pair<std::string, int32_t>>& elements) {
  auto* integer = static_cast<TTypeSymbol*>(table.Lookup("Integer"));
  auto* enumeration = table.Add(std::make_unique<TEnumerationSymbol>(name, integer));
  for (const auto& [element, value] : elements)
    table.Add(std::make_unique<TConstSymbol>(element, enumeration, TData{TVariant(value)}));
}

void RegisterInternalFunction(std::string name, TScrParams params, std::string resultType, TFuncEvalEvent onEval,
                              TSimplifyForm form) {
  Registrations().push_back({std::move(name), std::move(params), std::move(resultType), std::move(onEval), {}, form});
}

size_t InternalRegistrationCount() { return Registrations().size() + SymbolProcedures().size(); }

std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable) {
  auto table = std::make_unique<TSymbolTable>(systemTable);
  for (auto& addSymbols : SymbolProcedures()) addSymbols(*table);
  for (auto& reg : Registrations()) {
    try {
      TFuncSymbol* func = DeclareHostFunction(*table, reg.FuncName, reg.FuncParams, reg.FuncType, reg.OnEval);
      auto& executable = static_cast<TInternalFunction&>(*func->Executable);
      executable.Direct = reg.Direct;
      executable.Form = reg.Form;
    } catch (Exception& e) {
      throw Exception(Format("AddInternalFunctions failed on %s\r\n%s", reg.FuncName.c_str(), e.Message().c_str()));
    }
  }
  return table;
}

}  // namespace kv
