// Built-in registry and the unit "Internal".
#include "script/internal_unit.h"

#include "platform/text_utils.h"

namespace kv {

namespace {
struct TRegisteredInternalFunction {
  std::string FuncName;
  std::vector<std::string> FuncParams;
  std::string FuncType;
  TBuiltinBody Body;
};

std::vector<TRegisteredInternalFunction>& Registrations() {
  static std::vector<TRegisteredInternalFunction> list;
  return list;
}

TTypeSymbol* FindType(TSymbolTable& table, const std::string& name) {
  return dynamic_cast<TTypeSymbol*>(table.Lookup(name));
}
}  // namespace

void AddParamsFromList(TFuncSymbol& func, TSymbolTable& table, const std::vector<std::string>& params) {
  for (size_t i = 0; i + 1 < params.size(); i += 2) {
    std::string pname = params[i];
    bool byRef = !pname.empty() && (pname[0] == '@' || pname[0] == '&');
    bool writable = byRef ? pname[0] == '@' : true;
    if (byRef) pname.erase(0, 1);
    TTypeSymbol* typ = FindType(table, params[i + 1]);
    if (!typ)
      throw Exception(Format("Type \"%s\" not found for parameter \"%s\" of function \"%s\"",
                             params[i + 1].c_str(), pname.c_str(), func.Name.c_str()));
    if (byRef) func.AddParam(std::make_unique<TVarParamSymbol>(pname, typ, writable));
    else func.AddParam(std::make_unique<TParamSymbol>(pname, typ));
  }
}

TFuncSymbol* DeclareBuiltin(TSymbolTable& table, const std::string& name,
                            const std::vector<std::string>& params, const std::string& resultType,
                            TBuiltinBody body) {
  auto func = std::make_unique<TFuncSymbol>(name, resultType.empty() ? TFuncKind::Procedure : TFuncKind::Function, 1);
  if (!resultType.empty()) {
    TTypeSymbol* typ = FindType(table, resultType);
    if (!typ) throw Exception(Format("Type \"%s\" unknown", resultType.c_str()));
    func->SetResultType(typ);
  }
  AddParamsFromList(*func, table, params);
  func->ParamTable->AddParent(&table);
  func->Executable = std::make_shared<TInternalFunction>(std::move(body));
  return table.Add(std::move(func));
}

void RegisterInternalFunction(std::string name, std::vector<std::string> params, std::string resultType,
                              TBuiltinBody body) {
  Registrations().push_back({std::move(name), std::move(params), std::move(resultType), std::move(body)});
}

std::unique_ptr<TSymbolTable> BuildInternalUnitTable(TSymbolTable* systemTable) {
  auto table = std::make_unique<TSymbolTable>(systemTable);
  for (auto& reg : Registrations()) {
    try {
      DeclareBuiltin(*table, reg.FuncName, reg.FuncParams, reg.FuncType, reg.Body);
    } catch (Exception& e) {
      throw Exception(Format("AddInternalFunctions failed on %s\r\n%s", reg.FuncName.c_str(),
                             e.Message().c_str()));
    }
  }
  return table;
}

}  // namespace kv
