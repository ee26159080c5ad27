// The map's "SkyBox" row: a sky box drawn before everything else, its six faces from the sky box
// table's image blobs.
#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "game/material_picture.h"
#include "world/shadow_volume.h"

namespace kv {

namespace {

// The faces in the order they are read: the image column and the material name.
constexpr std::pair<const char*, const char*> kSkyFaces[] = {{"ImageBack", "Back"}, {"ImageFront", "Front"},
                                                             {"ImageDown", "Down"}, {"ImageLeft", "Left"},
                                                             {"ImageRight", "Right"}, {"ImageUp", "Up"}};

// The six face materials of the current sky box row; a face of an unknown FileType is left out,
// an empty blob gives a material without an image.
void AddFaceMaterials(TGLMaterialLibrary& library, TClientDataSet& detail) {
  const std::optional<TPictureType> type = PictureTypeOfText(detail.FieldByName("FileType").AsString());
  if (!type) return;
  for (auto [column, name] : kSkyFaces) {
    std::unique_ptr<TGraphic> picture;
    ReadDetailBlob(detail, column, [&](TStream& stream) {
      picture = NewPictureGraphic(*type);
      picture->LoadFromStream(stream);
    });
    if (picture) {
      library.NewTextureMaterialFromGraphic(name, picture.get());
    } else {
      library.Materials()->NewMaterial()->SetName(name);
    }
  }
}

}  // namespace

bool TMapLoader::LoadSkyBox(TLoad& load, const std::string& mapFile) {
  const std::string filter = TextFilter("Tipo", GameKindInfo(TGameKind::SkyBox).Tipo);
  return ReadTable(world_.Data->CDSMapa, mapFile, filter, [&](TClientDataSet& map) {
    if (map.IsEmpty()) return;
    const TMapRow row = TMapColumns(map).Read();
    auto* sky = static_cast<TGameSkyBox*>(NewShadowVolumeChild(load, TGameSkyBox::StaticClass(), row.Nome));
    sky->Game().CodObjeto = row.CodObjeto;
    sky->SetPosition(row.Position);
    sky->SetScale(row.Scale);
    sky->SetRollAngle(row.RollAngle);
    sky->SetPitchAngle(row.PitchAngle);
    sky->SetTurnAngle(row.TurnAngle);
    ReadDetailRow(world_.Data->CDSSkybox, row, [&](TClientDataSet& detail) {
      // Owned by the sky box, so that it goes with the map.
      auto* library = new TGLMaterialLibrary(sky);
      library->SetContentPaths(world_.Paths);
      sky->SkyMaterialLibrary = library;
      AddFaceMaterials(*library, detail);
      sky->SetMaterialLibrary(library);
      sky->SetMatNameTop("Up");
      sky->SetMatNameBottom("Down");
      sky->SetMatNameLeft("Left");
      sky->SetMatNameRight("Right");
      sky->SetMatNameFront("Front");
      sky->SetMatNameBack("Back");
    });
  });
}

}  // namespace kv
