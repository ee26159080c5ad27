// The variant rules as one decision table: arithmetic, division, comparison, conversions and
// text forms (docs/script-language.md writes the same rules down).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "script/variant.h"

namespace kv {
namespace {

// The outcome of an operation: its type and text form, or the failure's class and message.
std::string Outcome(const std::function<TVariant()>& op) {
  // The operation has to run inside this block, which is why the tables pass lambdas and not
  // finished variants: an exception then becomes text that can be compared.
  try {
    TVariant v = op();
    // The space is added even when the text form is empty, so a Null result reads "Null " with a
    // trailing blank.
    return std::string(TVariant::TypeName(v.Type())) + " " + v.AsString();
  } catch (Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
}

// These four makers fix the variant's type through the constructor chosen, so I(1), F(1) and
// B(true) are different operands in the tables.
TVariant S(const char* s) { return TVariant(s); }
TVariant I(int32_t i) { return TVariant(i); }
TVariant F(double f) { return TVariant(f); }
TVariant B(bool b) { return TVariant(b); }

// Some rows need working out. True counts as -1, so true + 1 is 0. 7.5 div 2 first rounds 7.5 to
// the even 8 and then gives 4. Integer div cuts towards zero and mod takes the sign of the left
// operand: -7 div 2 is -3 with remainder -1, 7 mod -2 is 1. The lowest integer can be neither
// negated nor divided by -1, since 2147483648 does not fit. Two strings are joined by + but
// converted to numbers by -. Day 1 plus 1 is day 2, counted from 1899-12-30.
TEST(Variant, DecisionTable) {
  struct Row {
    const char* rule;
    std::function<TVariant()> op;
    const char* outcome;
  } rows[] = {
      {"int + int", [] { return VarAdd(I(2), I(3)); }, "Integer 5"},
      {"int overflow", [] { return VarAdd(I(2147483647), I(1)); }, "EIntOverflow: Integer overflow"},
      {"int * overflow", [] { return VarMul(I(65536), I(65536)); }, "EIntOverflow: Integer overflow"},
      {"int + float", [] { return VarAdd(I(1), F(2.5)); }, "Double 3.5"},
      {"str + str", [] { return VarAdd(S("ab"), S("cd")); }, "String abcd"},
      {"str + int", [] { return VarAdd(S("1.5"), I(2)); }, "Double 3.5"},
      {"bad str + int", [] { return VarAdd(S("x"), I(2)); },
       "EVariantTypeCastError: Could not convert variant of type (String) into type (Double)"},
      {"str - str", [] { return VarSub(S("5"), S("2")); }, "Double 3"},
      {"empty + int", [] { return VarAdd(TVariant(), I(4)); }, "Integer 4"},
      {"empty + str", [] { return VarAdd(TVariant(), S("a")); }, "String a"},
      {"null + int", [] { return VarAdd(TVariant::Null(), I(4)); }, "Null "},
      {"bool + int", [] { return VarAdd(B(true), I(1)); }, "Integer 0"},
      {"date + int", [] { return VarAdd(TVariant::DateTime(1), I(1)); }, "Date 1900-01-01"},
      {"date - date", [] { return VarSub(TVariant::DateTime(3), TVariant::DateTime(1)); }, "Double 2"},
      {"7 / 2", [] { return VarDivide(I(7), I(2)); }, "Double 3.5"},
      {"x / 0", [] { return VarDivide(I(7), I(0)); }, "EZeroDivide: Floating point division by zero"},
      {"7 div 0", [] { return VarIntDiv(I(7), I(0)); }, "EDivByZero: Division by zero"},
      {"7 mod 0", [] { return VarMod(I(7), I(0)); }, "EDivByZero: Division by zero"},
      {"-7 div 2", [] { return VarIntDiv(I(-7), I(2)); }, "Integer -3"},
      {"-7 mod 2", [] { return VarMod(I(-7), I(2)); }, "Integer -1"},
      {"7 mod -2", [] { return VarMod(I(7), I(-2)); }, "Integer 1"},
      {"minint div -1", [] { return VarIntDiv(I(INT32_MIN), I(-1)); }, "EIntOverflow: Integer overflow"},
      {"7.5 div 2", [] { return VarIntDiv(F(7.5), I(2)); }, "Integer 4"},
      {"neg minint", [] { return VarNeg(I(INT32_MIN)); }, "EIntOverflow: Integer overflow"},
      {"not bool", [] { return VarNot(B(true)); }, "Boolean False"},
      {"not int", [] { return VarNot(I(0)); }, "Integer -1"},
      {"3 and 5", [] { return VarBitOp(TBitOp::And, I(3), I(5)); }, "Integer 1"},
      {"bool xor", [] { return VarBitOp(TBitOp::Xor, B(true), B(true)); }, "Boolean False"},
      {"object + int", [] { return VarAdd(TVariant(new TRefObject), I(1)); },
       "EVariantTypeCastError: Could not convert variant of type (Unknown) into type (Double)"},
  };
  for (auto& row : rows) EXPECT_EQ(Outcome(row.op), row.outcome) << row.rule;
}

// The order is -1, 0 or 1, and 2 when the operands cannot be ordered, as with Null against a
// number or NAN against itself. Two Nulls do compare equal. Strings compare by byte value, so "a"
// (97) is greater than "B" (66). True equals -1, the same value it has in arithmetic.
TEST(Variant, Comparisons) {
  struct Row {
    TVariant a, b;
    int order;
  } rows[] = {
      {I(1), I(2), -1},         {I(2), F(1.5), 1},        {S("a"), S("B"), 1},  // ordinal bytes
      {S("abc"), S("abd"), -1}, {I(5), S("5"), -1},       // a number is less than a string
      {TVariant(), S(""), 0},   {TVariant(), I(0), 0},    {B(false), B(true), -1},
      {B(true), I(-1), 0},      {TVariant::Null(), TVariant::Null(), 0},
      {TVariant::Null(), I(1), 2},  // unordered: every relation but <> is false
      {F(NAN), F(NAN), 2},
  };
  for (auto& row : rows)
    EXPECT_EQ(VarCompare(row.a, row.b), row.order) << row.a.AsString() << " ? " << row.b.AsString();
}

TEST(Variant, Conversions) {
  EXPECT_EQ(F(2.5).AsInteger(), 2);  // half to even
  EXPECT_EQ(F(3.5).AsInteger(), 4);
  EXPECT_EQ(F(-2.5).AsInteger(), -2);
  EXPECT_EQ(B(true).AsInteger(), -1);
  // Blanks around the number are accepted, whereas trailing letters, as in "12x" below, make the
  // conversion fail instead of yielding 12.
  EXPECT_EQ(S(" 42 ").AsInteger(), 42);
  // Text holding a fraction is rounded like a float: 2.5 goes to the even 2.
  EXPECT_EQ(S("2.5").AsInteger(), 2);
  // 3e9 lies above 2147483647, so the conversion raises an overflow rather than wrapping round.
  EXPECT_EQ(Outcome([] { return TVariant(F(3e9).AsInteger()); }), "EIntOverflow: Integer overflow");
  EXPECT_EQ(Outcome([] { return TVariant(S("12x").AsInteger()); }),
            "EVariantTypeCastError: Could not convert variant of type (String) into type (Integer)");
  // Null propagates through addition but cannot be turned into a number, so a script that asks for
  // an integer gets an error and not 0.
  EXPECT_EQ(Outcome([] { return TVariant(TVariant::Null().AsInteger()); }),
            "EVariantTypeCastError: Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(Outcome([] { return TVariant(S("").AsFloat()); }),
            "EVariantTypeCastError: Could not convert variant of type (String) into type (Double)");
  // The word is matched without regard to case, and numeric text works too, as "0" shows on the
  // next line; other words such as "yes" are refused.
  EXPECT_TRUE(S("TRUE").AsBoolean());
  EXPECT_FALSE(S("0").AsBoolean());
  EXPECT_TRUE(I(7).AsBoolean());
  EXPECT_EQ(Outcome([] { return TVariant(S("yes").AsBoolean()); }),
            "EVariantTypeCastError: Could not convert variant of type (String) into type (Boolean)");
}

// Floats print with up to 15 significant digits. Plain notation ends below 1E15 at the top and at
// 0.0001 at the bottom; beyond that an exponent is used. Negative zero loses its sign. A date is a
// day count from 1899-12-30 whose fraction is the time: 36526.75 is three quarters through
// 2000-01-01, hence 18:00. A fraction alone prints just the time, while day 0 without a fraction
// prints the date.
TEST(Variant, TextForms) {
  struct Row {
    TVariant v;
    const char* text;
  } rows[] = {
      {I(-12), "-12"},
      {F(3.0), "3"},
      {F(0.1), "0.1"},
      {F(1.0 / 3), "0.333333333333333"},
      {F(1e15), "1E15"},
      {F(123456789012345.0), "123456789012345"},
      {F(0.0001), "0.0001"},
      {F(0.00001), "1E-5"},
      {F(-2.5e-7), "-2.5E-7"}, {F(-0.0), "0"}, {F(1.5e300), "1.5E300"},
      {F(INFINITY), "INF"},
      {F(NAN), "NAN"},
      {B(true), "True"},
      {B(false), "False"},
      {TVariant(), ""},
      {TVariant::Null(), ""},
      {TVariant::DateTime(0), "1899-12-30"},
      {TVariant::DateTime(36526.75), "2000-01-01 18:00:00"},
      {TVariant::DateTime(0.5), "12:00:00"},
      {TVariant::DateTime(-1), "1899-12-29"},
  };
  for (auto& row : rows) EXPECT_EQ(row.v.AsString(), row.text);
}

TEST(Variant, StringsAreSharedAndAppendedInPlaceWhenUnshared) {
  TVariant a("abc");
  // This is the address of the string object, not of its characters, so it stays the same when
  // appending makes the string grow and changes only if the variant switches to another string.
  const std::string* buffer = &a.RawStr();
  a.AppendString("def");
  EXPECT_EQ(&a.RawStr(), buffer);  // the only holder: no copy
  // Now a and b share one string, so the append below must first give b a copy of its own;
  // otherwise a would read "abcdef!" too.
  TVariant b = a;
  b.AppendString("!");
  EXPECT_EQ(a.AsString(), "abcdef");
  EXPECT_EQ(b.AsString(), "abcdef!");
  TVariant c = a;
  // Handing out a writable reference counts as a change, so the copy has to be made before the
  // character is overwritten.
  c.MutableString()[0] = 'X';
  EXPECT_EQ(a.AsString(), "abcdef");
  EXPECT_EQ(c.AsString(), "Xbcdef");
}

}  // namespace
}  // namespace kv
