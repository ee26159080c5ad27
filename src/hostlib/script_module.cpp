/*
 * Declares the host units once and connects them to a script engine. The first ScriptModule call
 * constructs the module, whose constructor fills in every unit from a table; RegisterHostUnits
 * then hands the engine to the same units through SetScript. The units are shared objects, not
 * copies per engine.
 */
#include "hostlib/script_module.h"

#include "hostlib/host_units.h"

namespace kv {

TScriptModule::TScriptModule() {
  struct TEntry {
    TScrUnit& Unit;
    void (*Declare)(TScrUnit&);
    std::vector<std::string> Dependencies;
  };
  const TEntry entries[] = {
      {UnitBasic, DeclareMFBasic, {"Internal"}},
      {UnitConnection, DeclareMFConnection, {"Internal"}},
      {UnitFile, DeclareMFFile, {"Internal", "ClassesX"}},
      {UnitInfo, DeclareMFInfo, {"Internal"}},
      {UnitIniFiles, DeclareMFIniFiles, {"Internal", "ClassesX"}},
      {UnitRegistry, DeclareMFRegistry, {"Internal"}},
      {UnitShell, DeclareMFShell, {"Internal"}},
      {UnitString, DeclareMFString, {"Internal", "ClassesX"}},
      {UnitSystem, DeclareMFSystem, {"Internal", "ClassesX"}},
      {UnitWindow, DeclareMFWindow, {"Internal"}},
      {UnitDialog, DeclareMFDialog, {"Internal", "ClassesX"}},
      {UnitClassesX, DeclareClassesX, {}},
      {UnitFTP, DeclareFTP, {"Internal"}},
      {UnitADO, DeclareADO, {"Internal"}},
  };
  for (const TEntry& e : entries) {
    // Dependencies and the static-symbols flag are set before Declare runs, so they are in place
    // while the unit is being filled.
    e.Unit.DependencyNames = e.Dependencies;
    e.Unit.StaticSymbols = true;  // the handlers keep no per-program state: build the tables once
    e.Declare(e.Unit);
  }
}

// Must list the same units as the constructor's table: one missing here would be declared but
// never receive the engine.
std::vector<TScrUnit*> TScriptModule::Units() {
  return {&UnitBasic,  &UnitConnection, &UnitFile,   &UnitInfo,   &UnitIniFiles, &UnitRegistry, &UnitShell,
          &UnitString, &UnitSystem,     &UnitWindow, &UnitDialog, &UnitClassesX, &UnitFTP, &UnitADO};
}

void TScriptModule::SetScript(TScriptEngine* engine) {
  for (TScrUnit* unit : Units()) unit->Script.Set(engine);
}

TScriptModule& ScriptModule() {
  static TScriptModule module;
  return module;
}

void RegisterHostUnits(TScriptEngine& engine) { ScriptModule().SetScript(&engine); }

}  // namespace kv
