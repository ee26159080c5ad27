// Runs script text with the built-in libraries registered: what it printed, then its messages.
#pragma once
#include <string>

#include "script/compiler.h"
#include "scriptlib/script_libraries.h"

namespace kv::testing {

inline std::string RunWithLibraries(const std::string& text, bool optimize = false) {
  RegisterScriptLibraries();
  TConfiguration config;
  if (optimize) config.CompilerOptions |= coOptimize;
  auto prog = TScrCompiler().Compile(text, config);
  prog->Execute();
  std::string out = prog->Result() ? prog->Result()->Text : "";
  for (int i = 0; i < prog->Msgs.Count(); ++i) out += "|" + prog->Msgs.Msgs(i).Text;
  return out;
}

}  // namespace kv::testing
