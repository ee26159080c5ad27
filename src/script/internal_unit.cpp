// Built-in registry and the unit "Internal".
#include "script/internal_unit.h"

#include "platform/text_utils.h"
#include "script/program_info.h"

namespace kv {

namespace {
struct TRegisteredInternalFunction {
  std::string FuncName;
  TScrParams FuncParams;
  std::string FuncType;
  TFuncEvalEvent OnEval;
};

std::vector<TRegisteredInternalFunction>& Registrations() {
  static std::vector<TRegisteredInternalFunction> list;
  return list;
}
}  // namespace

void RegisterInternalFunction(std::string name, TScrParams params, std::string resultType, TFuncEvalEvent onEval) {
  Registrations().push_back({std::move(name), std::move(params), std::move(resultType), std::move(onEval)});
}

std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable) {
  auto table = std::make_unique<TSymbolTable>(systemTable);
  for (auto& reg : Registrations()) {
    try {
      DeclareHostFunction(*table, reg.FuncName, reg.FuncParams, reg.FuncType, reg.OnEval);
    } catch (Exception& e) {
      throw Exception(Format("AddInternalFunctions failed on %s\r\n%s", reg.FuncName.c_str(), e.Message().c_str()));
    }
  }
  return table;
}

}  // namespace kv
