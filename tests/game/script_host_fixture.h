// The script host on a game of the test's own (TGame: a session without a window or a main window,
// with Session()): a box and a lamp of kinds no game object class uses below Scene, and a probe unit
// whose routines count, run out of memory, replace an object's script, free the box, report a
// script error and run the box's loop script again.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "core/scene/scene_object_kinds.h"
#include "game/event_host.h"
#include "game/game_session.h"
#include "game/object_scripts.h"
#include "game_fixture.h"
#include "platform/dialogs.h"
#include "script/program.h"
#include "world/dummy_cube.h"
#include "world/shadow_volume.h"

namespace kv::test {

// Kinds no game object class uses.
inline constexpr TGameObjectKind kBoxKind = 200, kLightKind = 201;

// A game object of a kind, with its scripts and a count of handler installations.
class TTestBox : public TGLSceneObject, public IScriptedGameObject {
public:
  using TGLSceneObject::TGLSceneObject;
  TGameObjectKind GameObjectKind() const override { return Kind; }
  TObjectScripts& Scripts() override { return Block; }
  void InstallLoopHandler(std::shared_ptr<const TGameObjectContext>) override { ++LoopHandlerInstalls; }
  TGameObjectKind Kind = kBoxKind;
  TGameObjectBlock Block;
  int LoopHandlerInstalls = 0;
};

template <class TGame>
class TScriptHostTest : public testing::Test {
protected:
  TScriptHostTest() {
    folder_ = FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    SetDialogScript({false, (folder_ / "boxes.log").string(), {"ignore"}});
    ScriptReplaceableKinds().set(kBoxKind);
    host_ = new TFormEventos(Session());
    box_ = TGLBaseSceneObject::CreateAsChild<TTestBox>(Parts().Scene);
    box_->SetName("box1");
    light_ = TGLBaseSceneObject::CreateAsChild<TTestBox>(Parts().Scene);
    light_->SetName("Lamp");
    light_->Kind = kLightKind;
    probe_.AddProcedure("Tick", {}, [this](TProgramInfo&) { ++ticks_; });
    probe_.AddProcedure("Hog", {}, [](TProgramInfo&) { throw std::bad_alloc(); });  // memory runs out
    probe_.AddProcedure("Replace", {{"Name", "String"}, {"Kind", "String"}, {"Text", "String"}},
                        [this](TProgramInfo& info) {
                          SetObjectScript(*host_, *Parts().ShadowVolume, info.ReadVarValue("Name").AsString(),
                                          info.ReadVarValue("Kind").AsString(),
                                          SingleQuoted(info.ReadVarValue("Text").AsString()));
                        });
    probe_.AddProcedure("FreeBox", {}, [this](TProgramInfo&) {
      delete box_;
      box_ = nullptr;
    });
    probe_.AddProcedure("Gemm", {}, [this](TProgramInfo&) { host_->ReportScriptError("Object \"Gemm\" not found."); });
    probe_.AddProcedure("RunBoxLoopAgain", {}, [this](TProgramInfo&) { host_->ExecuteProgram(box_->Block.OnLoopProgram); });
    probe_.Script.Set(&host_->ScriptForUse);
  }
  ~TScriptHostTest() override { SetDialogScript({false, "", {}}); }

  TGameSession& Session() { return game_.Session(); }
  TGameParts& Parts() { return Session().Parts(); }
  TGameState& State() { return Session().State(); }
  std::shared_ptr<TProgram> Compile(const std::string& text) { return host_->ScriptForUse.Compile(text); }
  std::string Boxes() const { return ReadBytes(folder_ / "boxes.log"); }
  // One frame of the box's per-frame handler.
  void Frame() { RunLoopScript(*box_, box_->Block, *Session().ObjectContext()); }

  std::filesystem::path folder_;
  TGame game_{"/games/Test Game/"};
  TFormEventos* host_ = nullptr;
  TTestBox* box_ = nullptr;
  TTestBox* light_ = nullptr;
  TScrUnit probe_{"Probe"};
  int ticks_ = 0;
};

}  // namespace kv::test
