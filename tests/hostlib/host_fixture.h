// Compiles and runs script text on an engine with the host units attached: what it printed, then
// its messages ("|" before each).
#pragma once
#include <string>

#include "hostlib/script_module.h"
#include "scriptlib/script_libraries.h"

namespace kv::testing {

inline std::string OutputAndMessages(TProgram& prog) {
  prog.Execute();
  std::string out = prog.Result() ? prog.Result()->Text : "";
  for (int i = 0; i < prog.Msgs.Count(); ++i) out += "|" + prog.Msgs.Msgs(i).Text;
  return out;
}

inline std::string RunWithHostUnits(const std::string& text) {
  RegisterScriptLibraries();
  TScriptEngine engine;
  RegisterHostUnits(engine);
  std::string out = OutputAndMessages(*engine.Compile(text));
  ScriptModule().SetScript(nullptr);
  return out;
}

// The same, stopped after `seconds`; each message in its full form ("|Runtime Error: Script was
// stopped. ..." with its line and column).
inline std::string RunWithHostUnitsFor(int seconds, const std::string& text) {
  RegisterScriptLibraries();
  TScriptEngine engine;
  RegisterHostUnits(engine);
  std::unique_ptr<TProgram> prog = engine.Compile(text);
  prog->Execute(seconds);
  std::string out = prog->Result() ? prog->Result()->Text : "";
  for (int i = 0; i < prog->Msgs.Count(); ++i) out += "|" + prog->Msgs.Msgs(i).AsInfo();
  ScriptModule().SetScript(nullptr);
  return out;
}

}  // namespace kv::testing
