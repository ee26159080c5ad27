// Model functions: appending a model file to a map mesh, blowing an object apart, and replacing
// the player's single-mesh model by one of the game's animated-object definitions.
#include "core/persist/application_file_io.h"
#include "core/persist/byte_view_stream.h"
#include "game/animation_mode_text.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"
#include "platform/content_path.h"
#include "platform/streams.h"
#include "platform/text_utils.h"
#include "world/explosion_fx.h"

namespace kv {

namespace {

// The animated object or free form ObjectName names, as the mesh both are; nullptr after a box.
TGLBaseMesh* MapMeshParam(TProgramInfo& info) {
  TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName");
  if (!object) return nullptr;
  if (auto* animated = dynamic_cast<TGameAnimObject*>(object)) return animated;
  if (auto* freeForm = dynamic_cast<TGameObject*>(object)) return freeForm;
  ShowNotCompatible(info, "ObjectName");
  return nullptr;
}

// Appends a script's model file. The game runs in its folder, so the name is game content: matched
// without regard to case or separators, as every content path is, and given to the reader as the
// script wrote it, as a row's FileName is: what a reader names after its file (an SMD animation is
// its name up to the first dot) must not depend on where the game is installed. A name that leads
// out of the folder is a missing file.
void AppendScriptModelFile(const TContentPathResolver& paths, TGLBaseMesh& mesh, const std::string& name) {
  if (name.empty()) return;
  const std::optional<std::string> content = GameFile(paths, name);
  if (!content)
    throw EContentNotFound(
        Format("Cannot open file \"%s\". The system cannot find the file specified.", name.c_str()));
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(*content, fmOpenRead | fmShareDenyWrite);
  mesh.AppendModelStream(name, *stream);
}

// The row of Data\AnimObjects.zrd the table stands on, into the player's actor: its model (the
// extension of FileName picks the reader), mode word, library material and animation. A row
// without model changes nothing.
void LoadMainActorFromRow(TGameSession& game, TClientDataSet& row) {
  if (row.IsEmpty()) return;
  const std::string_view model = row.FieldByName("Modelo").AsBytes();
  if (model.empty()) return;
  auto text = [&](const char* column) { return row.FieldByName(column).AsString(); };
  TGLActor& actor = *game.Parts().MainActor;
  {
    TByteViewStream stream(model);
    actor.LoadModelStream(text("FileName"), stream);
  }
  if (const std::optional<TActorAnimationMode> mode = AnimationModeFromText(text("AnimationMode")))
    actor.SetAnimationMode(*mode);
  if (const std::string material = text("Material"); !material.empty() && material != "NULL") {
    actor.Material()->SetMaterialLibrary(game.Parts().MaterialLibrary);
    actor.Material()->SetLibMaterialName(material);
  }
  if (const std::string animation = text("Animation"); !animation.empty()) actor.PlayAnimationNamed(animation, false);
}

}  // namespace

void DeclareModelFunctions(TScrUnit& unit) {
  // A missing file or an unknown format raises the reader's error, which ends the script run.
  DeclareGameFunction(unit, "AddModelDataFromFile", "const ObjectName, FileName: String", "", [](TProgramInfo& info) {
    if (TGLBaseMesh* mesh = MapMeshParam(info))
      AppendScriptModelFile(GameSession(info).Paths(), *mesh, StringParam(info, "FileName"));
  });
  // Every call adds another effect; the earlier ones stay.
  DeclareGameFunction(unit, "ExplodeObject", "const ObjectName: String; const Speed: Float; const MaxSteps: Integer",
                      "", [](TProgramInfo& info) {
                        TGLBaseSceneObject* object = FindObjectParam(info, "ObjectName");
                        if (!object) return;
                        auto* explosion = static_cast<TGLBExplosionFX*>(
                            object->Effects().AddEffectOfClass(XCollectionItemClassOf<TGLBExplosionFX>()));
                        explosion->SetMaxSteps(info.ReadVarValue("MaxSteps").AsInteger());
                        explosion->SetSpeed(SingleParam(info, "Speed"));
                        explosion->SetExploding(true);
                      });
  DeclareGameFunction(unit, "LoadMainActorFromMD2Actors", "MD2ActorName: String", "", [](TProgramInfo& info) {
    TGameSession& game = GameSession(info);
    ReadTable(game.Data().CDSAnimObject, "Data\\AnimObjects.zrd", TextFilter("Nome", StringParam(info, "MD2ActorName")),
              [&](TClientDataSet& row) { LoadMainActorFromRow(game, row); });
  });
}

}  // namespace kv
