// "Camera" rows: extra cameras of a map, set from the camera table; a script makes one the viewers'.
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/main_camera.h"
#include "game/map_loader.h"
#include "game/map_row.h"

namespace kv {

bool TMapLoader::BuildCamera(TLoad& load, const TMapRow& row) {
  return ReadDetailRow(world_.Data->CDSCamera, row, [&](TClientDataSet& detail) {
    auto* camera = static_cast<TGameCamera*>(NewNamedObject(load, TGameCamera::StaticClass(), row.Nome));
    camera->SetPosition(row.Position);
    ApplyRowAngles(*camera, row);
    // Pitched once more, relatively, by twice the pitch angle the rotation order wrote.
    camera->Pitch(-2 * camera->PitchAngle());
    TGLCameraStyle style = camera->CameraStyle();
    if (CameraStyleOfText(detail.FieldByName("CameraStyle").AsString(), style)) camera->SetCameraStyle(style);
    camera->SetSceneScale(float(detail.FieldByName("SceneScale").AsFloat()));
    camera->SetNearPlaneBias(float(detail.FieldByName("NearPlane").AsFloat()));
    TGameObjectBlock& block = camera->Game();
    ApplyScripts(block, row);
    block.EnableClipping = row.EnableClipping;
    SetProgressHandler(*camera, block, load);
  });
}

}  // namespace kv
