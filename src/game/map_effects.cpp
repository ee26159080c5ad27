// The effect-list pass and the effect code lookups.
#include "game/map_effects.h"

#include <functional>
#include <optional>
#include <string>

#include "core/scene/base_scene_object.h"
#include "game/data_module.h"
#include "game/game_audio.h"
#include "game/game_effects.h"
#include "game/map_loader.h"
#include "game/map_name_index.h"
#include "game/start_faults.h"
#include "game/table_relations.h"
#include "platform/assertion.h"
#include "sound/sound_emitter.h"
#include "sound/sound_library.h"

namespace kv {

namespace {

constexpr const char* kFireTable = "Data\\FireEfects.zrd";
constexpr const char* kRayTable = "Data\\RayEffects.zrd";
constexpr const char* kAudioTable = "Data\\Audio.zrd";

float Number(TClientDataSet& table, const std::string& column) { return float(table.FieldByName(column).AsFloat()); }

TVector4f VectorColumns(TClientDataSet& table, const std::string& prefix) {
  return {Number(table, prefix + "X"), Number(table, prefix + "Y"), Number(table, prefix + "Z"), 0};
}

// A new effect of class Effect on `object` with its own manager, named `name`, from the current
// row of `row`'s table.
template <class Effect>
Effect& AddGameEffect(TGLBaseSceneObject& object, const char* name, TClientDataSet& row, TComponent* owner,
                      TGLCadencer* cadencer) {
  auto& effect = static_cast<Effect&>(*object.Effects().AddEffectOfClass(XCollectionItemClassOf<Effect>()));
  effect.SetName(name);
  effect.CodObjeto = row.FieldByName("Codigo").AsInteger();
  effect.CodMaterial = -1;
  effect.EffectManager = new typename Effect::TEffectManager(owner);
  effect.EffectManager->SetCadencer(cadencer);
  effect.SetManager(effect.EffectManager);
  return effect;
}

void SetUpFire(TGLFireFXManager& fire, TClientDataSet& row, TGLBaseSceneObject& object) {
  fire.SetDisabled(row.FieldByName("Disabled").AsBoolean());
  fire.SetFireBurst(Number(row, "FireBurst"));
  fire.SetFireDensity(Number(row, "FireDensity"));
  fire.SetFireDir(VectorColumns(row, "FireDir"));
  fire.SetFireEvaporation(Number(row, "FireEvaporation"));
  fire.SetFireRadius(Number(row, "FireRadius"));
  fire.SetInitialDir(VectorColumns(row, "InitialDir"));
  fire.InnerColor()->SetColorVector(ColourColumns(row, "InitialColor", "Gree"));
  fire.SetMaxParticles(row.FieldByName("MaxParticles").AsInteger());
  fire.OuterColor()->SetColorVector(ColourColumns(row, "OuterColor", "Gree"));
  fire.SetParticleInterval(Number(row, "ParticleInterval"));
  fire.SetParticleLife(row.FieldByName("ParticleLife").AsInteger());  // rounded, halves to even
  fire.SetParticleSize(Number(row, "ParticleSize"));
  fire.SetFireCrown(Number(row, "FireCrown"));
  fire.SetReference(&object);
}

void SetUpLightning(TGLThorFXManager& thor, TClientDataSet& row) {
  thor.SetCore(row.FieldByName("Core").AsBoolean());
  thor.CoreColor()->SetColorVector(ColourColumns(row, "CoreColor"));
  thor.SetDisabled(row.FieldByName("Disabled").AsBoolean());
  thor.SetGlow(row.FieldByName("Glow").AsBoolean());
  thor.SetGlowSize(Number(row, "GlowSize"));
  thor.InnerColor()->SetColorVector(ColourColumns(row, "InnerColor"));
  thor.SetMaxpoints(row.FieldByName("MaxPoints").AsInteger());
  thor.OuterColor()->SetColorVector(ColourColumns(row, "OutenerColor"));
  thor.SetTarget(VectorColumns(row, "TargetPoint"));
  thor.SetVibrate(Number(row, "Vibrate"));
  thor.SetWildness(Number(row, "Wildness"));
}

// One pass over a map file.
class TEffectListPass {
public:
  TEffectListPass(const TMapWorld& world, TGLCadencer* cadencer) : world_(world), cadencer_(cadencer) {}

  // Attaches the entries of `list` to `object`, whose map row `rowPlace` names ("PATH: row 3: ");
  // false when an effect table is missing (the pass ends).
  bool Attach(TGLBaseSceneObject& object, std::string_view list, const std::string& rowPlace) {
    for (const TEffectListEntry& entry : ParseEffectList(list)) {
      // A name in no row of its table still gives the effect, of empty settings, as the table reads: said.
      auto read = [&](TClientDataSet& table, const char* file, const std::function<void(TClientDataSet&)>& setUp) {
        return ReadTable(table, file, TextFilter("Nome", entry.Name), [&](TClientDataSet& row) {
          if (row.IsEmpty()) SayOnce(rowPlace + MissingEffectText(entry.Kind, entry.Name, file));
          setUp(row);
        });
      };
      bool found = true;
      if (entry.Kind == "Fire")
        found = read(world_.Data->CDSFireEfect, kFireTable, [&](TClientDataSet& row) {
          SetUpFire(*AddGameEffect<TGameFireEfect>(object, "FireEfect", row, world_.Owner, cadencer_).EffectManager,
                    row, object);
        });
      else if (entry.Kind == "Ray")
        found = read(world_.Data->CDSRayEfect, kRayTable, [&](TClientDataSet& row) {
          SetUpLightning(*AddGameEffect<TGameRayEfect>(object, "RayEfect", row, world_.Owner, cadencer_).EffectManager,
                         row);
        });
      else if (entry.Kind == "Audio")
        found = read(world_.Data->CDSAudio, kAudioTable,
                     [&](TClientDataSet& row) { PlayAudioEffect(object, entry.Name, row); });
      if (!found) return false;
    }
    return true;
  }

private:
  // The sound of the audio row named `name` joins the library and plays at `object` from its emitter.
  // The library keeps its samples until the game ends and finds the first of a name, so a sample it
  // holds already is not read again: a copy for each object and each load of the map would only
  // take memory, without bound as the player goes back and forth between maps.
  void PlayAudioEffect(TGLBaseSceneObject& object, const std::string& name, TClientDataSet& row) {
    KV_ASSERT_MSG(world_.Sounds, "The map world has no sound library");
    if (!world_.Sounds->Samples().FindSampleNamed(name))
      AddGameAudioRowSample(*world_.Paths, *world_.Sounds, name, row);
    TGLBSoundEmitter& emitter = *FindOrAddSoundEmitter(object.Behaviours());
    SetEmitterFromAudioRow(emitter, world_.Sounds, name, row);
    emitter.Source().SetOrigin(&object);
    emitter.SetPlaying(true);
  }

  const TMapWorld& world_;
  TGLCadencer* cadencer_;
};

int32_t EffectCodeByName(TClientDataSet& table, const char* file, const std::string& name) {
  int32_t code = -1;
  ReadTable(table, file, TextFilter("Nome", name), [&](TClientDataSet& rows) {
    if (!rows.IsEmpty()) code = rows.FieldByName("Codigo").AsInteger();
  });
  return code;
}

}  // namespace

TVector4f ColourColumns(TClientDataSet& table, const std::string& prefix, const char* green) {
  return {Number(table, prefix + "Red"), Number(table, prefix + green), Number(table, prefix + "Blue"),
          Number(table, prefix + "Alpha")};
}

std::vector<TEffectListEntry> ParseEffectList(std::string_view list) {
  std::vector<TEffectListEntry> entries;
  for (size_t end; (end = list.find('#')) != std::string_view::npos; list.remove_prefix(end + 1)) {
    const std::string_view entry = list.substr(0, end);
    const size_t amp = entry.rfind('&');
    if (amp == std::string_view::npos) continue;
    entries.push_back({std::string(entry.substr(0, amp)), std::string(entry.substr(amp + 1))});
  }
  return entries;
}

void ApplyEffectLists(const TMapWorld& world, TGLCadencer* cadencer, const std::string& mapFile) {
  TEffectListPass pass(world, cadencer);
  // Effects join objects' effect lists, not the scene: one index serves the whole pass, where a
  // walk of the scene per row made a large map's pass quadratic.
  std::optional<TSceneNameIndex> names;
  const std::string mapPath = world.Paths ? GameFilePath(*world.Paths, mapFile) : mapFile;
  ReadTable(world.Data->CDSMapa, mapFile, "", [&](TClientDataSet& map) {
    TField& name = map.FieldByName("Nome");
    TField& list = map.FieldByName("EfectList");
    for (; !map.Eof(); map.Next()) {
      const std::string text = list.AsString();
      if (text.empty()) continue;
      if (!names) names.emplace(world.Scene);
      TGLBaseSceneObject* object = names->Find(name.AsString());
      if (object && !pass.Attach(*object, text, mapPath + ": row " + std::to_string(map.RecNo() + 1) + ": ")) return;
    }
  });
}

int32_t FireEffectCodeByName(TDataModule1& data, const std::string& name) {
  return EffectCodeByName(data.CDSFireEfect, kFireTable, name);
}

int32_t RayEffectCodeByName(TDataModule1& data, const std::string& name) {
  return EffectCodeByName(data.CDSRayEfect, kRayTable, name);
}

}  // namespace kv
