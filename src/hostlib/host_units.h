// Builders of the host units: each declares one unit's routines and classes, every routine in one
// statement with its handler. The script module calls them once.
#pragma once
#include "script/script_unit.h"

namespace kv {

// Parameter shorthands for the declaration tables.
inline TScrParam Val(std::string name, std::string type) { return {std::move(name), std::move(type)}; }
inline TScrParam Var(std::string name, std::string type) {
  return {std::move(name), std::move(type), TParamMode::Var};
}
inline TScrParam Const(std::string name, std::string type) {
  return {std::move(name), std::move(type), TParamMode::Const};
}
inline TScrParam Str(std::string name) { return Val(std::move(name), "String"); }
inline TScrParam Int(std::string name) { return Val(std::move(name), "Integer"); }
inline TScrParam Bool(std::string name) { return Val(std::move(name), "Boolean"); }

// Writes an unsigned 32-bit value: as an Integer when it fits, else as a Float, so values of 2^31
// and more reach the script as positive numbers.
inline void WriteUnsigned(TProgramInfo& info, std::string_view name, uint32_t value) {
  if (value <= 0x7FFFFFFFu)
    info.WriteVarValue(name, static_cast<int32_t>(value));
  else
    info.WriteVarValue(name, static_cast<double>(value));
}

void DeclareMFBasic(TScrUnit& unit);
void DeclareMFConnection(TScrUnit& unit);
void DeclareMFDialog(TScrUnit& unit);
void DeclareMFFile(TScrUnit& unit);
void DeclareMFInfo(TScrUnit& unit);
void DeclareMFIniFiles(TScrUnit& unit);
void DeclareMFRegistry(TScrUnit& unit);
void DeclareMFShell(TScrUnit& unit);
void DeclareMFString(TScrUnit& unit);
void DeclareMFSystem(TScrUnit& unit);
void DeclareMFWindow(TScrUnit& unit);
void DeclareClassesX(TScrUnit& unit);
void DeclareFTP(TScrUnit& unit);
void DeclareADO(TScrUnit& unit);

}  // namespace kv
