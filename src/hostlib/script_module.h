// The script module: the host units every game script sees without naming them (MFBasic,
// MFConnection, MFFile, MFInfo, MFIniFiles, MFRegistry, MFShell, MFString, MFSystem, MFWindow,
// MFDialog, ClassesX, FTP, ADO), attached together to the game's engine.
#pragma once
#include <vector>

#include "script/script_engine.h"
#include "script/script_unit.h"

namespace kv {

class TScriptModule {
public:
  TScriptModule();  // declares every unit
  TScriptModule(const TScriptModule&) = delete;
  TScriptModule& operator=(const TScriptModule&) = delete;

  // Attaches every unit to `engine` (none: detaches them). The units go together, so ClassesX is
  // there whenever a unit that depends on it is.
  void SetScript(TScriptEngine* engine);
  // The units in the order they attach.
  std::vector<TScrUnit*> Units();

  TScrUnit UnitBasic{"MFBasic"};
  TScrUnit UnitConnection{"MFConnection"};
  TScrUnit UnitFile{"MFFile"};
  TScrUnit UnitInfo{"MFInfo"};
  TScrUnit UnitIniFiles{"MFIniFiles"};
  TScrUnit UnitRegistry{"MFRegistry"};
  TScrUnit UnitShell{"MFShell"};
  TScrUnit UnitString{"MFString"};
  TScrUnit UnitSystem{"MFSystem"};
  TScrUnit UnitWindow{"MFWindow"};
  TScrUnit UnitDialog{"MFDialog"};
  TScrUnit UnitClassesX{"ClassesX"};
  TScrUnit UnitFTP{"FTP"};
  TScrUnit UnitADO{"ADO"};  // databases (SQLite underneath)
};

// The process's script module, made on first use.
TScriptModule& ScriptModule();

// Attaches the host units to `engine`, as the game start does for its script engine.
void RegisterHostUnits(TScriptEngine& engine);

}  // namespace kv
