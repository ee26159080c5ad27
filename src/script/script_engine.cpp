// Engine and unit lists.
#include "script/script_engine.h"

#include <algorithm>

#include "platform/text_utils.h"

namespace kv {

std::shared_ptr<TSymbolTable> TScrEmptyUnit::BuildUnitTable(const TUnitContext& context) {
  auto table = std::make_shared<TSymbolTable>(context.SystemTable.get());
  for (const std::string& dep : DependencyNames) {
    std::shared_ptr<TSymbolTable> depTable = context.Find(dep);
    if (!depTable) throw Exception(Format("Unit \"%s\" referenced in unit \"%s\" not found", dep.c_str(), Name.c_str()));
    table->AddParent(depTable.get());
    table->Add(std::make_unique<TUnitSymbol>(dep, depTable.get()));
  }
  DeclareSymbols(*table);
  return table;
}

TScriptEngine::TScriptEngine() : TScrEmptyUnit("Default") { AddUnit(this); }

TScriptEngine::~TScriptEngine() {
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
