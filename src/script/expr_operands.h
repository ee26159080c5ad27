// Operand access policies for specialised nodes: a node whose operand is a constant or a variable
// reads it directly instead of through a virtual call (the tree stays the same for Simplify).
#pragma once
#include <cstddef>
#include <type_traits>

#include "script/expr_conv.h"
#include "script/expr_data.h"

namespace kv {

// Any expression: a virtual call.
struct TExprOperand {
  explicit TExprOperand(TExpr* e) : E(e) {}
  int32_t Int(TProgram& r) const { return E->EvalInt(r); }
  double Float(TProgram& r) const { return E->EvalFloat(r); }
  bool Bool(TProgram& r) const { return E->EvalBool(r); }
  TExpr* E;
};

// A constant, copied into the node.
struct TConstOperand {
  explicit TConstOperand(TExpr* e) {
    const TVariant& v = static_cast<TConstExpr*>(e)->Data[0];
    I = v.IsInt() ? v.RawInt() : 0;
    F = v.IsInt() ? v.RawInt() : v.IsNumeric() ? v.AsFloat() : 0;
    B = v.Type() == TVarType::Boolean && v.RawBool();
  }
  int32_t Int(TProgram&) const { return I; }
  double Float(TProgram&) const { return F; }
  bool Bool(TProgram&) const { return B; }
  bool TryInt(TProgram&, int32_t& out) const {
    out = I;
    return true;
  }
  bool TryFloat(TProgram&, double& out) const {
    out = F;
    return true;
  }
  bool TryBool(TProgram&, bool& out) const {
    out = B;
    return true;
  }
  int32_t I;
  double F;
  bool B;
};

// A variable of the main program (absolute slot), also under an Integer-to-Float widening.
struct TGlobalOperand {
  static constexpr bool kPlainSlot = true;
  explicit TGlobalOperand(TExpr* e);
  int32_t Int(TProgram& r) const { return r.Stack.Data[Addr].AsInteger(); }
  double Float(TProgram& r) const { return r.Stack.Data[Addr].AsFloat(); }
  TVariant* Ref(TProgram& r) const { return &r.Stack.Data[Addr]; }
  int Addr;
};

// A variable of the running routine (frame-relative slot), also under a widening.
struct TLocalOperand {
  static constexpr bool kPlainSlot = true;
  explicit TLocalOperand(TExpr* e);
  int32_t Int(TProgram& r) const { return r.Stack.Data[r.Stack.BasePointer + Addr].AsInteger(); }
  double Float(TProgram& r) const { return r.Stack.Data[r.Stack.BasePointer + Addr].AsFloat(); }
  TVariant* Ref(TProgram& r) const { return &r.Stack.Data[r.Stack.BasePointer + Addr]; }
  int Addr;
};

// A variable of the main program or of the running routine, also under a widening: one policy
// for both (the frame base it adds is the main program's or the running routine's), so the
// operator nodes come in fewer forms.
struct TVarOperand {
  TVarOperand() = default;
  explicit TVarOperand(TExpr* e);
  const TVariant& Slot(TProgram& r) const { return r.Stack.Data[Addr + r.Stack.*Base]; }
  int32_t Int(TProgram& r) const { return Slot(r).AsInteger(); }
  bool Bool(TProgram& r) const { return Slot(r).AsBoolean(); }
  // A Float variable holds a Float: that case first, without a jump.
  double Float(TProgram& r) const {
    const TVariant& v = Slot(r);
    if (v.IsFloat()) [[likely]] return v.RawFloat();
    return v.AsFloat();
  }
  bool TryInt(TProgram& r, int32_t& out) const {
    const TVariant& v = Slot(r);
    if (!v.IsInt()) return false;
    out = v.RawInt();
    return true;
  }
  bool TryFloat(TProgram& r, double& out) const {
    const TVariant& v = Slot(r);
    if (v.IsFloat()) [[likely]] out = v.RawFloat();
    else if (v.IsInt()) out = v.RawInt();
    else return false;
    return true;
  }
  bool TryBool(TProgram& r, bool& out) const {
    const TVariant& v = Slot(r);
    if (v.Type() != TVarType::Boolean) return false;
    out = v.RawBool();
    return true;
  }
  int Addr = 0;
  int TStack::*Base = &TStack::MainBasePointer;
};

// Whether what variables' symbols record (TDataSymbol::Aliased) is final, for this thread's
// compilation: typedSlotsKnown for the main program's variables, which the compiler sets while it
// simplifies the main program (every routine is read); typedLocalsKnown for the variables of the
// routine whose body is being simplified, read to its end (only its body and the routines nested
// in it name them).
namespace detail {
inline thread_local bool typedSlotsKnown = false;
inline thread_local bool typedLocalsKnown = false;
}
// Sets one of those flags for the scope's life, then restores it.
class TKnownScope {
public:
  explicit TKnownScope(bool& known) : known_(known), old_(known) { known = true; }
  ~TKnownScope() { known_ = old_; }
  TKnownScope(const TKnownScope&) = delete;
  TKnownScope& operator=(const TKnownScope&) = delete;

private:
  bool& known_;
  bool old_;
};

// btInteger for a variable of the running routine (a local or the Result; not a parameter, whose
// argument is not converted when passed) declared Integer whose slot holds nothing but an Integer,
// its default or nothing: every way to it converts (assignments, increments, loops), and none that
// does not (references, connectors) reaches it. 0 for any other node, and outside the
// simplification of the routine's body.
TBaseTypeId TypedLocalSlotOf(TExpr* e);

// Such a variable as an assignment's target: written without testing its slot for a string or
// object to release.
struct TTypedLocalOperand : TLocalOperand {
  using TLocalOperand::TLocalOperand;
};

// btInteger or btFloat for a variable of the main program declared with that base type whose
// slot holds nothing else: every way to its slot converts to that type (defaults, assignments,
// increments, the host's writes), and none that does not (references, connectors, a read by
// its own declaration's value) reaches it. 0 for any other node, and while the program is incomplete.
TBaseTypeId TypedSlotOf(TExpr* e);

// Such a variable: its value read without a type test, from its absolute slot (the main
// program's frame base is 0). Chosen only for an operator whose operands have the variable's type.
struct TTypedVarOperand {
  static constexpr bool kPlainSlot = true;
  TTypedVarOperand() = default;
  explicit TTypedVarOperand(TExpr* e);
  const TVariant& Slot(TProgram& r) const {
    return *reinterpret_cast<const TVariant*>(reinterpret_cast<const char*>(r.Stack.Data.data()) + Offset);
  }
  TVariant* Ref(TProgram& r) const { return const_cast<TVariant*>(&Slot(r)); }
  int32_t Int(TProgram& r) const { return Slot(r).RawInt(); }
  double Float(TProgram& r) const { return Slot(r).RawFloat(); }
  bool TryInt(TProgram& r, int32_t& out) const {
    out = Int(r);
    return true;
  }
  bool TryFloat(TProgram& r, double& out) const {
    out = Float(r);
    return true;
  }
  ptrdiff_t Offset = 0;  // of the slot from the stack's first, in bytes
};

// `Left op Right` of two Integer variables, or `Left op Constant`: what a loop tests inline (from
// TBinaryOpExpr::ReadAsIntComparison). The reads are the comparison node's own, so a slot of
// another type leaves the test to that node.
struct TIntComparison {
  TRelOp Op = TRelOp::Eq;
  TVarOperand Left, Right;  // Right: when not RightConstant
  int32_t Constant = 0;
  bool RightConstant = false;
  bool Typed = false;  // its variables are ones TypedSlotOf reads: Integers in absolute slots
};

// The operator that holds for (b, a) where `op` holds for (a, b).
constexpr TRelOp SwappedRelOp(TRelOp op) {
  switch (op) {
    case TRelOp::Less: return TRelOp::Gtr;
    case TRelOp::LessEq: return TRelOp::GtrEq;
    case TRelOp::Gtr: return TRelOp::Less;
    case TRelOp::GtrEq: return TRelOp::LessEq;
    default: return op;
  }
}

// Any storage: a virtual call.
struct TDataOperand {
  explicit TDataOperand(TExpr* e) : D(e->AsData()) {}
  TVariant* Ref(TProgram& r) const { return D->Ref(r); }
  TDataExpr* D;
};

// An element of a static array: its slot without a virtual call.
struct TElementOperand {
  explicit TElementOperand(TExpr* e) : E(static_cast<TStaticArrayExpr*>(e)) {}
  TVariant* Ref(TProgram& r) const { return E->ElementRef(r); }
  TStaticArrayExpr* E;
};

// An element the array node reaches directly (TStaticArrayExpr::TDirect), from the copy kept
// here: one bound check.
struct TDirectElementOperand : TElementOperand {
  explicit TDirectElementOperand(TExpr* e) : TElementOperand(e), Direct(E->Direct()) {}
  // The slot, or none when reaching it needs the general path (which converts or fails).
  TVariant* TryRef(TProgram& r) const { return Direct.Slot(r.Stack); }
  TStaticArrayExpr::TDirect Direct;
};

// The same with an index TDirect::TypedIndex reads without a type test.
struct TTypedElementOperand : TDirectElementOperand {
  using TDirectElementOperand::TDirectElementOperand;
  TVariant* TryRef(TProgram& r) const { return Direct.TypedSlot(r.Stack); }
};

// A Float product of two variables (x * x), or of a constant, a variable and a variable
// (2.0 * x * y, multiplied in that order): the factors read directly through V.
template <class V>
struct TProductOperandOf {
  explicit TProductOperandOf(TExpr* e);
  double Float(TProgram& r) const {  // Float operators only
    double a = A.Float(r);
    if (Scaled) a = Scale * a;
    return a * B.Float(r);
  }
  bool TryFloat(TProgram& r, double& out) const {
    double a, b;
    if (!A.TryFloat(r, a) || !B.TryFloat(r, b)) return false;
    out = (Scaled ? Scale * a : a) * b;
    return true;
  }
  V A, B;
  double Scale = 1;
  bool Scaled = false;
};
using TProductOperand = TProductOperandOf<TVarOperand>;
using TTypedProductOperand = TProductOperandOf<TTypedVarOperand>;  // of variables TypedSlotOf reads
bool IsVariableProduct(TExpr* e);
bool IsTypedVariableProduct(TExpr* e);

// An Integer product of two variables or of a variable and a constant (i * 7): checked.
struct TIntProductOperand {
  explicit TIntProductOperand(TExpr* e);
  int32_t Int(TProgram& r) const {
    int32_t a = A.Int(r);
    int32_t b = ConstantFactor ? Factor : B.Int(r);
    int32_t v;
    return __builtin_mul_overflow(a, b, &v) ? IntMul(a, b) : v;  // the checked product fails
  }
  bool TryInt(TProgram& r, int32_t& out) const {
    int32_t a, b = Factor;
    if (!A.TryInt(r, a) || (!ConstantFactor && !B.TryInt(r, b))) return false;
    return !__builtin_mul_overflow(a, b, &out);
  }
  TVarOperand A, B;
  int32_t Factor = 0;
  bool ConstantFactor = false;
};
bool IsIntVariableProduct(TExpr* e);

// An Integer product of two elements of static arrays, each reached through its node's
// TStaticArrayExpr::TTypedPair (a[i, k] * b[k, j] with indices TypedSlotOf reads): both slots are
// read inline, with one type test each, as an element may hold whatever was assigned to it. An
// index out of range, an element that is not an Integer or an overflow leaves the product to its
// node (Int), which converts or fails with its own messages; reading the elements has no effect,
// so reading them again there is safe.
struct TPairProductOperand {
  explicit TPairProductOperand(TExpr* e);
  int32_t Int(TProgram& r) const { return Node->EvalInt(r); }
  bool TryInt(TProgram& r, int32_t& out) const {
    const TVariant* a = A.Slot(r.Stack);
    if (!a || !a->IsInt()) return false;
    const TVariant* b = B.Slot(r.Stack);
    if (!b || !b->IsInt()) return false;
    return !__builtin_mul_overflow(a->RawInt(), b->RawInt(), &out);
  }
  TStaticArrayExpr::TTypedPair A, B;
  TExpr* Node;
};
bool IsTypedPairProduct(TExpr* e);

// A constant divisor of div and mod other than 0, 1 and -1: the quotient and the remainder come
// from a multiplication by the divisor's reciprocal (exact for every 32-bit dividend), truncated
// toward zero as Integer div and mod are.
struct TDivisorOperand {
  explicit TDivisorOperand(TExpr* e);
  int32_t Int(TProgram&) const { return Divisor; }
  bool TryInt(TProgram&, int32_t& out) const {
    out = Divisor;
    return true;
  }
  int32_t Div(int32_t a) const {  // negative when the signs differ
    return Signed(HighWord(Reciprocal, Magnitude(a)), (a ^ Divisor) >> 31);
  }
  int32_t Mod(int32_t a) const {  // the remainder takes the dividend's sign
    return Signed(HighWord(Reciprocal * Magnitude(a), AbsDivisor), a >> 31);
  }
  static bool Fits(TExpr* e);  // a constant Integer divisor this form takes
  int32_t Divisor;
  uint32_t AbsDivisor;
  uint64_t Reciprocal;  // ceil(2^64 / AbsDivisor)

private:
  static uint32_t Magnitude(int32_t a) { return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a); }
  static uint32_t HighWord(uint64_t a, uint32_t b) {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(a) * b) >> 64);
  }
  static int32_t Signed(uint32_t magnitude, int32_t sign) {  // sign: 0 or -1
    return static_cast<int32_t>((magnitude ^ static_cast<uint32_t>(sign)) - static_cast<uint32_t>(sign));
  }
};

// A node whose final type is known: its evaluation is called directly and can be inlined.
template <class Node>
struct TNodeOperand {
  explicit TNodeOperand(TExpr* e) : N(static_cast<Node*>(e)) {}
  int32_t Int(TProgram& r) const { return N->Node::EvalInt(r); }
  double Float(TProgram& r) const { return N->Node::EvalFloat(r); }
  bool TryInt(TProgram& r, int32_t& out) const requires Node::kPure { return N->TryEvalInt(r, out); }
  bool TryFloat(TProgram& r, double& out) const requires Node::kPure { return N->TryEvalFloat(r, out); }
  Node* N;
};

enum class TOperandKind { Expr, Const, Global, Local };
TOperandKind OperandKind(TExpr* e);

// Which product operands a family of operator nodes reads inline.
enum class TProducts { None, Float, Int };

// Calls f.template operator()<L, R>() with the policies that fit the two operands; products of
// variables get their own policy where `products` asks for them, and variables TypedSlotOf reads as
// `typed` (and Float products of them) read without a type test where `typed` is given.
template <TProducts products = TProducts::None, TBaseTypeId typed = TBaseTypeId(0), typename F>
TExprPtr DispatchOperands(TExpr* left, TExpr* right, F&& f) {
  using Product = std::conditional_t<products == TProducts::Int, TIntProductOperand, TProductOperand>;
  constexpr bool typedProducts = products == TProducts::Float && typed == btFloat;
  auto isProduct = [](TExpr* e) {
    if constexpr (products == TProducts::Float) return IsVariableProduct(e);
    else if constexpr (products == TProducts::Int) return IsIntVariableProduct(e);
    else return false;
  };
  auto withRight = [&]<typename L>() -> TExprPtr {
    if constexpr (typedProducts)
      if (IsTypedVariableProduct(right)) return f.template operator()<L, TTypedProductOperand>();
    if constexpr (products != TProducts::None)
      if (isProduct(right)) return f.template operator()<L, Product>();
    if constexpr (typed != TBaseTypeId(0))
      if (TypedSlotOf(right) == typed) return f.template operator()<L, TTypedVarOperand>();
    switch (OperandKind(right)) {
      case TOperandKind::Const: return f.template operator()<L, TConstOperand>();
      case TOperandKind::Global:
      case TOperandKind::Local: return f.template operator()<L, TVarOperand>();
      default: return f.template operator()<L, TExprOperand>();
    }
  };
  if constexpr (typedProducts)
    if (IsTypedVariableProduct(left)) return withRight.template operator()<TTypedProductOperand>();
  if constexpr (products != TProducts::None)
    if (isProduct(left)) return withRight.template operator()<Product>();
  if constexpr (typed != TBaseTypeId(0))
    if (TypedSlotOf(left) == typed) return withRight.template operator()<TTypedVarOperand>();
  switch (OperandKind(left)) {
    case TOperandKind::Const: return withRight.template operator()<TConstOperand>();
    case TOperandKind::Global:
    case TOperandKind::Local: return withRight.template operator()<TVarOperand>();
    default: return withRight.template operator()<TExprOperand>();
  }
}

}  // namespace kv
