// Every function of BasicClasses called on a running main window with arguments no game should
// pass: names of nothing, of the scene, of objects of another kind, and numbers at zero, below
// zero, beyond any size and not finite. A call may fail with a script error; it must not crash.
#include <gtest/gtest.h>

#include <string>

#include "gameapi/basic_classes.h"
#include "gameapi/window_functions.h"

namespace kv {
namespace {

// One choice of argument for each parameter type.
struct TArguments {
  const char* Text;
  const char* Number;
  const char* Whole;
  const char* Flag;
};

const TArguments kArguments[] = {
    {"''", "0", "0", "False"},
    {"'nothing here'", "-1", "-1", "True"},
    {"'Box1'", "1e30", "2147483647", "True"},
    {"'Scene'", "-1e30", "-2147483647 - 1", "False"},
    {"'Other'", "1e300 * 1e300", "100000000", "True"},
    {"'..\\..\\outside.txt'", "(1e300 * 1e300) - (1e300 * 1e300)", "-100000000", "False"},
};

// The call of `d` with `a`'s choice for each of its parameters (all are value parameters), as a
// statement.
std::string CallOf(const TScrFunction& d, const TArguments& a) {
  std::string call = d.Name, arguments;
  const TScrParams& params = d.Parameters;
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& type = params[i].DataType;
    arguments += i ? ", " : "";
    arguments += type == "String" ? a.Text : type == "Float" ? a.Number : type == "Integer" ? a.Whole : a.Flag;
  }
  if (!params.empty()) call += "(" + arguments + ")";
  return !d.ResultType.empty() ? "PrintLn(" + call + ");" : call + ";";
}

TEST_F(GameFunctions, EveryFunctionTakesHostileArgumentsWithoutCrashing) {
  for (const TArguments& a : kArguments)
    for (const auto& d : BasicClassesUnit().Functions) {
      SCOPED_TRACE(CallOf(*d, a));
      Run(CallOf(*d, a));
    }
  // The host still runs scripts afterwards.
  EXPECT_EQ(Run("PrintLn(1 + 1);"), "2\r\n");
}

}  // namespace
}  // namespace kv
