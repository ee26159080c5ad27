// Helpers for registering built-in script functions in the unit "Internal".
#pragma once
#include <functional>
#include <string>

#include "script/program_info.h"

namespace kv::lib {

inline std::string Str(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsString(); }
inline int32_t Int(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsInteger(); }
inline double Flt(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsFloat(); }

// A function of one argument, computed from its value alone.
using TUnaryOp = std::function<TVariant(const TVariant&)>;
inline void RegisterUnary(std::string name, std::string param, std::string paramType, std::string resultType, TUnaryOp op) {
  std::string key = param;
  RegisterInternalFunction(std::move(name), {{std::move(param), std::move(paramType)}}, std::move(resultType),
                           [op = std::move(op), key](TProgramInfo& info) { info.WriteResult(op(info.ReadVarValue(key))); });
}

void RegisterStringFunctions();
void RegisterMathFunctions();
void RegisterDateTimeFunctions();
void RegisterVariantFunctions();
void RegisterDialogFunctions();
void RegisterFileFunctions();

}  // namespace kv::lib
