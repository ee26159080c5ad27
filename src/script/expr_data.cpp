// Data access nodes.
#include "script/expr_data.h"

#include <algorithm>

namespace kv {

TConstExpr::TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, TVariant value)
    : TDataExpr(pos, typ, false) {
  Data.push_back(std::move(value));
}

TConstExpr::TConstExpr(const TScriptPos& pos, TTypeSymbol* typ, std::vector<TVariant> data)
    : TDataExpr(pos, typ, false), Data(std::move(data)) {
  if (Data.empty()) Data.resize(1);
}

TExprPtr MakeVarExpr(const TScriptPos& pos, TDataSymbol* sym, int currentLevel) {
  if (auto* byRef = dynamic_cast<TVarParamSymbol*>(sym))
    return std::make_unique<TVarParamExpr>(pos, sym, currentLevel, byRef->IsWritable);
  if (sym->Level == 0) return std::make_unique<TGlobalVarExpr>(pos, sym);
  if (sym->Level == currentLevel) return std::make_unique<TVarExpr>(pos, sym);
  return std::make_unique<TVarParentExpr>(pos, sym);
}

TStaticArrayExpr::TStaticArrayExpr(const TScriptPos& pos, TTypeSymbol* elementType, TExprPtr base, TExprPtr index,
                                   int low, int count)
    : TDataExpr(pos, elementType, base->AsData()->IsWritable), BaseExpr(std::move(base)), IndexExpr(std::move(index)),
      LowBound(low), Count(count), ElementSize(elementType->Size) {
  if (auto* g = dynamic_cast<TGlobalVarExpr*>(BaseExpr.get())) GlobalBase = g->Addr;
  Depth = std::max(BaseExpr->Depth, IndexExpr->Depth) + 1;
  FindIndexVar();
}

void TStaticArrayExpr::FindIndexVar() {
  indexAddr_ = -1;
  if (auto* g = dynamic_cast<TGlobalVarExpr*>(IndexExpr.get())) {
    indexAddr_ = g->Addr;
    indexBase_ = &TStack::MainBasePointer;
  } else if (auto* v = dynamic_cast<TVarExpr*>(IndexExpr.get())) {
    indexAddr_ = v->Addr;
    indexBase_ = &TStack::BasePointer;
  }
}

int TStaticArrayExpr::Offset(TProgram& r) {
  TStack& s = r.Stack;
  int32_t index = indexAddr_ >= 0 ? s.Data[indexAddr_ + s.*indexBase_].AsInteger() : IndexExpr->EvalInt(r);
  int64_t i = static_cast<int64_t>(index) - LowBound;
  if (i >= Count) r.Msgs.AddExecutionErrorStop(IndexExpr->Pos, "Upper bound exceeded!");
  if (i < 0) r.Msgs.AddExecutionErrorStop(IndexExpr->Pos, "Lower bound exceeded!");
  return static_cast<int>(i) * ElementSize;
}

TVariant* TStaticArrayExpr::Ref(TProgram& r) {
  int offset = Offset(r);  // first: the index may call routines that grow the stack
  if (GlobalBase >= 0) return &r.Stack.Data[GlobalBase + offset];
  return BaseExpr->AsData()->Ref(r) + offset;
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
  SimplifyExpr(BaseExpr, r);  // storage nodes never replace themselves, so GlobalBase stays right
  SimplifyExpr(IndexExpr, r);
  FindIndexVar();
  return self;
}

TDynamicArrayExpr::TDynamicArrayExpr(const TScriptPos& pos, TTypeSymbol* elementType, TExprPtr base, TExprPtr index)
    : TDataExpr(pos, elementType, base->AsData() ? base->AsData()->IsWritable : true), BaseExpr(std::move(base)),
      IndexExpr(std::move(index)), ElementSize(elementType->Size) {
  Depth = std::max(BaseExpr->Depth, IndexExpr->Depth) + 1;
}

int TDynamicArrayExpr::Address(TProgram& r) {
  TVariant array = BaseExpr->Eval(r);
  int32_t i = IndexExpr->EvalInt(r);
  TArrayBlock* block = TArrayBlock::Of(array);
  int32_t count = block ? block->Count : 0;
  if (i >= count) r.Msgs.AddExecutionErrorStop(IndexExpr->Pos, "Upper bound exceeded!");
  if (i < 0) r.Msgs.AddExecutionErrorStop(IndexExpr->Pos, "Lower bound exceeded!");
  if (Held.IsEmpty()) r.ReleaseAtRunEnd(&Held);  // else it would keep the block's objects past the run
  Held = std::move(array);
  return i * ElementSize;
}

std::unique_ptr<TExpr> TDynamicArrayExpr::Simplify(std::unique_ptr<TExpr> self, TProgram& r) {
  SimplifyExpr(BaseExpr, r);
  SimplifyExpr(IndexExpr, r);
  return self;
}

TArrayConstantExpr::TArrayConstantExpr(const TScriptPos& pos, TTypeSymbol* typ, std::vector<TExprPtr> elements)
    : TDataExpr(pos, typ, false), Elements(std::move(elements)) {
  for (auto& e : Elements) Depth = std::max(Depth, e->Depth + 1);
}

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

TDataSymbol* VarSymbolOf(TExpr* e) {
  if (auto* g = dynamic_cast<TGlobalVarExpr*>(e)) return g->DataSym;
  if (auto* v = dynamic_cast<TVarExpr*>(e)) return v->DataSym;
  return nullptr;
}

}  // namespace kv
