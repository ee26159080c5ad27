// What the game's loaders and handlers ask of the script event host: compile a script text, show
// a program's errors, run a program, show the "Script Error" box, and how deep runs are nested.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace kv {

class TProgram;

struct TGameScriptCalls {
  // A compiled program for a script text (errors stay in its messages).
  std::function<std::shared_ptr<TProgram>(const std::string& text)> Compile;
  // Shows the program's errors in the "ERROR" box, if it has any.
  std::function<void(TProgram& program)> ShowProgramErrors;
  // Runs the program (held for the run) and reports its errors.
  std::function<void(const std::shared_ptr<TProgram>& program)> ExecuteProgram;
  // The "Script Error" box.
  std::function<void(const std::string& text)> ShowScriptError;
  // How many script runs are under way (0: none; boxes pump the loop, so runs can nest).
  std::function<int()> RunDepth;
};

}  // namespace kv
