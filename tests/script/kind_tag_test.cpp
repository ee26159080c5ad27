// Kind tags: tests of kind follow the class hierarchy (a class's range holds its subclasses'
// kinds), and a checked cast to another kind fails rather than hand back a wrong pointer.
#include <gtest/gtest.h>

#include "script/classes.h"
#include "script/expr_data.h"
#include "script/expr_statements.h"

namespace kv {
namespace {

// Each symbol is looked at through a TSymbol pointer, so the answer has to come from the kind the
// object carries, not from the static type of the pointer.
TEST(KindTag, SymbolTestsOfKindFollowTheClassHierarchy) {
  // Declared before the method that takes its address, so it is also destroyed after it.
  TClassSymbol cls("TFoo", nullptr);
  TMethodSymbol method("Run", TFuncKind::Procedure, &cls);
  TParamSymbol byValue("a", nullptr);
  TVarParamSymbol byRef("b", nullptr, true);
  TSymbol* m = &method;
  TSymbol* v = &byValue;
  TSymbol* r = &byRef;

  EXPECT_TRUE(Is<TMethodSymbol>(m));
  EXPECT_TRUE(Is<TFuncSymbol>(m));
  EXPECT_TRUE(Is<TTypeSymbol>(m));
  EXPECT_FALSE(Is<TValueSymbol>(m));
  EXPECT_FALSE(Is<TClassSymbol>(m));
  EXPECT_TRUE(Is<TClassSymbol>(static_cast<TSymbol*>(&cls)));

  EXPECT_TRUE(Is<TValueSymbol>(r));
  EXPECT_TRUE(Is<TDataSymbol>(r));
  EXPECT_TRUE(Is<TParamSymbol>(r));
  EXPECT_TRUE(Is<TVarParamSymbol>(r));
  EXPECT_TRUE(Is<TParamSymbol>(v));
  // The range works one way: a by-reference parameter passes as TParamSymbol above, but a plain
  // one lies outside the narrower TVarParamSymbol range.
  EXPECT_FALSE(Is<TVarParamSymbol>(v));
  EXPECT_FALSE(Is<TTypeSymbol>(v));
}

TEST(KindTag, CastsHandBackTheNodeOrNothingAndTheCheckedOneThrows) {
  TClassSymbol cls("TFoo", nullptr);
  TMethodSymbol method("Run", TFuncKind::Function, &cls);
  TSymbol* m = &method;
  const TSymbol* constM = &method;

  EXPECT_EQ(TryAs<TFuncSymbol>(m), &method);
  EXPECT_EQ(TryAs<TFuncSymbol>(constM), &method);
  EXPECT_EQ(TryAs<TRecordSymbol>(m), nullptr);
  // A null pointer has no kind to read: TryAs returns it as null, while As below throws, so a
  // result of As is never null.
  EXPECT_EQ(TryAs<TFuncSymbol>(static_cast<TSymbol*>(nullptr)), nullptr);
  EXPECT_EQ(&As<TMethodSymbol>(m), &method);
  // The method belongs to a class, yet only its own kind counts, so the cast throws.
  EXPECT_THROW(As<TClassSymbol>(m), EAssertionFailed);
  EXPECT_THROW(As<TFuncSymbol>(static_cast<TSymbol*>(nullptr)), EAssertionFailed);
}

TEST(KindTag, ExpressionKindsKeepStorageAndStatementsApart) {
  TConstExpr constant(NullPos, nullptr, TVariant(1));
  TBlockExpr block(NullPos);
  TNullExpr empty(NullPos);
  TExpr* c = &constant;
  TExpr* b = &block;
  TExpr* n = &empty;

  EXPECT_TRUE(Is<TDataExpr>(c));
  EXPECT_TRUE(Is<TConstExpr>(c));
  EXPECT_FALSE(Is<TStatementExpr>(c));
  EXPECT_TRUE(Is<TStatementExpr>(b));
  EXPECT_TRUE(Is<TBlockExpr>(b));
  // Sibling kinds must not overlap: a block is a statement without passing for the empty
  // expression.
  EXPECT_FALSE(Is<TNullExpr>(b));
  EXPECT_TRUE(Is<TNullExpr>(n));
  EXPECT_FALSE(Is<TDataExpr>(n));
}

}  // namespace
}  // namespace kv
