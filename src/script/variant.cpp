// Variant conversions, text forms, arithmetic and comparison (rules in docs/script-language.md).
#include "script/variant.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/text_utils.h"

namespace kv {

const char* TVariant::TypeName(TVarType type) {
  switch (type) {
    case TVarType::Empty: return "Empty";
    case TVarType::Null: return "Null";
    case TVarType::Integer: return "Integer";
    case TVarType::Float: return "Double";
    case TVarType::Boolean: return "Boolean";
    case TVarType::DateTime: return "Date";
    case TVarType::String: return "String";
    case TVarType::Object: return "Unknown";
  }
  return "Unknown";
}

void VarCastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError(Format("Could not convert variant of type (%s) into type (%s)",
                                     TVariant::TypeName(from), TVariant::TypeName(to)));
}

namespace {

[[noreturn]] void Overflow() { throw EIntOverflow("Integer overflow"); }

// Numeric text: blanks around, optional sign, digits, fraction and exponent; "." separates.
bool ParseNumber(const std::string& text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12abc" leaves "abc" behind and is no
  // number.
  if (*end != 0) return false;
  // strtod also takes hexadecimal floats, "inf" and "nan"; only decimal text is a number here.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' ||
          c == 'e' || c == 'E'))
      return false;
  return true;
}

// The kinds that take part in arithmetic as exact integers: Empty counts as 0 and True as -1, so
// True + 1 gives Integer 0.
bool IsIntLike(const TVariant& v) {
  return v.Type() == TVarType::Integer || v.Type() == TVarType::Boolean ||
         v.Type() == TVarType::Empty;
}

// The numeric value a string takes in arithmetic; fails the conversion when it is no number.
double StringNumber(const TVariant& v) {
  double d;
  if (!ParseNumber(v.RawStr(), d)) VarCastError(TVarType::String, TVarType::Float);
  return d;
}

void CheckNumericOperand(const TVariant& v) {
  if (v.IsObject()) VarCastError(TVarType::Object, TVarType::Float);
}

}  // namespace

int32_t FloatToInt(double v) {
  double r = std::nearbyint(v);  // the default rounding mode: half to even
  // Tested after rounding, so 2147483647.4 still fits while 2147483647.5 does not. The negated
  // form also catches NaN, for which both comparisons are false.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Overflow();
  return static_cast<int32_t>(r);
}

int32_t IntAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) Overflow();
  return r;
}
int32_t IntSub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) Overflow();
  return r;
}
int32_t IntMul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) Overflow();
  return r;
}
int32_t IntDiv(int32_t a, int32_t b) {
  if (b == 0) throw EDivByZero("Division by zero");
  // -2147483648 / -1 does not fit 32 bits and is undefined in C++; subtracting from 0 raises
  // EIntOverflow for that value and negates the others.
  if (b == -1) return IntSub(0, a);
  return a / b;
}
int32_t IntMod(int32_t a, int32_t b) {
  if (b == 0) throw EDivByZero("Division by zero");
  // The remainder by -1 is 0 for every a, and computing -2147483648 % -1 would be undefined.
  // Otherwise the sign follows a: -7 mod 3 is -1.
  if (b == -1) return 0;
  return a % b;
}

int32_t TVariant::ToIntegerSlow() const {
  switch (type_) {
    case TVarType::Empty: return 0;
    case TVarType::Integer: return i_;
    case TVarType::Boolean: return b_ ? -1 : 0;
    case TVarType::Float:
    case TVarType::DateTime: return FloatToInt(f_);
    case TVarType::String: {
      double d;
      if (!ParseNumber(s_->Text, d)) VarCastError(type_, TVarType::Integer);
      // Text goes through the same rounding and range check as a Float: "2.5" gives 2 and "3.5"
      // gives 4.
      return FloatToInt(d);
    }
    default: VarCastError(type_, TVarType::Integer);
  }
}

double TVariant::ToFloatSlow() const {
  switch (type_) {
    case TVarType::Empty: return 0;
    case TVarType::Integer: return i_;
    case TVarType::Boolean: return b_ ? -1 : 0;
    case TVarType::Float:
    case TVarType::DateTime: return f_;
    case TVarType::String: {
      double d;
      if (!ParseNumber(s_->Text, d)) VarCastError(type_, TVarType::Float);
      return d;
    }
    default: VarCastError(type_, TVarType::Float);
  }
}

bool TVariant::ToBooleanSlow() const {
  switch (type_) {
    case TVarType::Empty: return false;
    case TVarType::Integer: return i_ != 0;
    case TVarType::Boolean: return b_;
    case TVarType::Float:
    case TVarType::DateTime: return f_ != 0;
    case TVarType::String: {
      // The two words are tried before the number. Other text must parse, so "0" is false, "2" is
      // true, and blank text fails the conversion.
      if (SameText(s_->Text, "True")) return true;
      if (SameText(s_->Text, "False")) return false;
      double d;
      if (!ParseNumber(s_->Text, d)) VarCastError(type_, TVarType::Boolean);
      return d != 0;
    }
    default: VarCastError(type_, TVarType::Boolean);
  }
}

std::string FloatToText(double f) {
  if (std::isnan(f)) return "NAN";
  if (std::isinf(f)) return f < 0 ? "-INF" : "INF";
  std::string out = std::signbit(f) && f != 0 ? "-" : "";
  if (f == 0) return out + "0";
  // d.dddddddddddddde±x: 15 significant digits, correctly rounded.
  char buf[40];
  // One digit before the point and 14 after make 15, which hides binary noise: 0.1 + 0.2 comes out
  // as 3.00000000000000e-01 and ends as "0.3".
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(f), std::chars_format::scientific, 14);
  std::string_view sci(buf, res.ptr - buf);
  size_t e = sci.find('e');
  std::string digits = std::string(1, sci[0]) + std::string(sci.substr(2, e - 2));
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // The point is moved in front of the first digit: 1234.5 has digits "12345" and exp 4, so the
  // text splits after four digits.
  int exp = std::atoi(std::string(sci.substr(e + 1)).c_str()) + 1;  // |f| = 0.digits * 10^exp
  int n = int(digits.size());
  // The plain form covers 0.0001 (exp -3, three zeros put in front) up to just below 1E15 (exp
  // 15). 1E15 itself has exp 16 and takes the exponent form.
  if (exp >= -3 && exp <= 15) {
    if (exp <= 0) return out + "0." + std::string(-exp, '0') + digits;
    // Zeros stripped from the digits are put back when they belong to the whole part: 1200 has
    // digits "12" and exp 4, so two are added.
    if (n <= exp) return out + digits + std::string(exp - n, '0');
    return out + digits.substr(0, exp) + "." + digits.substr(exp);
  }
  out += digits[0];
  if (n > 1) out += "." + digits.substr(1);
  return out + "E" + std::to_string(exp - 1);
}

std::string DateTimeToText(double v) {
  // floor keeps the time part from going negative before the origin: -0.25 is day -1 at 18:00:00.
  double days = std::floor(v);
  long long seconds = std::llround((v - days) * 86400.0);
  // Rounding to whole seconds can reach midnight: 0.999999 of a day is 86399.9 seconds, rounds to
  // 86400 and must become 00:00:00 of the next day.
  if (seconds >= 86400) {
    days += 1;
    seconds -= 86400;
  }
  // Civil date from the day count (day 0 is 1899-12-30, the day count's origin).
  long long z = static_cast<long long>(days) - 25569 + 719468;  // days since 0000-03-01
  // An era is 400 years, or 146097 days. Integer division truncates toward zero, so negative day
  // counts are shifted first to round down.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March, which puts the leap day at the end of the counted year. January
  // and February therefore get one year more below. Day 0 runs through as doy 304, mp 9, giving
  // 1899-12-30.
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  long long y = yoe + era * 400 + (m <= 2);
  std::string date = Format("%04lld-%02lld-%02lld", y, m, d);
  std::string time = Format("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  // Midnight is tested first, so 0 prints as "1899-12-30" and not as a time; 0.5 prints "12:00:00"
  // and 1.5 prints "1899-12-31 12:00:00".
  if (seconds == 0) return date;
  if (days == 0) return time;
  return date + " " + time;
}

std::string TVariant::AsString() const {
  switch (type_) {
    case TVarType::Empty:
    case TVarType::Null: return std::string();
    case TVarType::Integer: return std::to_string(i_);
    case TVarType::Float: return FloatToText(f_);
    case TVarType::Boolean: return b_ ? "True" : "False";
    case TVarType::DateTime: return DateTimeToText(f_);
    case TVarType::String: return s_->Text;
    default: VarCastError(type_, TVarType::String);
  }
}

// The pointer is lent without adding a reference: a caller that keeps it past the life of this
// variant must take its own.
TRefObject* TVariant::AsObject() const {
  if (type_ == TVarType::Object) return o_;
  if (type_ == TVarType::Empty) return nullptr;
  VarCastError(type_, TVarType::Object);
}

void SetMaxStringLength(int32_t length) { detail::maxStringLength.store(std::max(length, 1)); }

void StringTooLong(size_t length) {
  throw EOutOfMemory(Format("String of %zu characters exceeds the limit of %d", length, MaxStringLength()));
}

void TVariant::AppendString(std::string_view text) {
  // With a single holder nobody else can see the text change. The length is checked before
  // appending, so a refused append leaves the string as it was.
  if (type_ == TVarType::String && s_->Refs == 1) {
    CheckStringLength(s_->Text.size() + text.size());
    s_->Text.append(text);
    return;
  }
  // A shared string, or another kind of value, is replaced by a new string: Integer 5 with "a"
  // appended becomes "5a", while Null or Empty becomes just "a".
  std::string joined = AsString();
  CheckStringLength(joined.size() + text.size());
  joined.append(text);
  *this = TVariant(std::move(joined));
}

// The type is not checked, so the caller must know that this is a string. Other holders keep the
// old text, and changes made through the reference reach this variant only.
std::string& TVariant::MutableString() {
  if (s_->Refs > 1) {
    --s_->Refs;
    s_ = new TStrRep{1, s_->Text};
  }
  return s_->Text;
}

// Arithmetic ----------------------------------------------------------------------------------

namespace {
// The number an operand takes in arithmetic: strings are parsed, objects fail.
double NumberOf(const TVariant& v) {
  // Null has no number either; the operators return Null before they get here.
  CheckNumericOperand(v);
  return v.IsString() ? StringNumber(v) : v.AsFloat();
}
}  // namespace

TVariant VarAdd(const TVariant& a, const TVariant& b) {
  if (a.IsInt() && b.IsInt()) return IntAdd(a.RawInt(), b.RawInt());
  if (a.IsNull() || b.IsNull()) return TVariant::Null();
  // Text is joined only when no number takes part: "1" + "2" is "12", but "1" + 2 parses the
  // string and gives Float 3. Two Empty operands fall through to the integer sum, 0.
  if ((a.IsString() || a.IsEmpty()) && (b.IsString() || b.IsEmpty()) &&
      (a.IsString() || b.IsString())) {
    std::string s = a.AsString();
    std::string tail = b.AsString();
    CheckStringLength(s.size() + tail.size());  // refused before the joined text is made
    s += tail;
    return TVariant(std::move(s));
  }
  if (IsIntLike(a) && IsIntLike(b)) return IntAdd(a.AsInteger(), b.AsInteger());
  double sum = NumberOf(a) + NumberOf(b);
  if (a.Type() == TVarType::DateTime || b.Type() == TVarType::DateTime) return TVariant::DateTime(sum);
  return sum;
}

TVariant VarSub(const TVariant& a, const TVariant& b) {
  if (a.IsInt() && b.IsInt()) return IntSub(a.RawInt(), b.RawInt());
  if (a.IsNull() || b.IsNull()) return TVariant::Null();
  if (IsIntLike(a) && IsIntLike(b)) return IntSub(a.AsInteger(), b.AsInteger());
  double difference = NumberOf(a) - NumberOf(b);
  bool da = a.Type() == TVarType::DateTime, db = b.Type() == TVarType::DateTime;
  if (da != db) return TVariant::DateTime(difference);  // a date moved by days; two dates give days
  return difference;
}

TVariant VarMul(const TVariant& a, const TVariant& b) {
  if (a.IsInt() && b.IsInt()) return IntMul(a.RawInt(), b.RawInt());
  if (a.IsNull() || b.IsNull()) return TVariant::Null();
  if (IsIntLike(a) && IsIntLike(b)) return IntMul(a.AsInteger(), b.AsInteger());
  return NumberOf(a) * NumberOf(b);
}

TVariant VarDivide(const TVariant& a, const TVariant& b) {
  if (a.IsNull() || b.IsNull()) return TVariant::Null();
  // The divisor is converted and tested first, so a zero divisor is reported even when the other
  // operand would fail its conversion.
  double y = NumberOf(b);
  if (y == 0) throw EZeroDivide("Floating point division by zero");
  return NumberOf(a) / y;
}

TVariant VarIntDiv(const TVariant& a, const TVariant& b) {
  if (a.IsNull() || b.IsNull()) return TVariant::Null();
  // Both operands are rounded to Integer before dividing: 7.5 div 2 becomes 8 div 2, which is 4.
  return IntDiv(a.AsInteger(), b.AsInteger());
}

TVariant VarMod(const TVariant& a, const TVariant& b) {
  if (a.IsNull() || b.IsNull()) return TVariant::Null();
  return IntMod(a.AsInteger(), b.AsInteger());
}

TVariant VarNeg(const TVariant& a) {
  switch (a.Type()) {
    case TVarType::Null: return a;
    case TVarType::Float: return -a.RawFloat();
    case TVarType::DateTime: return TVariant::DateTime(-a.RawFloat());
    case TVarType::String: return -StringNumber(a);
    // Empty gives 0, True (-1) gives 1, and -2147483648 overflows.
    default: return IntSub(0, a.AsInteger());
  }
}

TVariant VarNot(const TVariant& a) {
  switch (a.Type()) {
    case TVarType::Null: return a;
    case TVarType::Boolean: return !a.RawBool();
    case TVarType::String:
      // The words "True" and "False" are negated as Booleans. Other text must be a number and has
      // its bits flipped, as "5" gives -6.
      if (SameText(a.RawStr(), "True") || SameText(a.RawStr(), "False")) return !a.AsBoolean();
      return ~a.AsInteger();
    default: return ~a.AsInteger();
  }
}

TVariant VarBitOp(TBitOp op, const TVariant& a, const TVariant& b) {
  if (a.IsNull() || b.IsNull()) return TVariant::Null();
  if (a.Type() == TVarType::Boolean && b.Type() == TVarType::Boolean) {
    bool x = a.RawBool(), y = b.RawBool();
    return op == TBitOp::And ? (x && y) : op == TBitOp::Or ? (x || y) : (x != y);
  }
  // A Boolean mixed with a number works as a bit mask: True is -1, all bits set, so True and 6 is
  // 6.
  int32_t x = a.AsInteger(), y = b.AsInteger();
  return op == TBitOp::And ? (x & y) : op == TBitOp::Or ? (x | y) : (x ^ y);
}

// Comparison ----------------------------------------------------------------------------------

namespace {
template <typename T>
int Order(T x, T y) {
  // NaN fails all three tests and comes out as 2, unordered.
  return x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;
}
}  // namespace

int VarCompare(const TVariant& a, const TVariant& b) {
  if (a.IsInt() && b.IsInt()) return Order(a.RawInt(), b.RawInt());
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? 0 : 2;
  if (a.IsObject() || b.IsObject()) {
    // Objects are compared by identity, with no order between two different ones. AsObject fails
    // for an operand that is neither an object nor Empty.
    if (a.AsObject() == b.AsObject()) return 0;
    if (a.IsObject() && b.IsObject()) return 2;
    VarCastError(a.IsObject() ? b.Type() : a.Type(), TVarType::Object);
  }
  bool sa = a.IsString(), sb = b.IsString();
  if (sa || sb) {
    if ((sa || a.IsEmpty()) && (sb || b.IsEmpty())) {
      // Empty counts as "" here. The comparison goes by character codes, so "B" is less than "a".
      int c = a.AsString().compare(b.AsString());
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Unlike in VarAdd, the string is not parsed: 10 is less than "9", and 5 does not equal "5".
    return sa ? 1 : -1;  // a number is less than a string
  }
  // Raw values put False before True; through AsInteger True would be -1 and sort first.
  if (a.Type() == TVarType::Boolean && b.Type() == TVarType::Boolean)
    return Order<int>(a.RawBool(), b.RawBool());
  if (IsIntLike(a) && IsIntLike(b)) return Order(a.AsInteger(), b.AsInteger());
  return Order(a.AsFloat(), b.AsFloat());
}

// Two Nulls are the same, while unordered operands (2) are not, so NaN differs even from itself.
bool VarSame(const TVariant& a, const TVariant& b) { return VarCompare(a, b) == 0; }

}  // namespace kv
