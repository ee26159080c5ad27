// Variants: emptiness and Null, conversion by type code and its error; global variables shared by
// programs compiled apart, names counting case, Null stored as a value, objects refused.
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "script_fixture.h"
#include "scriptlib/global_vars.h"

namespace kv {
namespace {
using testing::RunWithLibraries;

TEST(VariantFunctions, TestsConversionsAndText) {
  EXPECT_EQ(RunWithLibraries(R"(
    var v: Variant;
    if VarIsEmpty(v) and not VarIsNull(v) then Print('empty,');
    v := Null;
    if VarIsNull(v) and not VarIsEmpty(v) then Print('null,');
    Print(VarToStr(v) + ',');
    v := '42'; v := VarAsType(v, varInteger); Print(VarToStr(v + 1) + ',');
    v := VarAsType(2.5, varString); Print(v + ',');
    v := VarAsType(0, varDate); Print(VarToStr(v) + ',');
    v := VarAsType('True', varBoolean); if v then Print('bool,');
    v := VarAsType(1, 65536 + varDouble); Print(VarToStr(v / 4) + ',');
    VarClear(v); if VarIsEmpty(v) then Print('cleared,');
    Print(IntToStr(varByRef) + ',' + IntToStr(varString));
  )"), "empty,null,,43,2.5,1899-12-30,bool,0.25,cleared,16384,256");
  EXPECT_EQ(RunWithLibraries("VarAsType('x', varInteger);"), "|Could not convert variant of type (String) into type (Integer)");
  EXPECT_EQ(RunWithLibraries("VarAsType(1, varDispatch);"), "|Could not convert variant of type (Integer) into type (Dispatch)");
  EXPECT_EQ(RunWithLibraries("VarAsType(1, 14);"), "|Could not convert variant of type (Integer) into type (14)");
}

TEST(GlobalVars, SharedByProgramsCompiledApart) {
  lib::CleanupGlobalVars();
  EXPECT_EQ(RunWithLibraries(R"(
    if VarIsEmpty(ReadGlobalVar('x')) then Print('none,');
    Print(VarToStr(ReadGlobalVarDef('x', 5)) + ',');
    WriteGlobalVar('x', 1); WriteGlobalVar('X', 2); WriteGlobalVar('', 'empty name'); WriteGlobalVar('n', Null);
  )"), "none,5,");
  EXPECT_EQ(RunWithLibraries(R"(
    Print(VarToStr(ReadGlobalVar('x')) + VarToStr(ReadGlobalVar('X')) + ',' + ReadGlobalVar('') + ',');
    if VarIsNull(ReadGlobalVarDef('n', 7)) then Print('null kept,');
    CleanupGlobalVars;
    Print(VarToStr(ReadGlobalVarDef('x', 'gone')));
  )"), "12,empty name,null kept,gone");
  // Scripts cannot put objects into variants; host code could, and the store refuses them.
  struct TThing : TRefObject {};
  EXPECT_THROW(lib::WriteGlobalVar("o", TVariant(new TThing)), Exception);
  EXPECT_TRUE(lib::ReadGlobalVar("o").IsEmpty());
}

}  // namespace
}  // namespace kv
