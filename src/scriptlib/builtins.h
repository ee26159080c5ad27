// Helpers for registering built-in script functions in the unit "Internal".
#pragma once
#include <string>

#include "script/program_info.h"

namespace kv::lib {

inline std::string Str(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsString(); }
inline int32_t Int(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsInteger(); }
inline double Flt(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsFloat(); }

// A function of one value parameter computed from its value alone; `form` says whether calls fold
// or take a fast path when programs are simplified.
inline void RegisterUnary(std::string name, std::string param, std::string paramType, std::string resultType, TUnaryEvent op,
                          TSimplifyForm form = TSimplifyForm::None) {
  RegisterInternalUnary(std::move(name), {std::move(param), std::move(paramType)}, std::move(resultType), std::move(op), form);
}
constexpr TSimplifyForm Fold = TSimplifyForm::Fold;

void RegisterStringFunctions();
void RegisterMathFunctions();
void RegisterDateTimeFunctions();
void RegisterVariantFunctions();
void RegisterDialogFunctions();
void RegisterFileFunctions();

}  // namespace kv::lib
