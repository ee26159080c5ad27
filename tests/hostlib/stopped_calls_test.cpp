// Host calls that would run as long as their arguments ask end at the run's time-out, with the
// stop's message at the call.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "script/program.h"

namespace kv {
namespace {

TEST(StoppedHostCalls, ALongCallEndsAtTheTimeOutWithTheStopAtTheCall) {
  const char* const calls[] = {
      "MFBasic.Sleep(2000000000);",
      "s := StringOfChar(';', 16000000); l := MFString.GetTokenList(s, ';', False, False, False);",
      // Each of the 10^5 starts of the star's run walks the 10^5 a's of the mask.
      "s := StringOfChar('a', 200000); b := MFString.CmpWC(s, '*' + StringOfChar('a', 100000) + 'b', False);",
      // A time-out of 0 waits for ever.
      "c := 'no-such-class'; t := 'no such window'; i := MFWindow.WaitForWindow(c, t, 0, 0);",
  };
  RegisterScriptLibraries();
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    TScriptEngine engine;
    RegisterHostUnits(engine);
    const auto program = engine.Compile(std::string("var s, c, t: String; var l: TStringList; var b: Boolean; var i: Integer;\n") + call +
                                        "\nPrint('after');");
    program->Execute(1);
    ASSERT_EQ(program->Msgs.Count(), 1) << program->Msgs.AllText();
    const TScrMsg& stop = program->Msgs.Msgs(0);
    EXPECT_EQ(stop.Text, "Script was stopped.");
    EXPECT_EQ(stop.Pos.Line, 2);
    EXPECT_GE(stop.Pos.Col, 1);
    EXPECT_EQ(program->Result()->Text, "");
    ScriptModule().SetScript(nullptr);
  }
}

}  // namespace
}  // namespace kv
