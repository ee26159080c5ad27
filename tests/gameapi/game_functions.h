// A main window with the game's script host for tests of BasicClasses: scripts run as game
// scripts, message boxes are logged, and two plain objects stand ready ("Box1" below Scene,
// "Other" below ShadowVolume).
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

class GameFunctions : public testing::Test {
protected:
  GameFunctions() {
    folder_ = test::FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    SetDialogScript({false, (folder_ / "boxes.log").string(), {"ignore"}});
    SetGameScriptUnits(&LinkGameScriptUnits);
    host_ = new TFormEventos(form_.Session());
    box_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(form_.Scene);
    box_->SetName("Box1");
    other_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(form_.ShadowVolume);
    other_->SetName("Other");
  }
  ~GameFunctions() override {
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
  static void ExpectVector(const TGLCoordinates& c, float x, float y, float z) {
    EXPECT_NEAR(c.X(), x, 1e-5f);
    EXPECT_NEAR(c.Y(), y, 1e-5f);
    EXPECT_NEAR(c.Z(), z, 1e-5f);
  }

  std::filesystem::path folder_;
  TDataModule1 dataModule_;
  TMainForm form_{nullptr, dataModule_, "/games/Test/", "Game"};
  TFormEventos* host_ = nullptr;
  TGLSceneObject *box_ = nullptr, *other_ = nullptr;
};

}  // namespace kv
