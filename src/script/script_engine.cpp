// Engine and unit lists.
#include "script/script_engine.h"

#include <algorithm>

#include "platform/text_utils.h"

namespace kv {

// Builds the symbol table of a code-built unit, keeps the engine's ordered unit list and attaches
// units to engines. Every dependency is resolved before a shared table is looked for, because that
// table is only good for the very tables it was built against. An engine and its links point at
// each other, so both sides are updated together.
std::shared_ptr<TSymbolTable> TScrEmptyUnit::BuildUnitTable(const TUnitContext& context) {
  std::vector<std::shared_ptr<TSymbolTable>> against;
  against.reserve(1 + DependencyNames.size());
  against.push_back(context.SystemTable);
  for (const std::string& dep : DependencyNames) {
    std::shared_ptr<TSymbolTable> depTable = context.Find(dep);
    if (!depTable) throw Exception(Format("Unit \"%s\" referenced in unit \"%s\" not found", dep.c_str(), Name.c_str()));
    against.push_back(std::move(depTable));
  }
  if (StaticSymbols)
    if (auto shared = shared_.Find(against, SymbolsKey())) return shared;
  auto table = std::make_shared<TSymbolTable>(context.SystemTable.get());
  // Slot 0 is the system table, already the parent, so the table in slot i belongs to
  // DependencyNames[i - 1].
  for (size_t i = 1; i < against.size(); ++i) {
    table->AddParent(against[i].get());
    table->Add(std::make_unique<TUnitSymbol>(DependencyNames[i - 1], against[i].get()));
  }
  DeclareSymbols(*table);
  if (StaticSymbols) shared_.Keep(table, std::move(against), SymbolsKey());
  else shared_.Clear();
  return table;
}

TScriptEngine::TScriptEngine() : TScrEmptyUnit("Default") {
  StaticSymbols = true;  // the output routines write to whichever program calls them
  AddUnit(this);
}

TScriptEngine::~TScriptEngine() {
  // A link destroyed later then finds no engine to detach from.
  for (TEngineLink* link : links_) link->engine_ = nullptr;
}

void TScriptEngine::AddUnit(IUnitSource* unit) {
  RemoveUnit(unit);
  if (unit) Config.Units.push_back(unit);
}

bool TScriptEngine::RemoveUnit(IUnitSource* unit) {
  auto it = std::find(Config.Units.begin(), Config.Units.end(), unit);
  if (it == Config.Units.end()) return false;
  Config.Units.erase(it);
  return true;
}

void TEngineLink::Set(TScriptEngine* engine) {
  if (engine_) {
    engine_->RemoveUnit(unit_);
    std::erase(engine_->links_, this);
  }
  engine_ = engine;
  if (engine_) {
    engine_->AddUnit(unit_);
    engine_->links_.push_back(this);
  }
}

}  // namespace kv
