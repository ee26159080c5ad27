// Helpers for registering built-in script functions in the unit "Internal".
#pragma once
#include <string>

#include "script/program_info.h"

namespace kv::lib {

inline std::string Str(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsString(); }
inline int32_t Int(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsInteger(); }
inline double Flt(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsFloat(); }

// A function of one value parameter computed from its value alone by `op` (TVariant of const
// TVariant&); `form` says whether calls fold or take a fast path when programs are simplified.
template <typename TOp>
void RegisterUnary(std::string name, std::string param, std::string paramType, std::string resultType, TOp op,
                   TSimplifyForm form = TSimplifyForm::None) {
  RegisterInternalDirect(std::move(name), {{std::move(param), std::move(paramType)}}, std::move(resultType),
                         [op = std::move(op)](std::span<const TVariant> args) { return op(args[0]); }, form);
}
constexpr TSimplifyForm Fold = TSimplifyForm::Fold;
constexpr TSimplifyForm FastPath = TSimplifyForm::FastPath;

void RegisterStringFunctions();
void RegisterMathFunctions();
void RegisterDateTimeFunctions();
void RegisterVariantFunctions();
void RegisterDialogFunctions();
void RegisterFileFunctions();

}  // namespace kv::lib
