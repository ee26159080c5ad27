// Methods declared by a host: kinds, directives and the errors the host code gets.
#include <gtest/gtest.h>

#include "script/classes.h"
#include "script/compiler.h"
#include "script/program.h"

namespace kv {
namespace {

// Each test compiles its own program, because the methods it declares are added to the class
// TChild and would clash with those of another test.
class HostMethods : public ::testing::Test {
protected:
  void SetUp() override {
    static TConfiguration config;
    prog_ = TScrCompiler().Compile(R"(
      type TBase = class
        Count: Integer;
        procedure Run(N: Integer); virtual;
        procedure Plain;
      end;
      procedure TBase.Run(N: Integer); begin end;
      procedure TBase.Plain; begin end;
      type TChild = class(TBase) end;)", config);
    // A fatal failure here keeps the test body from running, so the tests may use child_ without
    // checking it.
    ASSERT_EQ(prog_->Msgs.Count(), 0);
    child_ = ClassOf(dynamic_cast<TTypeSymbol*>(prog_->RootTable->Lookup("TChild")));
    ASSERT_NE(child_, nullptr);
  }
  // Always declares into TChild, which inherits Count, a virtual Run and a plain Plain from TBase.
  // Errors are thrown to the caller as Exception.
  TMethodSymbol* Declare(const std::string& name, TMethodKind kind, unsigned attributes,
                         const TScrParams& params = {}, const std::string& result = "") {
    return DeclareHostMethod(*prog_->RootTable, child_, result, params, name, attributes, kind);
  }
  std::unique_ptr<TProgram> prog_;
  TClassSymbol* child_ = nullptr;
};

TEST_F(HostMethods, KindsAndDirectivesShapeTheMethod) {
  TMethodSymbol* f = Declare("Total", TMethodKind::mkClassFunction, maVirtual | maAbstract, {{"A", "Integer", TParamMode::Const}}, "Integer");
  EXPECT_TRUE(f->IsClassMethod());
  // Size counts the one declared parameter, A. An abstract method also makes its class abstract.
  EXPECT_EQ(f->Size, 1);
  EXPECT_TRUE(f->IsVirtual && f->IsAbstract && child_->IsAbstract);
  EXPECT_EQ(f->ShortText(), "Total(Integer): Integer");
  TMethodSymbol* run = Declare("Run", TMethodKind::mkProcedure, maOverride, {{"N", "Integer"}});
  EXPECT_TRUE(run->IsOverride && run->IsVirtual && !run->IsOverlap);
  // An override takes over the inherited slot of the method table, so a virtual call on a TChild
  // reaches the new method.
  EXPECT_EQ(child_->Vmt[run->VmtIndex], run);
  // The inherited Plain is not virtual, so the new one merely hides it: it overlaps and gets no
  // virtual dispatch.
  TMethodSymbol* plain = Declare("Plain", TMethodKind::mkProcedure, maReintroduce);
  EXPECT_TRUE(plain->IsOverlap && !plain->IsVirtual);
  EXPECT_EQ(Declare("Make", TMethodKind::mkConstructor, 0)->Kind, TFuncKind::Constructor);
}

TEST_F(HostMethods, BrokenDeclarationsFailWithTheirReason) {
  struct TCase {
    std::string name;
    TMethodKind kind;
    unsigned attributes;
    TScrParams params;
    std::string result;
    std::string error;
  };
  // Names such as P and F return in several rows, so a refused declaration must not leave a method
  // behind that changes a later row's error. The last two rows fail by their directives alone:
  // virtual and override exclude each other, and abstract needs virtual.
  const TCase cases[] = {
      {"Count", TMethodKind::mkProcedure, 0, {}, "", "There is already a field with name \"Count\""},
      {"P", TMethodKind::mkProcedure, 0, {}, "Integer", "No result type required"},
      {"F", TMethodKind::mkFunction, 0, {}, "", "Result type expected"},
      {"F", TMethodKind::mkFunction, 0, {}, "TNone", "Type \"TNone\" unknown"},
      {"P", TMethodKind::mkProcedure, 0, {{"X", "TNone"}}, "", "Type \"TNone\" not found for parameter \"X\" of function \"P\""},
      {"Missing", TMethodKind::mkProcedure, maOverride, {}, "", "Method Missing not found in parent class. Can't override!"},
      {"Plain", TMethodKind::mkProcedure, maOverride, {}, "", "Inherited method \"Plain\" isn't virtual. \"override\" not applicable"},
      {"Run", TMethodKind::mkProcedure, maOverride, {{"N", "String"}}, "", "Parameter list doesn't match the inherited method"},
      {"Run", TMethodKind::mkClassProcedure, maOverride, {{"N", "Integer"}}, "", "Declaration shouldn't start with \"class\"!"},
      {"P", TMethodKind::mkProcedure, maVirtual | maOverride, {}, "", "Invalid argument combination"},
      {"P", TMethodKind::mkProcedure, maAbstract, {}, "", "Invalid argument combination"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.error);
    try {
      Declare(c.name, c.kind, c.attributes, c.params, c.result);
      // Reached only when the declaration was wrongly accepted.
      ADD_FAILURE() << "declared";
    } catch (Exception& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
  }
  // The first declaration must succeed; only the repetition within the same class is refused,
  // whereas Run and Plain above could reuse names of the parent.
  Declare("Twice", TMethodKind::mkProcedure, 0);
  EXPECT_THROW(Declare("Twice", TMethodKind::mkProcedure, 0), Exception);
}

}  // namespace
}  // namespace kv
