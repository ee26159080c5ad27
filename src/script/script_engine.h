// The engine: a compiler with its configuration and the list of units its programs may use; the
// code-built units and the link that attaches a unit to an engine.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "script/compiler.h"

namespace kv {

class TScriptEngine;

// The engine a unit is attached to. Attaching adds the unit to the engine's list (once; again
// moves it to the end), detaching or destroying the unit takes it out, and an engine that goes
// first leaves every attached unit detached.
class TEngineLink {
public:
  explicit TEngineLink(IUnitSource* unit) : unit_(unit) {}
  TEngineLink(const TEngineLink&) = delete;
  TEngineLink& operator=(const TEngineLink&) = delete;
  ~TEngineLink() { Set(nullptr); }
  TScriptEngine* Get() const { return engine_; }
  void Set(TScriptEngine* engine);

private:
  friend class TScriptEngine;
  IUnitSource* unit_;
  TScriptEngine* engine_ = nullptr;
};

// A unit whose symbols are added in code (DeclareSymbols), to a table over the system table and
// the tables of its dependencies, made anew for each compilation unless StaticSymbols is set:
// then the table is built once and shared (rebuilt when the system table, a dependency's table or
// SymbolsKey changes).
class TScrEmptyUnit : public IUnitSource {
public:
  explicit TScrEmptyUnit(std::string name = "") : Name(std::move(name)) {}
  std::string UnitName() const override { return Name; }
  std::vector<std::string> Dependencies() const override { return DependencyNames; }
  std::shared_ptr<TSymbolTable> BuildUnitTable(const TUnitContext& context) override;
  virtual void DeclareSymbols(TSymbolTable& table) = 0;
  // What else the declared symbols depend on, for a unit with StaticSymbols.
  virtual const void* SymbolsKey() const { return nullptr; }
  std::string Name;
  std::vector<std::string> DependencyNames;
  bool StaticSymbols = false;  // set only when the handlers keep no per-program state

private:
  TSharedUnitTable shared_;
};

// A code-built unit that joins an engine through Script.
class TScrUnitComponent : public TScrEmptyUnit {
public:
  using TScrEmptyUnit::TScrEmptyUnit;
  TEngineLink Script{this};
};

// Compiles script text with its configuration and units: "Internal", then "Default" (the engine
// itself, declaring the output routines of the configuration's result type), then the units in
// the order they attached.
class TScriptEngine : public TScrEmptyUnit {
public:
  TScriptEngine();
  ~TScriptEngine() override;
  // A new program, also when the text has errors (they are in its messages).
  std::unique_ptr<TProgram> Compile(const std::string& text) { return compiler_.Compile(text, Config); }
  // The same as a shared program (see TScrCompiler::CompileShared).
  std::shared_ptr<TProgram> CompileShared(const std::string& text) { return compiler_.CompileShared(text, Config); }
  // Appends `unit` to the list, first taking it out where it was.
  void AddUnit(IUnitSource* unit);
  // Takes `unit` out of the list; false when it was not there.
  bool RemoveUnit(IUnitSource* unit);
  void DeclareSymbols(TSymbolTable& table) override { Config.ResultType()->DeclareResultSymbols(table); }
  const void* SymbolsKey() const override { return Config.ResultType(); }
  static const char* Version() { return "2.0.beta.1"; }

  TConfiguration Config;

private:
  friend class TEngineLink;
  TScrCompiler compiler_;
  std::vector<TEngineLink*> links_;  // the units attached through their Script link
};

}  // namespace kv
