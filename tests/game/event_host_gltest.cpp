// The script host on a game session without a window: script runs and their error boxes, Print
// output, object scripts replaced at run time (also by the script they replace).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "script_host_fixture.h"
#include "scriptbind/engine_object_link.h"
#include "session_fixture.h"

namespace kv::test {
namespace {

class ScriptHost : public TScriptHostTest<TBareSession> {
protected:
  // Whether the game asked its view to close after a failure (the program then ends with status 1).
  bool GameFailed() {
    const std::vector<std::string>& calls = game_.View().Calls;
    return std::find(calls.begin(), calls.end(), "FailAndClose") != calls.end();
  }
};

TEST_F(ScriptHost, GameScriptsReachTheEngineThroughItsUnits) {
  probe_.DependencyNames.push_back("Classes");
  probe_.AddFunction("Box", {}, "TComponent", [this](TProgramInfo& info) {
    info.WriteResult(info.WrapExternalObject(TEngineObjectLink::For(box_), false, false));
  });
  auto program = Compile(R"(
    var v: TVector; v := VectorAdd(VectorMake(1, 2, 3, 0), VectorMake(1, 1, 1, 0));
    var b: TGLBaseSceneObject; b := TGLBaseSceneObject(Box);
    b.Position.AsVector := v; b.Visible := GL_TEXTURE_2D <> 3553;
  )");
  host_->ExecuteProgram(program);
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(box_->Position()->AsVector(), (TVector4f{2, 3, 4, 1}));
  EXPECT_FALSE(box_->Visible());
}

TEST_F(ScriptHost, RunTimeErrorShowsItsMessageAtEachRun) {
  auto failing = Compile("var i: Integer;\nTick;\ni := 1 div i;");
  host_->ExecuteProgram(failing);
  host_->ExecuteProgram(failing);
  EXPECT_EQ(ticks_, 2);
  std::istringstream lines(Boxes());
  std::string line1, line2;
  std::getline(lines, line1), std::getline(lines, line2);
  EXPECT_EQ(line1.rfind("ERROR|18|", 0), 0u) << line1;
  EXPECT_EQ(line1, line2);
  EXPECT_FALSE(GameFailed());
}

TEST_F(ScriptHost, ScriptErrorBoxHasNoIconAndTheTextAsGiven) {
  host_->ReportScriptError("Object \"Nope\" not found.");
  EXPECT_EQ(Boxes(), "Script Error|2|Object \"Nope\" not found.\n");
}

// A runaway OnLoop is stopped at the time limit with the "Script Error" box naming the object, the
// event and the line it was stopped at (not the "ERROR" box, whose Abort would end the game); the
// game goes on, and the script stays off, so later frames do not wait for it, until it is compiled
// anew (the map's next load).
TEST_F(ScriptHost, ARunawayLoopScriptStopsAtTheTimeLimitAndStaysOffUntilCompiledAgain) {
  SetDialogScript({false, (folder_ / "boxes.log").string(), {"abort"}});
  host_->SetScriptSeconds(1);
  box_->Block.OnLoopSource = "Tick; while true do ;";
  box_->Block.OnLoopProgram = Compile(box_->Block.OnLoopSource);
  // Each box: the place with the line of the statement the run was stopped at (the loop or its
  // body, whichever it was in), then why.
  auto expectTimeLimitBoxes = [&](size_t count) {
    std::istringstream in(Boxes());
    size_t seen = 0;
    for (std::string box; std::getline(in, box); ++seen) {
      EXPECT_TRUE(box.starts_with("Script Error|2|The OnLoop script of \"box1\" (column ScriptOnLoop), line 1, column "))
          << box;
      EXPECT_TRUE(box.ends_with(":\\nThe OnLoop script of \"box1\" ran for more than 1 second and was stopped. It stays "
                                "off for the rest of the map."))
          << box;
    }
    EXPECT_EQ(seen, count);
  };
  Frame();
  Frame();
  expectTimeLimitBoxes(1);
  EXPECT_EQ(ticks_, 1);
  EXPECT_FALSE(GameFailed());
  EXPECT_EQ(host_->RunDepth(), 0);
  auto next = Compile("Tick;");
  host_->ExecuteProgram(next);
  EXPECT_EQ(ticks_, 2);
  box_->Block.OnLoopProgram = Compile(box_->Block.OnLoopSource);
  Frame();
  EXPECT_EQ(ticks_, 3);
  expectTimeLimitBoxes(2);
}

// An event's messages name the script (object, map, table column) and the line and column, in the
// box and as plain lines on stderr; the same fault at the same place is shown once, then counted,
// and the count goes to stderr when the host ends.
TEST_F(ScriptHost, AnEventsMessagesNameTheScriptAndLineOnceThenCount) {
  State().CurrentMapFile = "Mapas\\Start.zrm";
  const std::string where = "The OnLoop script of \"box1\" on map Mapas\\Start.zrm (column ScriptOnLoop)";
  testing::internal::CaptureStderr();
  box_->Block.OnLoopSource = "Tick;\n  Gemm;";
  box_->Block.OnLoopProgram = Compile(box_->Block.OnLoopSource);
  Frame();
  Frame();
  box_->Block.OnLoopSource = "Tick;\nx := ;";
  box_->Block.OnLoopProgram = Compile(box_->Block.OnLoopSource);
  Frame();
  Frame();
  delete host_;
  host_ = nullptr;
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ticks_, 2);
  std::istringstream boxes(Boxes());
  std::string misuse, error, more;
  std::getline(boxes, misuse), std::getline(boxes, error);
  EXPECT_FALSE(std::getline(boxes, more)) << more;
  EXPECT_EQ(misuse, "Script Error|2|" + where + ", line 2, column 3:\\nObject \"Gemm\" not found.");
  EXPECT_EQ(error.rfind("ERROR|18|" + where + ":\\n", 0), 0u) << error;
  EXPECT_NE(error.find(" [line: 2, column: "), std::string::npos) << error;
  EXPECT_NE(error.find("\\nScript compiled with errors. Can't execute!\\n"), std::string::npos) << error;
  EXPECT_NE(err.find(where + ", line 2, column 3: Object \"Gemm\" not found.\n"), std::string::npos) << err;
  EXPECT_NE(err.find(where + ": Script compiled with errors. Can't execute!\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("|"), std::string::npos) << err;
  EXPECT_NE(err.find("Object \"Gemm\" not found. (came again 1 time)\n"), std::string::npos) << err;
}

// Memory that runs out in a run (here a host routine's) shows the "ERROR" box with a first line
// naming the script that asked.
TEST_F(ScriptHost, AScriptThatRunsOutOfMemoryIsNamedInItsErrorBox) {
  box_->Block.OnLoopSource = "Tick;\nHog;";
  box_->Block.OnLoopProgram = Compile(box_->Block.OnLoopSource);
  Frame();
  const std::string boxes = Boxes();
  EXPECT_EQ(boxes.rfind("ERROR|18|The OnLoop script of \"box1\" (column ScriptOnLoop):\\n", 0), 0u) << boxes;
  EXPECT_NE(boxes.find("\\nOut of memory"), std::string::npos) << boxes;
  EXPECT_EQ(ticks_, 1);
}

TEST_F(ScriptHost, PrintOutputOfEveryRunGoesToThePrintLog) {
  host_->PrintLogFile = (folder_ / "print.log").string();
  auto program = Compile("Print('a'); PrintLn('b');");
  host_->ExecuteProgram(program);
  host_->ExecuteProgram(program);
  EXPECT_EQ(ReadBytes(folder_ / "print.log"), "ab\r\nab\r\n");
}

TEST_F(ScriptHost, HostValuesBeforeAnyCollision) {
  EXPECT_EQ(host_->GetCollidedObject1(), "");
  EXPECT_EQ(host_->GetCollidedObject2(), "");
  EXPECT_EQ(host_->ProjectPath(), "C:\\games\\Test Game\\");
  State().CollidedName1 = "Player", State().CollidedName2 = "Crate";
  EXPECT_EQ(host_->GetCollidedObject2(), "Crate");
}

TEST_F(ScriptHost, SetObjectScriptFindsWithoutCaseTakesExactTypesAndIgnoresOtherKinds) {
  struct Case {
    const char *Name, *Type;
    TSetScriptResult Result;
  } cases[] = {
      {"Box1", "OnLoop", TSetScriptResult::Replaced},   {"BOX1", "OnCollision", TSetScriptResult::Replaced},
      {"box1", "OnInteract", TSetScriptResult::Replaced}, {"box1", "onloop", TSetScriptResult::Ignored},
      {"box1", "OnClick", TSetScriptResult::Ignored},   {"lamp", "OnLoop", TSetScriptResult::Ignored},
      {"Scene", "OnLoop", TSetScriptResult::Ignored},   {"Nope", "OnLoop", TSetScriptResult::NotFound},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SetObjectScript(*host_, *Parts().ShadowVolume, c.Name, c.Type, "Tick;"), c.Result) << c.Name << c.Type;
  EXPECT_EQ(Boxes(), "Script Error|2|Object \"Nope\" not found.\n");
  EXPECT_EQ(box_->LoopHandlerInstalls, 1);
  EXPECT_EQ(box_->Block.OnLoopSource, "Tick;");
  EXPECT_EQ(box_->Block.OnInteractSource, "Tick;");
  EXPECT_EQ(light_->Block.OnLoopSource, "");
  EXPECT_EQ(light_->LoopHandlerInstalls, 0);
}

TEST_F(ScriptHost, ReplacedLoopScriptRunsEveryLaterFrameWithDoubleQuotesAsSingle) {
  host_->PrintLogFile = (folder_ / "print.log").string();
  auto setter = Compile("Replace('Box1', 'OnLoop', 'Tick; Print(\"x\");');");
  host_->ExecuteProgram(setter);
  EXPECT_EQ(box_->Block.OnLoopSource, "Tick; Print('x');");
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(ticks_, 3);
  EXPECT_EQ(ReadBytes(folder_ / "print.log"), "xxx");
  EXPECT_EQ(Boxes(), "");
}

TEST_F(ScriptHost, SyntaxErrorInAReplacedScriptIsStoredAndShownWhenItRuns) {
  EXPECT_EQ(SetObjectScript(*host_, *Parts().ShadowVolume, "box1", "OnLoop", "Tick(;"), TSetScriptResult::Replaced);
  EXPECT_EQ(Boxes(), "");
  Frame();
  EXPECT_NE(Boxes().find("Script compiled with errors. Can't execute!"), std::string::npos);
}

TEST_F(ScriptHost, ScriptReplacingItsOwnProgramFinishesAndTheOldProgramGoesAfterItsRun) {
  box_->Block.OnLoopSource = "Replace('box1', 'OnLoop', 'Tick;'); Tick; Tick;";
  box_->Block.OnLoopProgram = Compile(box_->Block.OnLoopSource);
  std::weak_ptr<TProgram> old = box_->Block.OnLoopProgram;
  Frame();
  EXPECT_EQ(ticks_, 2);  // the old program ran to its end
  EXPECT_TRUE(old.expired());
  Frame();
  EXPECT_EQ(ticks_, 3);  // the new one runs from the next frame
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(host_->RunDepth(), 0);
}

TEST_F(ScriptHost, ScriptFreeingItsOwnObjectEndsSafely) {
  auto program = Compile("FreeBox; Tick;");
  box_->Block.OnLoopSource = "FreeBox; Tick;";
  box_->Block.OnLoopProgram = program;
  host_->ExecuteProgram(box_->Block.OnLoopProgram);
  EXPECT_EQ(box_, nullptr);
  EXPECT_EQ(ticks_, 1);
  EXPECT_EQ(Boxes(), "");
}

// The run goes on from a program that lost its last owner to its own script, whether the host
// compiled it (held by a count in the program) or it came from elsewhere (held by a copy); it goes
// after the run. The checked build sees any use after it went, and a program that never went.
TEST_F(ScriptHost, ProgramWhoseScriptDropsItsLastOwnerFinishesItsRunFirst) {
  struct TCase {
    const char* Source;
    bool HostCompiled;
  };
  for (const TCase& c : {TCase{"FreeBox; Tick; Tick;", true}, TCase{"FreeBox; Tick; Tick;", false},
                         TCase{"Replace('box1', 'OnLoop', 'Tick;'); Tick; Tick;", true},
                         TCase{"Replace('box1', 'OnLoop', 'Tick;'); Tick; Tick;", false}}) {
    SCOPED_TRACE(std::string(c.Source) + (c.HostCompiled ? " (host)" : " (engine)"));
    if (!box_) {
      box_ = TGLBaseSceneObject::CreateAsChild<TTestBox>(Parts().Scene);
      box_->SetName("box1");
    }
    ticks_ = 0;
    box_->Block.OnLoopSource = c.Source;
    box_->Block.OnLoopProgram = c.HostCompiled ? host_->Compile(c.Source) : Compile(c.Source);
    Frame();
    EXPECT_EQ(ticks_, 2);
    EXPECT_EQ(host_->RunDepth(), 0);
  }
  EXPECT_EQ(Boxes(), "");
}

TEST_F(ScriptHost, ProgramAlreadyRunningIsNotStartedAgainByANestedEvent) {
  box_->Block.OnLoopSource = "Tick; RunBoxLoopAgain; Tick;";
  box_->Block.OnLoopProgram = Compile(box_->Block.OnLoopSource);
  Frame();
  EXPECT_EQ(ticks_, 2);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace kv::test
