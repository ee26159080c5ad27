// The child-list and environment passes of a map.
#include "game/map_passes.h"

#include <optional>

#include "collision/dce_manager.h"
#include "core/scene/base_scene_object.h"
#include "core/scene/scene_buffer.h"
#include "game/color_text.h"
#include "game/data_module.h"
#include "game/map_loader.h"
#include "game/map_name_index.h"
#include "game/material_columns.h"
#include "game/start_faults.h"
#include "platform/exceptions.h"

namespace kv {

namespace {

// Texts are turned into enum values through this table. A text outside it gives no value, so
// ApplyToBuffer skips the setter.
constexpr TColumnTexts<TFogDistance, 3> kFogDistanceTexts{
    {{{"Default", fdDefault}, {"EyeRadial", fdEyeRadial}, {"EyePlane", fdEyePlane}}}, std::nullopt};
constexpr TColumnTexts<TFogMode, 3> kFogModeTexts{
    {{{"Linear", fmLinear}, {"Exp", fmExp}, {"Exp2", fmExp2}}}, std::nullopt};

// One map index row's environment, read whole before anything is applied.
struct TMapEnvironment {
  // Kept as texts here. They are looked up only in ApplyToBuffer, where an unknown one is skipped
  // without stopping the rest.
  std::string FogDistance, FogMode;
  float FogStart = 0, FogEnd = 0;
  TVector4f FogColor, AmbientColor;
  bool FogEnabled = false, Lighting = false, AutoLoadMainActor = false;
  std::optional<uint32_t> BackgroundColor;  // none for an empty text
  float Gravity = 0;
};

// Takes the values from the row the table stands on and touches no viewer, so an exception here
// leaves every target as it was.
TMapEnvironment ReadEnvironment(TClientDataSet& row, const std::string& mapName) {
  TMapEnvironment environment;
  environment.FogDistance = row.FieldByName("FogDistance").AsString();
  environment.FogMode = row.FieldByName("FogMode").AsString();
  environment.FogEnd = float(row.FieldByName("FogEnd").AsInteger());
  environment.FogStart = float(row.FieldByName("FogStart").AsInteger());
  environment.FogColor = ColourColumns(row, "Color");
  environment.AmbientColor = ColourColumns(row, "AmbientColor");
  environment.FogEnabled = row.FieldByName("FogEnabled").AsBoolean();
  environment.Lighting = row.FieldByName("Lighting").AsBoolean();
  environment.AutoLoadMainActor = row.FieldByName("AutoLoadMainActor").AsBoolean();
  environment.Gravity = float(row.FieldByName("Gravidade").AsFloat());
  try {
    const std::string background = row.FieldByName("BackgroundColor").AsString();
    // StringToColor may raise on a text that is no colour. An empty text never reaches it and
    // leaves the optional unset, so the buffers keep the background they have.
    if (!background.empty()) environment.BackgroundColor = StringToColor(background);
  } catch (const EConvertError& error) {
    // The conversion error alone would not say which row is at fault, so it is raised again with
    // the table's file, the map and the column in front.
    throw EConvertError(TableFilePath(row) + ": map \"" + mapName + "\": BackgroundColor: " + error.Message());
  }
  return environment;
}

// Runs once per viewer with the same values, so the windowed and full-screen buffers end up with
// equal settings wherever the texts are known.
void ApplyToBuffer(TGLSceneBuffer& buffer, const TMapEnvironment& environment) {
  TGLFogEnvironment& fog = buffer.FogEnvironment();
  if (auto distance = kFogDistanceTexts(environment.FogDistance)) fog.SetFogDistance(*distance);
  fog.SetFogEnd(environment.FogEnd);
  fog.SetFogStart(environment.FogStart);
  if (auto mode = kFogModeTexts(environment.FogMode)) fog.SetFogMode(*mode);
  fog.SetFogColor(environment.FogColor);
  buffer.SetLighting(environment.Lighting);
  if (environment.BackgroundColor) buffer.SetBackgroundColor(*environment.BackgroundColor);
  buffer.SetAmbientColor(environment.AmbientColor);
  buffer.SetFogEnable(environment.FogEnabled);
  // Comes last because it sends the fog values set above. A setter moved below it would miss this
  // upload.
  fog.UploadFog();
}

// The note for a ChildList move that is refused.
std::string RefusedChildText(const TGLBaseSceneObject& parent, const TGLBaseSceneObject& child) {
  const std::string move = "the ChildList of \"" + parent.Name() + "\" names \"" + child.Name() + "\", ";
  // Called only after CanHold has refused. HoldsInSubtree counts the node itself, so this test
  // covers both a child that is the parent and one above it; what remains is reported as the depth
  // limit.
  const std::string why = child.HoldsInSubtree(&parent)
                              ? "which is \"" + parent.Name() + "\" or holds it"
                              : "whose objects would then lie more than " +
                                    std::to_string(TGLBaseSceneObject::kMaxTreeDepth) + " levels deep";
  return move + why + ": \"" + child.Name() + "\" stays where it is";
}

}  // namespace

// Cuts at each '#'. For "Door#Handle#" the first '#' is at 4 and gives "Door", the search restarts
// at 5, finds 11 and gives "Handle", then finds nothing from 12 on. "A##B" gives "A" and an empty
// name, and drops "B".
std::vector<std::string> ParseChildList(const std::string& list) {
  std::vector<std::string> names;
  for (size_t start = 0, end; (end = list.find('#', start)) != std::string::npos; start = end + 1)
    names.push_back(list.substr(start, end - start));
  return names;
}

// Rows are applied in file order, each on the tree the earlier ones left. An object listed by two
// rows therefore ends below the later row's object, if both moves are allowed.
void ApplyChildLists(TDataModule1& data, TGLBaseSceneObject* scene, const std::string& mapFile) {
  ReadTable(data.CDSMapa, mapFile, "", [&](TClientDataSet& map) {
    // The two fields are looked up once; they give the values of the current row as Next moves on.
    TField& name = map.FieldByName("Nome");
    TField& childList = map.FieldByName("ChildList");
    // Moves stay below the scene, so one index of its names serves the whole pass.
    const TSceneNameIndex names(scene);
    for (; !map.Eof(); map.Next()) {
      const std::string list = childList.AsString();
      if (list.empty()) continue;
      TGLBaseSceneObject* parent = names.Find(name.AsString());
      if (!parent) continue;
      for (const std::string& childName : ParseChildList(list)) {
        // The index maps names to objects, not to places in the tree, so it still holds after
        // earlier moves. An empty name from a doubled '#' finds nothing, as the index holds no
        // empty names.
        TGLBaseSceneObject* child = names.Find(childName);
        if (!child) continue;
        // Asked just before each move, since an earlier move may have changed who holds whom and
        // how deep the subtrees lie.
        if (parent->CanHold(child))
          parent->AddChild(child);
        else
          SayOnce(mapFile + ": " + RefusedChildText(*parent, *child));
      }
    }
  });
}

void ApplyMapEnvironment(TDataModule1& data, const std::string& mapFile, const TMapEnvironmentTargets& targets) {
  const std::string mapName = FileNameOf(mapFile);
  // The index row is matched by the file name alone, without the folder. There is no loop, so only
  // one row is used even if several match.
  ReadTable(data.CDSMapList, kMapIndexFile, TextFilter("Nome", mapName), [&](TClientDataSet& index) {
    if (index.IsEmpty()) return;
    const TMapEnvironment environment = ReadEnvironment(index, mapName);
    for (TGLSceneBuffer* buffer : targets.Buffers) ApplyToBuffer(*buffer, environment);
    if (targets.Colliders) targets.Colliders->SetGravity(environment.Gravity);
    // Works both ways: a false flag also hides character parts that an earlier map had shown.
    for (TGLBaseSceneObject* part : targets.PlayerCharacter) part->SetVisible(environment.AutoLoadMainActor);
  });
}

}  // namespace kv
