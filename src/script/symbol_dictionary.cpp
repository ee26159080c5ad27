// Symbol dictionary, context map and source list.
#include "script/symbol_dictionary.h"

#include <algorithm>

#include "script/classes.h"

namespace kv {

// Records where symbols occur, how code regions nest and which sources were read, for tools to
// query after a compilation. The dictionary keeps its lists in recording order and finds them
// through an index of raw pointers, so both containers must change together; the lists are held by
// unique_ptr, so their addresses survive growth of the vector. The context map works as a stack
// whose top is Current, with each EnterContext matched by a LeaveContext.
void TSymbolDictionary::Add(TSymbol* sym, const TScriptPos& pos, unsigned usages) {
  if (!sym || Is<TBaseSymbol>(sym) || pos.Pos == -1 || !pos.SourceFile) return;
  if (TSymbolPositionList* list = Find(sym)) return list->Positions.push_back({pos, usages});
  lists_.push_back(std::make_unique<TSymbolPositionList>(TSymbolPositionList{sym, {{pos, usages}}}));
  index_[sym] = lists_.back().get();
}

TSymbolPositionList* TSymbolDictionary::Find(const TSymbol* sym) const {
  auto it = index_.find(sym);
  return it == index_.end() ? nullptr : it->second;
}

const TSymbolPositionList* TSymbolDictionary::PositionsOf(const TSymbol* sym) const { return Find(sym); }

void TSymbolDictionary::MarkForward(const TSymbol* sym) {
  if (TSymbolPositionList* list = Find(sym))
    for (TSymbolPosition& p : list->Positions)
      if (p.Usages & UsageBit(suDeclaration)) return void(p.Usages |= UsageBit(suForward));
}

const TSymbolPosition* TSymbolDictionary::FirstUsage(const TSymbol* sym, TSymbolUsage usage) const {
  const TSymbolPositionList* list = PositionsOf(sym);
  // A usage is a bit number, not a mask: for suImplementation the test below uses 1 << 2 = 4,
  // which matches a position recorded with 6 (declaration and implementation).
  if (!list || usage > suReference) return nullptr;
  for (const TSymbolPosition& p : list->Positions)
    if (p.Usages & UsageBit(usage)) return &p;
  return nullptr;
}

// Works depth first, and goes through parameters or members even when the symbol itself was never
// recorded. It reads the symbol's tables, so call it while the symbol is still alive.
void TSymbolDictionary::Remove(const TSymbol* sym) {
  auto removeTable = [this](const TSymbolTable& table) {
    for (int i = 0; i < table.Count(); ++i) Remove(table.Symbol(i));
  };
  if (sym) switch (sym->KindTag()) {
    case TSymbolKind::Func:
    case TSymbolKind::Method: removeTable(*As<TFuncSymbol>(sym).ParamTable); break;
    case TSymbolKind::Class: removeTable(*As<TClassSymbol>(sym).Members); break;
    case TSymbolKind::Record:
      for (auto& member : As<TRecordSymbol>(sym).Members) Remove(member.get());
      break;
    case TSymbolKind::Property:
      for (auto& index : As<TPropertySymbol>(sym).ArrayIndices) Remove(index.get());
      break;
    default: break;
  }
  // The linear pass over the lists runs only if the index knew the symbol.
  if (index_.erase(sym)) std::erase_if(lists_, [sym](const auto& list) { return list->Symbol == sym; });
}

void TContextMap::EnterContext(const TScriptPos& pos, TSymbol* parentSym) {
  auto context = std::make_unique<TContext>();
  context->Parent = Current;
  context->ParentSym = parentSym;
  context->StartPos = pos;
  // Kept because the move below empties the unique_ptr; the parent's list, or Contexts, owns the
  // region from then on.
  TContext* raw = context.get();
  (Current ? Current->SubContexts : Contexts).push_back(std::move(context));
  Current = raw;
}

void TContextMap::LeaveContext(const TScriptPos& pos) {
  if (!Current) return;
  Current->EndPos = pos;
  Current = Current->Parent;
}

void TScriptSourceList::Add(const std::string& text, const TSourceFile* file, int kind) {
  // The file pointer alone decides: a second text for a listed file is dropped, and MainItem stays
  // as it was.
  if (IndexOfFile(file) >= 0) return;
  Items.push_back(std::make_unique<TScriptSourceItem>(TScriptSourceItem{text, file, kind}));
  if (kind == 0) MainItem = Items.back().get();
}

const TScriptSourceItem* TScriptSourceList::ItemForFile(const TSourceFile* file) const {
  int i = IndexOfFile(file);
  return i >= 0 ? Items[i].get() : nullptr;
}

int TScriptSourceList::IndexOfFile(const TSourceFile* file) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->SourceFile == file) return static_cast<int>(i);
  return -1;
}

}  // namespace kv
