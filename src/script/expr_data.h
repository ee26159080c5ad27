// Data access nodes: constants and variables (global slots and frame-relative slots).
#pragma once
#include <cstddef>

#include "script/expr.h"

namespace kv {

// A constant value of Typ's size, held by the node itself.
class TConstExpr : public TDataExpr {
public:
  static constexpr TKindRange<TExprKind, TConstExpr> Kinds{TExprKind::Const};
  static void* operator new(size_t size) { return NewAsideNode(size); }

  TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, TVariant value);
  TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, std::vector<TVariant> data);
  TVariant* Ref(TProgram&) override { return Data.data(); }
  void Locate(TProgram&, std::vector<TVariant>*& data, int& addr) override {
    data = &Data;
    addr = 0;
  }
  TVariant Eval(TProgram&) override { return Data[0]; }
  int32_t EvalInt(TProgram&) override { return Data[0].AsInteger(); }
  double EvalFloat(TProgram&) override { return Data[0].AsFloat(); }
  bool EvalBool(TProgram&) override { return Data[0].AsBoolean(); }
  bool IsConstant() const override { return true; }
  std::vector<TVariant> Data;
};

// A variable of the main program: an absolute slot, whichever frame is running.
class TGlobalVarExpr : public TDataExpr {
public:
  static constexpr TKindRange<TExprKind, TGlobalVarExpr> Kinds{TExprKind::GlobalVar};
  static void* operator new(size_t size) { return NewAsideNode(size); }
  TGlobalVarExpr(const TScriptPos& pos, TDataSymbol* sym)
      : TDataExpr(pos, sym->Typ, true, TExprKind::GlobalVar), DataSym(sym), Addr(sym->StackAddr) {}
  TVariant* Ref(TProgram& r) override { return &r.Stack.Data[Addr]; }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override {
    data = &r.Stack.Data;
    addr = Addr;
  }
  TVariant Eval(TProgram& r) override { return r.Stack.Data[Addr]; }
  int32_t EvalInt(TProgram& r) override { return r.Stack.Data[Addr].AsInteger(); }
  double EvalFloat(TProgram& r) override { return r.Stack.Data[Addr].AsFloat(); }
  bool EvalBool(TProgram& r) override { return r.Stack.Data[Addr].AsBoolean(); }
  TDataSymbol* DataSym;
  int Addr;
};

// A variable of the running routine: relative to the frame base.
class TVarExpr : public TDataExpr {
public:
  static constexpr TKindRange<TExprKind, TVarExpr> Kinds{TExprKind::Var};
  static void* operator new(size_t size) { return NewAsideNode(size); }
  TVarExpr(const TScriptPos& pos, TDataSymbol* sym)
      : TDataExpr(pos, sym->Typ, true, TExprKind::Var), DataSym(sym), Addr(sym->StackAddr) {}
  TVariant* Ref(TProgram& r) override { return &r.Stack.Data[r.Stack.BasePointer + Addr]; }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override {
    data = &r.Stack.Data;
    addr = r.Stack.BasePointer + Addr;
  }
  TVariant Eval(TProgram& r) override { return *Ref(r); }
  int32_t EvalInt(TProgram& r) override { return Ref(r)->AsInteger(); }
  double EvalFloat(TProgram& r) override { return Ref(r)->AsFloat(); }
  TDataSymbol* DataSym;
  int Addr;
};

// A variable of an enclosing routine: relative to that routine's saved frame base.
class TVarParentExpr : public TDataExpr {
public:
  TVarParentExpr(const TScriptPos& pos, TDataSymbol* sym)
      : TDataExpr(pos, sym->Typ), DataSym(sym), Addr(sym->StackAddr), Level(sym->Level) {}
  TVariant* Ref(TProgram& r) override { return &r.Stack.Data[r.Stack.GetSavedBasePointer(Level) + Addr]; }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override {
    data = &r.Stack.Data;
    addr = r.Stack.GetSavedBasePointer(Level) + Addr;
  }
  TDataSymbol* DataSym;
  int Addr, Level;
};

// What a by-reference parameter slot holds: the container and index of the caller's storage,
// and the object that container belongs to (kept alive for as long as the call runs).
struct TVarRef : TRefObject {
  TVarRef(std::vector<TVariant>* data, int addr, TVariant owner = TVariant())
      : Data(data), Addr(addr), Owner(std::move(owner)) {}
  // A computed value passed to a const parameter: the reference holds it.
  explicit TVarRef(TVariant value) : Data(&Own), Addr(0), Own{std::move(value)} {}
  std::vector<TVariant>* Data;
  int Addr;
  std::vector<TVariant> Own;
  TVariant Owner;
};

// A var or const parameter: its slot holds a TVarRef; the node denotes the referenced storage.
class TVarParamExpr : public TDataExpr {
public:
  TVarParamExpr(const TScriptPos& pos, TDataSymbol* sym, int currentLevel, bool writable)
      : TDataExpr(pos, sym->Typ, writable), DataSym(sym), Addr(sym->StackAddr), Level(sym->Level),
        IsParent(sym->Level != currentLevel) {}
  TVariant* Ref(TProgram& r) override {
    TVarRef* ref = Reference(r);
    return &(*ref->Data)[ref->Addr];
  }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override {
    TVarRef* ref = Reference(r);
    data = ref->Data;
    addr = ref->Addr;
  }
  TDataSymbol* DataSym;
  int Addr, Level;
  bool IsParent;

private:
  TVarRef* Reference(TProgram& r) {
    int base = IsParent ? r.Stack.GetSavedBasePointer(Level) : r.Stack.BasePointer;
    return static_cast<TVarRef*>(r.Stack.Data[base + Addr].RawObject());
  }
};

// An element of a static array, also of several dimensions: a[i, j] (and a[i][j]) is one node that
// checks each index against its dimension's bounds and computes one slot offset. Indices are
// evaluated and checked from the last to the first, then the array is reached.
class TStaticArrayExpr final : public TDataExpr {
public:
  static constexpr TKindRange<TExprKind, TStaticArrayExpr> Kinds{TExprKind::StaticArray};

  TStaticArrayExpr(const TScriptPos& pos, TTypeSymbol* elementType, TExprPtr base, TExprPtr index, int low, int count);
  TVariant* Ref(TProgram& r) override { return ElementRef(r); }
  TVariant Eval(TProgram& r) override { return *ElementRef(r); }
  int32_t EvalInt(TProgram& r) override { return ElementRef(r)->AsInteger(); }
  double EvalFloat(TProgram& r) override { return ElementRef(r)->AsFloat(); }
  bool EvalBool(TProgram& r) override { return ElementRef(r)->AsBoolean(); }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override;
  void LocateOwned(TProgram& r, std::vector<TVariant>*& data, int& addr, TVariant& owner) override;
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;

  // One dimension of one-slot elements in a variable of the main program, indexed by a plain
  // variable: the element's slot is the array's first slot plus the index less the low bound,
  // after one bound check. Nodes that write such elements keep a copy.
  struct TDirect {
    int ArrayAddr = 0;
    int IndexAddr = -1;  // -1: the array is not reached this way
    int TStack::*IndexFrame = &TStack::MainBasePointer;
    int64_t Low = 0;
    uint64_t Count = 0;
    // The element's slot, or none when the index is not an Integer in range.
    TVariant* Slot(TStack& s) const {
      const TVariant& index = s.Data[IndexAddr + s.*IndexFrame];
      if (!index.IsInt()) return nullptr;
      const uint64_t i = static_cast<uint64_t>(index.RawInt() - Low);
      return i < Count ? Element(s, i) : nullptr;
    }
    // The same for an index in an absolute slot known to hold an Integer (TypedSlotOf): no type test.
    TVariant* TypedSlot(TStack& s) const {
      const uint64_t i = static_cast<uint64_t>(static_cast<int64_t>(s.Data[IndexAddr].RawInt()) - Low);
      return i < Count ? Element(s, i) : nullptr;
    }
    // The slot of the element at `i` (in range): never none, which spares its users a test.
    TVariant* Element(TStack& s, uint64_t i) const {
      TVariant* slot = &s.Data[ArrayAddr + i];
      if (!slot) __builtin_unreachable();
      return slot;
    }
    // Whether TypedSlot reaches the element of `element` (whose direct copy this is).
    bool TypedIndex(const TStaticArrayExpr& element) const;
  };
  const TDirect& Direct() const { return direct_; }

  // Two dimensions of one-slot elements in a variable of the main program, indexed by variables
  // TypedSlotOf reads as Integers: the slot after two bound checks, without a type test on either
  // index (set while the program is simplified).
  struct TTypedPair {
    bool On = false;
    int ArrayAddr = 0;
    ptrdiff_t OuterOffset = 0, LastOffset = 0;  // of the indices' absolute slots from the stack's first, in bytes
    int64_t OuterLow = 0, LastLow = 0;
    uint64_t OuterCount = 0, LastCount = 0;
    uint64_t OuterStride = 0;
    // The element's slot, or none when an index is out of range.
    TVariant* Slot(TStack& s) const {
      TVariant* const data = s.Data.data();
      const uint64_t outer = static_cast<uint64_t>(Index(data, OuterOffset) - OuterLow);
      const uint64_t last = static_cast<uint64_t>(Index(data, LastOffset) - LastLow);
      if (outer >= OuterCount || last >= LastCount) return nullptr;
      TVariant* slot = data + ArrayAddr + outer * OuterStride + last;
      if (!slot) __builtin_unreachable();  // spares a caller's test for none
      return slot;
    }
    static int64_t Index(const TVariant* data, ptrdiff_t offset) {
      return reinterpret_cast<const TVariant*>(reinterpret_cast<const char*>(data) + offset)->RawInt();
    }
  };

  const TTypedPair& TypedPair() const { return typedPair_; }

  // The element's first slot. An element reached directly (TDirect), or of an array of one or
  // two dimensions in a plain variable indexed by plain variables, is reached inline when every
  // index is in range; any other element (and any index out of range, to fail) takes the general
  // path.
  TVariant* ElementRef(TProgram& r) {
    if (direct_.IndexAddr >= 0) [[likely]] {
      if (TVariant* slot = direct_.Slot(r.Stack)) [[likely]]
        return slot;
    } else if (typedPair_.On) {
      if (TVariant* slot = typedPair_.Slot(r.Stack)) [[likely]]
        return slot;
    } else if (plainDimensions_ > 0) {
      TStack& s = r.Stack;
      int offset, outer;
      if (PlainIndexOffset(s, Last, offset) && (plainDimensions_ == 1 || PlainIndexOffset(s, Outer[0], outer)))
        return &s.Data[baseAddr_ + s.*baseFrame_ + offset + (plainDimensions_ == 1 ? 0 : outer)];
    }
    return GeneralElementRef(r);
  }

  // One index: its expression, its dimension's bounds and the slots one step of it spans.
  struct TDimension {
    TExprPtr Index;
    int Low, Count, Stride;
    int VarAddr = -1;  // an index that is a plain variable is read from its slot
    int TStack::*VarFrame = &TStack::MainBasePointer;
  };
  TExprPtr BaseExpr;
  TDimension Last;                 // the last index
  std::vector<TDimension> Outer;  // the indices before it, first index first

private:
  static bool PlainIndexOffset(TStack& s, const TDimension& d, int& offset) {
    const TVariant& v = s.Data[d.VarAddr + s.*d.VarFrame];
    if (!v.IsInt()) return false;
    int64_t i = static_cast<int64_t>(v.RawInt()) - d.Low;
    if (static_cast<uint64_t>(i) >= static_cast<uint64_t>(d.Count)) return false;
    offset = static_cast<int>(i) * d.Stride;
    return true;
  }
  TVariant* GeneralElementRef(TProgram& r);
  int Offset(TProgram& r) {
    int offset = DimensionOffset(r, Last);
    for (auto d = Outer.rbegin(); d != Outer.rend(); ++d) offset += DimensionOffset(r, *d);
    return offset;
  }
  int DimensionOffset(TProgram& r, const TDimension& d) {
    TStack& s = r.Stack;
    int32_t index = d.VarAddr >= 0 ? s.Data[d.VarAddr + s.*d.VarFrame].AsInteger() : d.Index->EvalInt(r);
    int64_t i = static_cast<int64_t>(index) - d.Low;
    if (static_cast<uint64_t>(i) >= static_cast<uint64_t>(d.Count)) [[unlikely]]
      BoundError(r, d, i);
    return static_cast<int>(i) * d.Stride;
  }
  [[noreturn, gnu::cold]] static void BoundError(TProgram& r, const TDimension& d, int64_t i);
  void FindVariables();
  void FindTypedPair();
  // An array that is a plain variable: its first slot relative to the main program's or the
  // running routine's frame.
  int baseAddr_ = -1;
  int TStack::*baseFrame_ = &TStack::MainBasePointer;
  int plainDimensions_ = 0;  // 1 or 2 when the inline path applies
  TDirect direct_;
  TTypedPair typedPair_;
};

// An element of a dynamic array: the base yields the array's block; the index is checked against
// its count. The node holds the block it last reached, so a temporary array (a call's result)
// lives as long as the element is in use.
class TDynamicArrayExpr : public TDataExpr {
public:
  TDynamicArrayExpr(const TScriptPos& pos, TTypeSymbol* elementType, TExprPtr base, TExprPtr index);
  TVariant* Ref(TProgram& r) override {
    int addr = Address(r);
    return &Block()->Data[addr];
  }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override {
    addr = Address(r);
    data = &Block()->Data;
  }
  void LocateOwned(TProgram& r, std::vector<TVariant>*& data, int& addr, TVariant& owner) override {
    Locate(r, data, addr);
    owner = Held;
  }
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr BaseExpr, IndexExpr;
  int ElementSize;
  TVariant Held;  // the block of the last access

private:
  TArrayBlock* Block() const { return static_cast<TArrayBlock*>(Held.RawObject()); }
  int Address(TProgram& r);  // slot of the element within Held's block
  // Checks the index against the array's count and holds the array's block.
  int Reach(TProgram& r, TVariant array, int32_t i);
  void FindVariables();
  // An array in a plain variable with an index that is a plain variable: nothing runs between
  // reading the two, so the block already held is used without copying the array value.
  int baseAddr_ = -1, indexAddr_ = -1;
  int TStack::*baseFrame_ = &TStack::MainBasePointer;
  int TStack::*indexFrame_ = &TStack::MainBasePointer;
};

// The element count of a dynamic array value (0 for the empty array).
inline int32_t DynamicArrayCount(const TVariant& value) {
  TArrayBlock* block = TArrayBlock::Of(value);
  return block ? block->Count : 0;
}

// Length (Delta 0) or High (Delta -1) of a dynamic array.
class TArrayLengthExpr : public TExpr {
public:
  TArrayLengthExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr operand, int32_t delta)
      : TExpr(pos, typ), Operand(std::move(operand)), Delta(delta) {
    Depth = Operand->Depth + 1;
  }
  int32_t EvalInt(TProgram& r) override { return DynamicArrayCount(Operand->Eval(r)) + Delta; }
  TVariant Eval(TProgram& r) override { return EvalInt(r); }
  TExprPtr Operand;
  int32_t Delta;
};

// [e1, e2, ...]: each evaluation makes a new block of elements, so that every array built from
// the constant keeps its own values.
class TArrayConstantExpr : public TDataExpr {
public:
  TArrayConstantExpr(const TScriptPos& pos, TTypeSymbol* typ, std::vector<TExprPtr> elements);
  TVariant* Ref(TProgram& r) override {
    Fill(r);
    return ValueData.data();
  }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override {
    Fill(r);
    data = &ValueData;
    addr = 0;
  }
  TVariant Eval(TProgram& r) override {
    Fill(r);
    return std::move(ValueData[0]);
  }
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  std::vector<TExprPtr> Elements;
  TData ValueData{TVariant()};  // the block of the last evaluation

private:
  void Fill(TProgram& r);
};

// A member of a record value.
class TRecordExpr : public TDataExpr {
public:
  TRecordExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr base, int offset);
  TVariant* Ref(TProgram& r) override { return BaseExpr->AsData()->Ref(r) + MemberOffset; }
  void Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) override {
    BaseExpr->AsData()->Locate(r, data, addr);
    addr += MemberOffset;
  }
  void LocateOwned(TProgram& r, std::vector<TVariant>*& data, int& addr, TVariant& owner) override {
    BaseExpr->AsData()->LocateOwned(r, data, addr, owner);
    addr += MemberOffset;
  }
  std::unique_ptr<TExpr> Simplify(std::unique_ptr<TExpr> self, TProgram& r) override;
  TExprPtr BaseExpr;
  int MemberOffset;
};

// Builds the access node of a variable or parameter seen from code at `currentLevel`.
TExprPtr MakeVarExpr(const TScriptPos& pos, TDataSymbol* sym, int currentLevel);

// The data symbol a variable node reads, or none for other nodes.
TDataSymbol* VarSymbolOf(TExpr* e);
// The same, also for a variable of an enclosing routine: whose slot a reference to `e` reaches.
TDataSymbol* ReachedSymbolOf(TExpr* e);

}  // namespace kv
