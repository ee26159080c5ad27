// The variant library (tests, clearing, conversion by type code, text) and the functions of the
// process-wide global variables.
#include "scriptlib/builtins.h"
#include "scriptlib/global_vars.h"
#include "platform/text_utils.h"

namespace kv::lib {

namespace {
// The variant type codes scripts name through the enumeration TVarType.
const std::vector<std::pair<std::string, int32_t>> kVarTypeCodes = {
    {"varEmpty", 0},     {"varNull", 1},       {"varSmallint", 2}, {"varInteger", 3}, {"varSingle", 4},
    {"varDouble", 5},    {"varCurrency", 6},   {"varDate", 7},     {"varOleStr", 8},  {"varDispatch", 9},
    {"varError", 10},    {"varBoolean", 11},   {"varVariant", 12}, {"varUnknown", 13}, {"varShortInt", 16},
    {"varByte", 17},     {"varWord", 18},      {"varLongWord", 19}, {"varInt64", 20},  {"varStrArg", 72},
    {"varString", 256},  {"varAny", 257},      {"varTypeMask", 4095}, {"varArray", 8192}, {"varByRef", 16384}};

// The name of a type code in conversion errors: the code's own name without "var", else its number.
std::string CodeName(uint16_t code) {
  for (const auto& [name, value] : kVarTypeCodes)
    if (value == code) return name.substr(3);
  return Format("%u", unsigned(code));
}

// v converted to the type with code `code`, by the engine's conversion rules.
TVariant AsType(const TVariant& v, uint16_t code) {
  switch (code) {
    case 0: return TVariant();
    case 1: return TVariant::Null();
    case 2: case 3: case 16: case 17: case 18: case 19: case 20: return TVariant(v.AsInteger());
    case 4: case 5: case 6: return TVariant(v.AsFloat());
    case 7: return TVariant::DateTime(v.AsFloat());
    case 8: case 72: case 256: return TVariant(v.AsString());
    case 11: return TVariant(v.AsBoolean());
    case 12: return v;
    default:
      throw EVariantTypeCastError(Format("Could not convert variant of type (%s) into type (%s)",
                                         TVariant::TypeName(v.Type()), CodeName(code).c_str()));
  }
}
}  // namespace

void RegisterVariantFunctions() {
  RegisterInternalSymbols([](TSymbolTable& table) { AddEnumeration(table, "TVarType", kVarTypeCodes); });
  RegisterInternalFunction("VarClear", {{"v", "Variant", TParamMode::Var}}, "", [](TProgramInfo& info) { info.WriteVarValue("v", TVariant()); });
  RegisterUnary("VarIsNull", "v", "Variant", "Boolean", [](const TVariant& v) { return TVariant(v.IsNull()); });
  RegisterUnary("VarIsEmpty", "v", "Variant", "Boolean", [](const TVariant& v) { return TVariant(v.IsEmpty()); });
  RegisterInternalFunction("VarAsType", {{"v", "Variant"}, {"VarType", "Integer"}}, "Variant", [](TProgramInfo& info) {
    info.WriteResult(AsType(info.ReadVarValue("v"), uint16_t(Int(info, "VarType"))));
  });
  RegisterUnary("VarToStr", "v", "Variant", "String", [](const TVariant& v) { return TVariant(v.AsString()); });

  RegisterUnary("ReadGlobalVar", "n", "String", "Variant", [](const TVariant& n) { return ReadGlobalVar(n.AsString()); }, FastPath);
  RegisterInternalDirect("ReadGlobalVarDef", {{"n", "String"}, {"d", "Variant"}}, "Variant",
                         [](std::span<const TVariant> a) { return ReadGlobalVar(a[0].AsString(), a[1]); }, FastPath);
  RegisterInternalDirect("WriteGlobalVar", {{"n", "String"}, {"v", "Variant"}}, "", [](std::span<const TVariant> a) {
    WriteGlobalVar(a[0].AsString(), a[1]);
    return TVariant();
  }, FastPath);
  RegisterInternalFunction("CleanupGlobalVars", {}, "", [](TProgramInfo&) { CleanupGlobalVars(); });
}

}  // namespace kv::lib
