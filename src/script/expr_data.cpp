// Data access nodes.
#include "script/expr_data.h"

namespace kv {

TConstExpr::TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, TVariant value)
    : TDataExpr(pos, typ, false) {
  Data.push_back(std::move(value));
}

TConstExpr::TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, std::vector<TVariant> data)
    : TDataExpr(pos, typ, false), Data(std::move(data)) {
  if (Data.empty()) Data.resize(1);
}

TDataSymbol* VarSymbolOf(TExpr* e) {
  if (auto* g = dynamic_cast<TGlobalVarExpr*>(e)) return g->DataSym;
  if (auto* v = dynamic_cast<TVarExpr*>(e)) return v->DataSym;
  return nullptr;
}

}  // namespace kv
