// The parts of the main window a map is built into, in miniature: the scene tree (shadow volume,
// player with legs, Scene), the collision manager, the event materials ("LibMaterial",
// "EventMat"), the data tables and the TMapWorld that hands them to the map loader. The map
// tests and the map benchmark build on it; each fills the script calls as it needs.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "collision/dce_manager.h"
#include "core/material/material_library.h"
#include "core/scene/scene_graph.h"
#include "game/data_module.h"
#include "game/main_form.h"
#include "game/map_loader.h"
#include "game/script_calls.h"
#include "sound/sound_library.h"
#include "world/dummy_cube.h"
#include "world/height_data.h"
#include "world/shadow_volume.h"

namespace kv::test {

// Table rows: column -> value as text.
using TRows = std::vector<std::map<std::string, std::string>>;

// Writes `rows` as the table of data-module component `component` at `file`.
void WriteTable(const std::filesystem::path& file, const std::string& component, const TRows& rows);

class TMapWorldParts {
public:
  TMapWorldParts();
  TMapWorldParts(const TMapWorldParts&) = delete;
  TMapWorldParts& operator=(const TMapWorldParts&) = delete;

  TMapLoader Loader() { return TMapLoader(world_, settings_); }

  TComponent form_;
  TGLSceneGraph graph_;
  TGLShadowVolume* shadowVolume_;
  TGLDummyCube *player_, *legs_, *scene_;
  TGLDCEManager* manager_;
  TGLMaterialLibrary* eventMaterials_;
  TGLMaterialLibrary* materials_;  // the material table's ("MaterialLibrary")
  TGLBitmapHDS* heightSource_;
  TGLSoundLibrary* sounds_;        // "SoundLibrary"
  TDataModule1 data_;
  TGameScriptCalls scripts_;
  TMapWorld world_;
  TGameState settings_;
};

}  // namespace kv::test
