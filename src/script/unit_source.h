// What the compiler asks of a script unit: its name, the units it needs and its symbol table.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/symbols.h"

namespace kv {

// What a unit's table is built against: the system table and the tables of the units built
// before it in this compilation (its dependencies among them), by name.
struct TUnitContext {
  std::shared_ptr<TSymbolTable> SystemTable;
  std::vector<std::pair<std::string, std::shared_ptr<TSymbolTable>>> Units;
  std::shared_ptr<TSymbolTable> Find(std::string_view name) const;
};

// A unit's table kept for the compilations after the one that built it: it serves while the
// system table and the dependencies' tables (`against`, system table first) and the unit's own
// `key` are those it was built with. Holding them keeps the table's parents alive.
class TSharedUnitTable {
public:
  std::shared_ptr<TSymbolTable> Find(const std::vector<std::shared_ptr<TSymbolTable>>& against, const void* key = nullptr) const {
    return table_ && key == key_ && against == against_ ? table_ : nullptr;
  }
  void Keep(std::shared_ptr<TSymbolTable> table, std::vector<std::shared_ptr<TSymbolTable>> against, const void* key = nullptr) {
    table_ = std::move(table);
    against_ = std::move(against);
    key_ = key;
  }
  void Clear() { Keep(nullptr, {}); }

private:
  std::shared_ptr<TSymbolTable> table_;
  std::vector<std::shared_ptr<TSymbolTable>> against_;
  const void* key_ = nullptr;
};

class IUnitSource {
public:
  virtual ~IUnitSource() = default;
  virtual std::string UnitName() const = 0;
  virtual std::vector<std::string> Dependencies() const { return {}; }
  // A table of the unit's symbols whose parents are the system table and the tables of its
  // dependencies. It may be shared with other compilations (a unit that keeps its symbols).
  // Failures raise Exception and become compile errors.
  virtual std::shared_ptr<TSymbolTable> BuildUnitTable(const TUnitContext& context) = 0;
};

}  // namespace kv
