// The fixtures of the light function tests: a map light, and the game's scene drawn off-screen.
// Include after gameapi/game_functions.h or gameapi/window_functions.h: the fixture stands on
// whichever GameFunctions the program's tests use.
#pragma once
#include <array>

#include "core/material/lib_material.h"
#include "core/scene/light_source.h"
#include "core/view/non_visual_viewer.h"
#include "game/game_classes.h"
#include "platform/glx_display.h"
#include "world/cube.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {

// A map light "Lamp" as the map loader makes it: a hidden marker carrying an omni light.
class LightFunctions : public GameFunctions {
protected:
  LightFunctions() {
    lamp_ = TGLBaseSceneObject::CreateAsChild<TGameLight>(Parts().Scene);
    lamp_->SetName("Lamp");
    lamp_->LightSource = light_ = new TGLLightSource(&Owner());
    light_->SetLightStyle(lsOmni);
    lamp_->AddChild(light_);
    lamp_->SetVisible(false);
  }
  TGameLight* lamp_ = nullptr;
  TGLLightSource* light_ = nullptr;
};

// The game's own scene drawn off-screen: a cube "Wall" in the library material "Paint" facing a
// camera, lit by the map light in front of it when lighting is on.
class GameDrawing : public LightFunctions {
protected:
  static constexpr int kSize = 64;
  using Rgb = std::array<int, 3>;

  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    paint_ = Parts().MaterialLibrary->Materials()->NewMaterial();
    paint_->SetName("Paint");
    paint_->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
    paint_->Material()->FrontProperties()->Ambient()->SetRGBA(0, 0, 0, 1);
    auto* wall = TGLBaseSceneObject::CreateAsChild<TGameCube>(Parts().Scene);
    wall->SetName("Wall");
    wall->SetScale({5, 5, 5, 0});
    wall->Material()->SetMaterialLibrary(Parts().MaterialLibrary);
    wall->Material()->SetLibMaterialName("Paint");
    lamp_->SetPositionXYZ(0, 0, 30);  // far enough to light the face evenly
    light_->Diffuse()->SetRGBA(1, 1, 1, 1);
    light_->Ambient()->SetRGBA(0, 0, 0, 1);
    auto* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(Parts().GameScene->Cameras());
    camera->SetPositionXYZ(0, 0, 20);  // beyond the near plane of so small a view
    viewer_->SetWidth(kSize);
    viewer_->SetHeight(kSize);
    viewer_->SetCamera(camera);
    viewer_->Buffer().SetBackgroundColor(0);
    viewer_->Buffer().SetAmbientColor({0, 0, 0, 1});
  }
  Rgb Centre() {
    viewer_->Render();
    unsigned char rgba[4] = {};
    viewer_->ReadPixel(kSize / 2, kSize / 2, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }

  TGLLibMaterial* paint_ = nullptr;
  TComponent owner_;
  TGLMemoryViewer* viewer_ = new TGLMemoryViewer(&owner_);
};

}  // namespace kv
