// The script value: a 16-byte tagged variant with reference-counted strings and objects.
#pragma once
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

// Failures of variant conversions and arithmetic (the names are the class names scripts see).
KV_EXCEPTION(EVariantTypeCastError, Exception);
KV_EXCEPTION(EDivByZero, Exception);
KV_EXCEPTION(EZeroDivide, Exception);
KV_EXCEPTION(EIntOverflow, Exception);
// A string past the length limit, or memory that ran out during a run.
KV_EXCEPTION(EOutOfMemory, Exception);
// The run-time error of a run whose memory ran out.
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// The longest string a variant holds, in characters: building a longer one fails with
// EOutOfMemory before its memory is taken. Process-wide; 256 MiB unless set otherwise, and never
// past the Integer range, so Length is never negative.
inline constexpr int32_t kDefaultMaxStringLength = 256 * 1024 * 1024;
namespace detail {
inline std::atomic<int32_t> maxStringLength{kDefaultMaxStringLength};
}
inline int32_t MaxStringLength() { return detail::maxStringLength.load(std::memory_order_relaxed); }
void SetMaxStringLength(int32_t length);  // at least 1
[[noreturn]] void StringTooLong(size_t length);
inline void CheckStringLength(size_t length) {
  if (length > static_cast<size_t>(MaxStringLength())) StringTooLong(length);
}

// The kinds that hold a reference (String, Object) come last: one comparison tells them apart.
enum class TVarType : uint8_t { Empty, Null, Integer, Float, Boolean, DateTime, String, Object };

// Base of everything a variant can hold by reference (script objects, by-reference records).
class TRefObject {
public:
  virtual ~TRefObject() = default;
  void AddRef() { ++refs_; }
  void Release() {
    if (--refs_ == 0) LastReleased();
  }
  int RefCount() const { return refs_; }

protected:
  // Called when the last reference goes; an object that must run code first may keep itself.
  virtual void LastReleased() { delete this; }

private:
  int refs_ = 0;
};

// Shared text of string variants; appended to in place while only one variant holds it.
struct TStrRep {
  int Refs = 1;
  std::string Text;
};

class TVariant {
public:
  // Small payloads fill all eight bytes in one store: a copy of the variant reads them as one
  // 8-byte word, which a narrower store before it would stall (store forwarding).
  TVariant() : type_(TVarType::Empty), i64_(0) {}
  TVariant(int32_t v) : type_(TVarType::Integer), i64_(static_cast<uint32_t>(v)) {}
  TVariant(double v) : type_(TVarType::Float), f_(v) {}
  TVariant(bool v) : type_(TVarType::Boolean), i64_(v) {}
  TVariant(std::string_view v) : type_(TVarType::String), s_(NewStrRep(std::string(CheckedLength(v)))) {}
  TVariant(const std::string& v) : TVariant(std::string_view(v)) {}
  TVariant(std::string&& v) : type_(TVarType::String), s_(NewStrRep(std::move(v))) {}
  TVariant(const char* v) : TVariant(std::string_view(v)) {}
  TVariant(TRefObject* o) : type_(o ? TVarType::Object : TVarType::Empty), o_(o) {
    if (o) o->AddRef();
  }
  static TVariant Null() { TVariant v; v.type_ = TVarType::Null; return v; }
  static TVariant DateTime(double d) { TVariant v(d); v.type_ = TVarType::DateTime; return v; }

  TVariant(const TVariant& o) : type_(o.type_), i64_(o.i64_) { AddRef(); }
  TVariant(TVariant&& o) noexcept : type_(o.type_), i64_(o.i64_) { o.type_ = TVarType::Empty; }
  TVariant& operator=(const TVariant& o) {
    if (this != &o) {
      const_cast<TVariant&>(o).AddRef();
      Release();
      type_ = o.type_;
      i64_ = o.i64_;
    }
    return *this;
  }
  TVariant& operator=(TVariant&& o) noexcept {
    if (this != &o) {
      Release();
      type_ = o.type_;
      i64_ = o.i64_;
      o.type_ = TVarType::Empty;
    }
    return *this;
  }
  ~TVariant() { Release(); }

  void Clear() { Release(); type_ = TVarType::Empty; }
  // Clear for a variant known to hold no string or object.
  void ClearPlain() { type_ = TVarType::Empty; }
  // Fast stores that keep the slot's allocation-free kinds cheap.
  void SetInt(int32_t v) { if (IsHeap()) Release(); type_ = TVarType::Integer; i64_ = static_cast<uint32_t>(v); }
  void SetFloat(double v) { if (IsHeap()) Release(); type_ = TVarType::Float; f_ = v; }
  void SetBool(bool v) { if (IsHeap()) Release(); type_ = TVarType::Boolean; i64_ = v; }
  // Stores into a variant known to hold an Integer.
  void ReplaceInt(int32_t v) { i64_ = static_cast<uint32_t>(v); }
  // Copies a value known to hold no string or object.
  void SetPlain(const TVariant& v) { if (IsHeap()) Release(); type_ = v.type_; i64_ = v.i64_; }
  // The same into a slot known to hold no string or object (an empty slot above the stack's top).
  void InitPlain(const TVariant& v) { type_ = v.type_; i64_ = v.i64_; }

  TVarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == TVarType::Empty; }
  bool IsNull() const { return type_ == TVarType::Null; }
  bool IsInt() const { return type_ == TVarType::Integer; }
  bool IsFloat() const { return type_ == TVarType::Float; }
  bool IsString() const { return type_ == TVarType::String; }
  bool IsObject() const { return type_ == TVarType::Object; }
  // Holds a string or an object: copying and clearing touch a count.
  bool IsHeap() const { return type_ >= TVarType::String; }
  bool IsNumeric() const {
    return type_ == TVarType::Integer || type_ == TVarType::Float || type_ == TVarType::DateTime ||
           type_ == TVarType::Boolean;
  }

  // Raw payloads; valid only for the matching type.
  int32_t RawInt() const { return i_; }
  double RawFloat() const { return f_; }
  bool RawBool() const { return b_; }
  const std::string& RawStr() const { return s_->Text; }
  TRefObject* RawObject() const { return o_; }

  // Conversions with the rules written down in docs/script-language.md.
  int32_t AsInteger() const { return type_ == TVarType::Integer ? i_ : ToIntegerSlow(); }
  double AsFloat() const {
    return type_ == TVarType::Float ? f_ : type_ == TVarType::Integer ? i_ : ToFloatSlow();
  }
  bool AsBoolean() const { return type_ == TVarType::Boolean ? b_ : ToBooleanSlow(); }
  std::string AsString() const;
  TRefObject* AsObject() const;  // nil for Empty; others fail

  // Appends text, in place when this variant holds the only reference to its string.
  void AppendString(std::string_view text);
  // The string of a string variant, first copied when another variant shares it.
  std::string& MutableString();

  static const char* TypeName(TVarType type);  // "Integer", "Double", "String", ...

private:
  static std::string_view CheckedLength(std::string_view v) {
    CheckStringLength(v.size());
    return v;
  }
  static TStrRep* NewStrRep(std::string&& text) {
    CheckStringLength(text.size());
    return new TStrRep{1, std::move(text)};
  }
  void AddRef() {
    if (!IsHeap()) return;
    if (type_ == TVarType::String) ++s_->Refs;
    else o_->AddRef();
  }
  void Release() {
    if (!IsHeap()) return;
    if (type_ == TVarType::String) {
      if (--s_->Refs == 0) delete s_;
    } else {
      TRefObject* o = o_;
      type_ = TVarType::Empty;  // the object's destructor may look at this slot again
      o->Release();
    }
  }
  int32_t ToIntegerSlow() const;
  double ToFloatSlow() const;
  bool ToBooleanSlow() const;

  TVarType type_;
  union {
    int32_t i_;
    double f_;
    bool b_;
    TStrRep* s_;
    TRefObject* o_;
    int64_t i64_;
  };
};
// The slots of one value: one for a simple value, more for records and static arrays.
using TData = std::vector<TVariant>;

static_assert(sizeof(TVariant) == 16, "a variant takes 16 bytes (data-size limits count them)");
static_assert(std::endian::native == std::endian::little, "small payloads sit in the low bytes of i64_");

// Fails with "Could not convert variant of type (%s) into type (%s)".
[[noreturn]] void VarCastError(TVarType from, TVarType to);

// Arithmetic and comparison on variants (the slow, general paths of the operator nodes).
TVariant VarAdd(const TVariant& a, const TVariant& b);
TVariant VarSub(const TVariant& a, const TVariant& b);
TVariant VarMul(const TVariant& a, const TVariant& b);
TVariant VarDivide(const TVariant& a, const TVariant& b);  // real division, always Float
TVariant VarIntDiv(const TVariant& a, const TVariant& b);
TVariant VarMod(const TVariant& a, const TVariant& b);
TVariant VarNeg(const TVariant& a);
TVariant VarNot(const TVariant& a);
enum class TBitOp { And, Or, Xor };
TVariant VarBitOp(TBitOp op, const TVariant& a, const TVariant& b);
// -1, 0, 1; 2 when unordered (a Null operand).
int VarCompare(const TVariant& a, const TVariant& b);
bool VarSame(const TVariant& a, const TVariant& b);  // the "=" operator

// Checked 32-bit integer arithmetic shared by the integer fast paths.
int32_t IntAdd(int32_t a, int32_t b);
int32_t IntSub(int32_t a, int32_t b);
int32_t IntMul(int32_t a, int32_t b);
int32_t IntDiv(int32_t a, int32_t b);
int32_t IntMod(int32_t a, int32_t b);
// Float to Integer: round half to even; out of range fails the conversion.
int32_t FloatToInt(double v);
// Text forms.
// Up to 15 significant digits, "." as separator, exponent form ("1E15", "1E-5") below 1E-4 and
// from 1E15 on; "NAN", "INF", "-INF". Print, VarToStr and FloatToStr all use it.
std::string FloatToText(double v);
std::string DateTimeToText(double v);

}  // namespace kv
