// What a compilation records for tools when its options ask for it: where each symbol is declared,
// implemented and used (the symbol dictionary), the nested regions of the code (the context map)
// and the source texts (the source list).
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/messages.h"

namespace kv {

class TSymbol;

// The kinds of use, as bit numbers of a usage set.
enum TSymbolUsage : unsigned { suForward = 0, suDeclaration = 1, suImplementation = 2, suReference = 3 };
constexpr unsigned UsageBit(TSymbolUsage u) { return 1u << u; }

struct TSymbolPosition {
  TScriptPos ScriptPos;
  unsigned Usages;  // set of UsageBit(...)
};

struct TSymbolPositionList {
  TSymbol* Symbol;
  std::vector<TSymbolPosition> Positions;  // in recording order
};

class TSymbolDictionary {
public:
  // Records one use; nothing for no symbol, a base type, or a position outside any source text.
  void Add(TSymbol* sym, const TScriptPos& pos, unsigned usages);
  const TSymbolPositionList* PositionsOf(const TSymbol* sym) const;  // none when never recorded
  // The first recorded position whose usages include `usage`, or none.
  const TSymbolPosition* FirstUsage(const TSymbol* sym, TSymbolUsage usage) const;
  // Marks the symbol's first declaration as a forward one, now that it is completed.
  void MarkForward(const TSymbol* sym);
  // Forgets the symbol, and first its parameters (a routine, an indexed property) or members (a
  // class or record).
  void Remove(const TSymbol* sym);
  void Clear() {
    lists_.clear();
    index_.clear();
  }
  int Count() const { return static_cast<int>(lists_.size()); }
  const TSymbolPositionList& List(int index) const { return *lists_[index]; }

private:
  TSymbolPositionList* Find(const TSymbol* sym) const;
  std::vector<std::unique_ptr<TSymbolPositionList>> lists_;  // in the order first recorded
  std::unordered_map<const TSymbol*, TSymbolPositionList*> index_;  // a script declares thousands
};

// A region of code (a routine, its body, a type declaration, a block) and the regions inside it.
struct TContext {
  TContext* Parent = nullptr;
  TSymbol* ParentSym = nullptr;  // the routine or type the region belongs to, or none
  TScriptPos StartPos, EndPos;
  std::vector<std::unique_ptr<TContext>> SubContexts;
};

class TContextMap {
public:
  void EnterContext(const TScriptPos& pos, TSymbol* parentSym);
  void LeaveContext(const TScriptPos& pos);  // ends the innermost open region
  std::vector<std::unique_ptr<TContext>> Contexts;  // the outermost regions
  TContext* Current = nullptr;                      // the innermost open region, or none
};

struct TScriptSourceItem {
  std::string Text;
  const TSourceFile* SourceFile;
  int SourceKind;  // 0 the main script, else an included file
};

class TScriptSourceList {
public:
  // Adds a source unless its file is listed already; the one of kind 0 becomes MainItem.
  void Add(const std::string& text, const TSourceFile* file, int kind);
  const TScriptSourceItem* ItemForFile(const TSourceFile* file) const;
  int IndexOfFile(const TSourceFile* file) const;  // -1 when not listed
  void Clear() {
    Items.clear();
    MainItem = nullptr;
  }
  std::vector<std::unique_ptr<TScriptSourceItem>> Items;
  TScriptSourceItem* MainItem = nullptr;
};

}  // namespace kv
