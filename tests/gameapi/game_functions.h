// Main windows with the game's script host for tests of BasicClasses: scripts run as game
// scripts and message boxes are logged. GameFunctions has two plain objects ready ("Box1" below
// Scene, "Other" below ShadowVolume); GameFolderFunctions reads a game folder of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/scene/scene_object_kinds.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/game_fixture.h"
#include "game/main_form.h"
#include "gameapi/basic_classes.h"
#include "platform/dialogs.h"
#include "script/program.h"

namespace kv {

// What every fixture below shares: a fresh folder named after the test, message boxes logged in
// it, and game scripts run through `host_` (which the fixture sets once its main window stands).
class GameScriptTest : public testing::Test {
protected:
  GameScriptTest() {
    folder_ = test::FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    SetDialogScript({false, (folder_ / "boxes.log").string(), {"ignore"}});
    SetGameScriptUnits(&LinkGameScriptUnits);
  }
  ~GameScriptTest() override {
    SetDialogScript({false, "", {}});
    SetGameScriptUnits(nullptr);
  }
  // Runs `text` as a game script; returns its Print output.
  std::string Run(const std::string& text) {
    auto program = std::shared_ptr<TProgram>(host_->ScriptForUse.Compile(text));
    host_->ExecuteProgram(program);
    return program->Result() ? program->Result()->Text : std::string();
  }
  std::string Boxes() const { return test::ReadBytes(folder_ / "boxes.log"); }

  std::filesystem::path folder_;
  TDataModule1 dataModule_;
  TFormEventos* host_ = nullptr;
};

// Where a GameFunctions game lies: at "/games/Test/", which holds nothing, or in the test's folder,
// where the fixture writes the files its scripts read.
enum class TGameAt { Elsewhere, TestFolder };

// A main window with two plain objects ready.
class GameFunctions : public GameScriptTest {
protected:
  explicit GameFunctions(TGameAt at = TGameAt::Elsewhere)
      : form_(nullptr, dataModule_, at == TGameAt::TestFolder ? folder_.string() + "/" : "/games/Test/", "Game") {
    host_ = new TFormEventos(form_.Session());
    box_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(form_.Parts().Scene);
    box_->SetName("Box1");
    other_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(form_.Parts().ShadowVolume);
    other_->SetName("Other");
  }
  static void ExpectVector(const TGLCoordinates& c, float x, float y, float z) {
    EXPECT_NEAR(c.X(), x, 1e-5f);
    EXPECT_NEAR(c.Y(), y, 1e-5f);
    EXPECT_NEAR(c.Z(), z, 1e-5f);
  }

  TMainForm form_;
  TGLSceneObject *box_ = nullptr, *other_ = nullptr;
};

// A main window whose game folder is the test's own folder, for functions that read the game's
// files (the fixture writes them there before a script asks).
class GameFolderFunctions : public GameScriptTest {
protected:
  GameFolderFunctions() {
    form_ = std::make_unique<TMainForm>(nullptr, dataModule_, folder_.string() + "/", "Game");
    host_ = new TFormEventos(form_->Session());
  }
  ~GameFolderFunctions() override { form_.reset(); }

  std::unique_ptr<TMainForm> form_;
};

}  // namespace kv
