// Data access nodes.
#include "script/expr_data.h"

#include <algorithm>

#include "script/expr_operands.h"

namespace kv {

TConstExpr::TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, TVariant value)
    : TDataExpr(pos, typ, false, TExprKind::Const) {
  Data.push_back(std::move(value));
}

TConstExpr::TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, std::vector<TVariant> data)
    : TDataExpr(pos, typ, false, TExprKind::Const), Data(std::move(data)) {
  // Keeps at least one slot, so the constant has storage to refer to even when it was built from
  // no values.
  if (Data.empty()) Data.resize(1);
}

// Picks the node by where the variable lives. By-reference parameters are tested first, whatever
// their level. Otherwise level 0 is the main frame, the current level is the running routine's
// frame, and the rest belong to an enclosing routine: a level 1 symbol used at level 2 gives a
// TVarParentExpr.
TExprPtr MakeVarExpr(const TScriptPos& pos, TDataSymbol* sym, int currentLevel) {
  if (auto* byRef = TryAs<TVarParamSymbol>(sym))
    return std::make_unique<TVarParamExpr>(pos, sym, currentLevel, byRef->IsWritable);
  if (sym->Level == 0) return std::make_unique<TGlobalVarExpr>(pos, sym);
  if (sym->Level == currentLevel) return std::make_unique<TVarExpr>(pos, sym);
  return std::make_unique<TVarParentExpr>(pos, sym);
}

// A plain variable's slot: its address and the frame base it is relative to.
static bool PlainSlot(TExpr* e, int& addr, int TStack::*& frame) {
  // The frame is returned as a pointer to a TStack member, not as a value, because the base is
  // known only when the node runs.
  if (auto* g = TryAs<TGlobalVarExpr>(e)) {
    addr = g->Addr;
    frame = &TStack::MainBasePointer;
    return true;
  }
  if (auto* v = TryAs<TVarExpr>(e)) {
    addr = v->Addr;
    frame = &TStack::BasePointer;
    return true;
  }
  return false;
}

// Nested elements are flattened into one node: for a[i][j] the inner node's base a becomes
// BaseExpr, its index i moves to Outer, and j stays in Last. The base must be a data node, since
// its writability is taken over unchecked.
TStaticArrayExpr::TStaticArrayExpr(const TScriptPos& pos, TTypeSymbol* elementType, TExprPtr base, TExprPtr index,
                                   int low, int count)
    : TDataExpr(pos, elementType, base->AsData()->IsWritable, TExprKind::StaticArray),
      Last{std::move(index), low, count, elementType->Size} {
  // An element of an element: the inner node's indices come before this one.
  if (auto* inner = TryAs<TStaticArrayExpr>(base.get())) {
    BaseExpr = std::move(inner->BaseExpr);
    Outer = std::move(inner->Outer);
    Outer.push_back(std::move(inner->Last));
  } else {
    BaseExpr = std::move(base);
  }
  Depth = std::max(BaseExpr->Depth, Last.Index->Depth) + 1;
  for (auto& d : Outer) Depth = std::max(Depth, d.Index->Depth + 1);
  FindVariables();
}

// Caches which parts are plain variables, with -1 marking those that are not. It must run again
// whenever the base or an index node is replaced, or the cached addresses describe the old nodes.
void TStaticArrayExpr::FindVariables() {
  if (!PlainSlot(BaseExpr.get(), baseAddr_, baseFrame_)) baseAddr_ = -1;
  if (!PlainSlot(Last.Index.get(), Last.VarAddr, Last.VarFrame)) Last.VarAddr = -1;
  for (auto& d : Outer)
    if (!PlainSlot(d.Index.get(), d.VarAddr, d.VarFrame)) d.VarAddr = -1;
  // Only one or two dimensions made entirely of plain variables qualify; everything else gets 0
  // and has no shortcut.
  bool plain = baseAddr_ >= 0 && Last.VarAddr >= 0 && Outer.size() <= 1 && (Outer.empty() || Outer[0].VarAddr >= 0);
  plainDimensions_ = plain ? static_cast<int>(Outer.size()) + 1 : 0;
  direct_ = TDirect();
  // The shortest form needs a one-dimensional array in the main frame with single-slot elements. A
  // negative count is raised to 0 first, as the unsigned cast would turn it into a huge one.
  if (plainDimensions_ == 1 && baseFrame_ == &TStack::MainBasePointer && Last.Stride == 1)
    direct_ = {baseAddr_, Last.VarAddr, Last.VarFrame, Last.Low, static_cast<uint64_t>(std::max(Last.Count, 0))};
}

bool TStaticArrayExpr::TDirect::TypedIndex(const TStaticArrayExpr& element) const {
  return IndexAddr >= 0 && IndexFrame == &TStack::MainBasePointer && TypedSlotOf(element.Last.Index.get()) == btInteger;
}

TVariant* TStaticArrayExpr::GeneralElementRef(TProgram& r) {
  int offset = Offset(r);  // first: an index may call routines that grow the stack
  // The three parts add up: array address 4, frame base 10 and offset 6 reach slot 20.
  if (baseAddr_ >= 0) return &r.Stack.Data[baseAddr_ + r.Stack.*baseFrame_ + offset];
  return BaseExpr->AsData()->Ref(r) + offset;
}

// Expects i counted from the dimension's low bound, so a negative i lies below the range: with Low
// 1, index 0 arrives as -1.
void TStaticArrayExpr::BoundError(TProgram& r, const TDimension& d, int64_t i) {
  r.Msgs.AddExecutionErrorStop(d.Index->Pos, i < 0 ? "Lower bound exceeded!" : "Upper bound exceeded!");
}

void TStaticArrayExpr::Locate(TProgram& r, std::vector<TVariant>*& data, int& addr) {
  int offset = Offset(r);
  BaseExpr->AsData()->Locate(r, data, addr);
  addr += offset;
}

void TStaticArrayExpr::LocateOwned(TProgram& r, std::vector<TVariant>*& data, int& addr, TVariant& owner) {
  int offset = Offset(r);
  BaseExpr->AsData()->LocateOwned(r, data, addr, owner);
  addr += offset;
}

std::unique_ptr<TExpr> TStaticArrayExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(BaseExpr, r);  // storage nodes never replace themselves
  for (auto& d : Outer) SimplifyExpr(d.Index, r);  // first index first, as the source reads
  SimplifyExpr(Last.Index, r);
  // Simplified indices may be other nodes, so the variables are found anew, and before
  // FindTypedPair, which builds on plainDimensions_ and the addresses set here.
  FindVariables();
  FindTypedPair();
  return self;
}

// Prepares the two-dimensional case: a main-frame array with single-slot elements and two Integer
// variables as indices. Index addresses are stored in bytes, so VarAddr 3 becomes 3 *
// sizeof(TVariant). The pair is reset first, so an array that no longer qualifies keeps no old
// data.
void TStaticArrayExpr::FindTypedPair() {
  typedPair_ = TTypedPair();
  if (plainDimensions_ != 2 || baseFrame_ != &TStack::MainBasePointer || Last.Stride != 1) return;
  const TDimension& outer = Outer[0];
  if (TypedSlotOf(outer.Index.get()) != btInteger || TypedSlotOf(Last.Index.get()) != btInteger) return;
  typedPair_ = {true,
                baseAddr_,
                static_cast<ptrdiff_t>(outer.VarAddr * sizeof(TVariant)),
                static_cast<ptrdiff_t>(Last.VarAddr * sizeof(TVariant)),
                outer.Low,
                Last.Low,
                static_cast<uint64_t>(std::max(outer.Count, 0)),
                static_cast<uint64_t>(std::max(Last.Count, 0)),
                static_cast<uint64_t>(outer.Stride)};
}

// A base without storage counts as writable, because the elements live in the array's block and
// not in the base expression.
TDynamicArrayExpr::TDynamicArrayExpr(const TScriptPos& pos, TTypeSymbol* elementType, TExprPtr base, TExprPtr index)
    : TDataExpr(pos, elementType, base->AsData() ? base->AsData()->IsWritable : true), BaseExpr(std::move(base)),
      IndexExpr(std::move(index)), ElementSize(elementType->Size) {
  Depth = std::max(BaseExpr->Depth, IndexExpr->Depth) + 1;
  FindVariables();
}

void TDynamicArrayExpr::FindVariables() {
  bool plain = PlainSlot(BaseExpr.get(), baseAddr_, baseFrame_) && PlainSlot(IndexExpr.get(), indexAddr_, indexFrame_);
  // Both addresses are cleared together, even if the base alone was plain, so Address can test
  // baseAddr_ for the two.
  if (!plain) baseAddr_ = indexAddr_ = -1;
}

// Returns the element's first slot within the block that Held keeps. When array and index are
// plain variables and the array is still the held block, neither the array value is copied nor
// Held replaced; other cases go through Reach.
int TDynamicArrayExpr::Address(TProgram& r) {
  if (baseAddr_ >= 0) {
    TStack& s = r.Stack;
    const TVariant& array = s.Data[baseAddr_ + s.*baseFrame_];
    int32_t i = s.Data[indexAddr_ + s.*indexFrame_].AsInteger();
    if (!Held.IsObject() || !array.IsObject() || array.RawObject() != Held.RawObject()) return Reach(r, array, i);
    // One unsigned comparison covers both bounds, since -1 becomes 4294967295.
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(Block()->Count)) [[unlikely]]
      return Reach(r, array, i);  // fails
    return i * ElementSize;
  }
  // The array is taken by value before the index is evaluated, so a routine called by the index
  // cannot move or release it in between.
  TVariant array = BaseExpr->Eval(r);
  int32_t i = IndexExpr->EvalInt(r);
  return Reach(r, std::move(array), i);
}

// Without a block the count is 0 and every index fails: 0 exceeds the upper bound, -1 the lower.
// For a valid index, 3 with two-slot elements gives address 6.
int TDynamicArrayExpr::Reach(TProgram& r, TVariant array, int32_t i) {
  TArrayBlock* block = TArrayBlock::Of(array);
  int32_t count = block ? block->Count : 0;
  if (i >= count) r.Msgs.AddExecutionErrorStop(IndexExpr->Pos, "Upper bound exceeded!");
  if (i < 0) r.Msgs.AddExecutionErrorStop(IndexExpr->Pos, "Lower bound exceeded!");
  // Registered only while Held is empty, so moving on to another array does not register it again.
  if (Held.IsEmpty()) r.ReleaseAtRunEnd(&Held);  // else it would keep the block's objects past the run
  // Holding the array keeps its block alive while the caller uses the returned address, and lets
  // the next Address recognise it.
  Held = std::move(array);
  return i * ElementSize;
}

std::unique_ptr<TExpr> TDynamicArrayExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(BaseExpr, r);
  SimplifyExpr(IndexExpr, r);
  FindVariables();
  return self;
}

TArrayConstantExpr::TArrayConstantExpr(const TScriptPos& pos, TTypeSymbol* typ, std::vector<TExprPtr> elements)
    : TDataExpr(pos, typ, false), Elements(std::move(elements)) {
  for (auto& e : Elements) Depth = std::max(Depth, e->Depth + 1);
}

// Builds a new block on each run. It is stored in ValueData only once complete, so an element that
// fails leaves the previous value in place, and `held` releases the unfinished block.
void TArrayConstantExpr::Fill(TProgram& r) {
  const int size = Typ->Typ->Size;
  const int count = static_cast<int>(Elements.size());
  TVariant held(static_cast<TRefObject*>(new TArrayBlock(count, size)));
  TData& slots = static_cast<TArrayBlock*>(held.RawObject())->Data;
  for (int i = 0; i < count; ++i) {
    if (size == 1) {
      slots[i] = Elements[i]->Eval(r);
      continue;
    }
    // Elements of several slots are copied from their storage, so they must be data nodes. With
    // size 3, element 2 fills slots 6 to 8.
    std::vector<TVariant>* data;
    int from;
    Elements[i]->AsData()->Locate(r, data, from);
    for (int k = 0; k < size; ++k) slots[i * size + k] = (*data)[from + k];
  }
  ValueData[0] = std::move(held);
}

std::unique_ptr<TExpr> TArrayConstantExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  for (auto& e : Elements) SimplifyExpr(e, r);
  return self;
}

TRecordExpr::TRecordExpr(const TScriptPos& pos, TTypeSymbol* typ, TExprPtr base, int offset)
    : TDataExpr(pos, typ, base->AsData()->IsWritable), BaseExpr(std::move(base)), MemberOffset(offset) {
  Depth = BaseExpr->Depth + 1;
}

std::unique_ptr<TExpr> TRecordExpr::Simplify(std::unique_ptr<TExpr> self, TProgram&) { return self; }

// Gives null for anything but a variable node itself, such as an array element or a computed
// value.
TDataSymbol* VarSymbolOf(TExpr* e) {
  if (auto* g = TryAs<TGlobalVarExpr>(e)) return g->DataSym;
  if (auto* v = TryAs<TVarExpr>(e)) return v->DataSym;
  return nullptr;
}

// Also covers variables of enclosing routines, which VarSymbolOf leaves out; connector calls use
// it to mark variables passed as arguments as Aliased.
TDataSymbol* ReachedSymbolOf(TExpr* e) {
  if (TDataSymbol* var = VarSymbolOf(e)) return var;
  auto* parent = dynamic_cast<TVarParentExpr*>(e);
  return parent ? parent->DataSym : nullptr;
}

}  // namespace kv
