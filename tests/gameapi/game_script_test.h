// What the fixtures of the BasicClasses tests share, with or without a main window: a fresh folder
// named after the test, message boxes logged in it, game scripts run through the game's script host
// and two plain objects ready on request ("Box1" below Scene, "Other" below ShadowVolume). The
// fixture that makes the game says where the game is and sets the script host. The parts of the
// game's world the tests reach come whole.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collision/dce_manager.h"
#include "collision/navigator.h"
#include "core/material/material_library.h"
#include "core/scene/camera.h"
#include "core/scene/scene_graph.h"
#include "core/scene/scene_object_kinds.h"
#include "core/view/cadencer.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/game_fixture.h"
#include "game/game_session.h"
#include "gameapi/basic_classes.h"
#include "gui/windows_bitmap_font.h"
#include "mesh/actor.h"
#include "platform/dialogs.h"
#include "platform/windows_path.h"
#include "script/program.h"
#include "sound/sound_library.h"
#include "world/dummy_cube.h"
#include "world/shadow_volume.h"

namespace kv {

// Where a game of the fixtures lies: at "/games/Test/", which holds nothing, or in the test's
// folder, where the fixture writes the files its scripts read.
enum class TGameAt { Elsewhere, TestFolder };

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
  // The running game and what owns the components a test adds to it.
  virtual TGameSession& Session() = 0;
  virtual TComponent& Owner() = 0;
  TGameParts& Parts() { return Session().Parts(); }
  TGameState& State() { return Session().State(); }

  // The game folder for `at`, ending in '/'.
  std::string GameFolder(TGameAt at) const {
    return at == TGameAt::TestFolder ? folder_.string() + "/" : "/games/Test/";
  }
  // The game's script host on the session, and Box1 and Other.
  void StartScripts() { host_ = new TFormEventos(Session()); }
  void AddPlainObjects() {
    box_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(Parts().Scene);
    box_->SetName("Box1");
    other_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(Parts().ShadowVolume);
    other_->SetName("Other");
  }

  // Runs `text` as a game script; returns its Print output.
  std::string Run(const std::string& text) {
    auto program = std::shared_ptr<TProgram>(host_->ScriptForUse.Compile(text));
    host_->ExecuteProgram(program);
    return program->Result() ? program->Result()->Text : std::string();
  }
  std::string Boxes() const { return test::ReadBytes(folder_ / "boxes.log"); }
  // Names a script may give for `file`, written with `bytes` in a folder beside the game folder: each
  // leads out of the game folder (by climbing, as a full name, through a symbolic link in Data), and
  // each is paired with how it does.
  std::vector<std::pair<std::string, std::string>> EscapingNames(const std::string& file, const std::string& bytes) {
    const std::string outside = folder_.filename().string() + ".outside";
    const std::filesystem::path target = folder_.parent_path() / outside / file;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_directories(folder_ / "Data");
    test::WriteBytes(target, bytes);
    std::filesystem::create_symlink(target, folder_ / "Data" / ("link." + file));
    return {{"climbing", "..\\" + outside + "\\" + file},
            {"climbing from Data", "Data\\..\\..\\" + outside + "\\" + file},
            {"full", NativeToWindowsPath(target.string())},
            {"full and native", target.string()},
            {"full, climbing out of the game folder", NativeToWindowsPath(folder_.string()) + "\\..\\" + outside + "\\" + file},
            {"through a link", "Data\\link." + file}};
  }
  static void ExpectVector(const TGLCoordinates& c, float x, float y, float z) {
    EXPECT_NEAR(c.X(), x, 1e-5f);
    EXPECT_NEAR(c.Y(), y, 1e-5f);
    EXPECT_NEAR(c.Z(), z, 1e-5f);
  }

  std::filesystem::path folder_;
  TDataModule1 dataModule_;
  TFormEventos* host_ = nullptr;  // owned by the game's world
  TGLSceneObject *box_ = nullptr, *other_ = nullptr;
};

}  // namespace kv
