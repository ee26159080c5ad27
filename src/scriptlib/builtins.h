// Helpers for registering built-in script functions in the unit "Internal".
#pragma once
#include <string>

#include "script/program_info.h"

namespace kv::lib {

inline std::string Str(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsString(); }
// A parameter's text, read without copying a string: the value is held while the view is in use.
class TStrArg {
public:
  TStrArg(TProgramInfo& info, std::string_view name) : value_(info.ReadVarValue(name)) {
    if (value_.IsString()) view_ = value_.RawStr();
    else view_ = converted_ = value_.AsString();
  }
  TStrArg(const TStrArg&) = delete;  // the view may point into the object itself
  TStrArg& operator=(const TStrArg&) = delete;
  operator std::string_view() const { return view_; }

private:
  TVariant value_;
  std::string converted_;  // the text of a value that is not a string
  std::string_view view_;
};
inline int32_t Int(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsInteger(); }
inline double Flt(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsFloat(); }
inline bool Flag(TProgramInfo& info, std::string_view name) { return info.ReadVarValue(name).AsBoolean(); }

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
constexpr TParamMode Var = TParamMode::Var;  // a var parameter, in parameter lists

// The registrations run once, at start: gnu::cold places them (and the helpers that register a kind
// of function) with the other code that runs once, so that a start touches fewer code pages; the
// routines they register stay where they are.
[[gnu::cold]] void RegisterStringFunctions();
[[gnu::cold]] void RegisterMathFunctions();
[[gnu::cold]] void RegisterDateTimeFunctions();
[[gnu::cold]] void RegisterVariantFunctions();
[[gnu::cold]] void RegisterDialogFunctions();
[[gnu::cold]] void RegisterFileFunctions();

}  // namespace kv::lib
