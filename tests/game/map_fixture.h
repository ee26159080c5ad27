// A main window in miniature for map tests: the scene tree the map loader builds into (shadow
// volume, player with legs, Scene), the collision manager, the event materials, the data tables,
// a game folder of its own, boxes logged to a file, and script calls that compile for real and
// record each run.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision/dce_manager.h"
#include "core/material/material_library.h"
#include "core/scene/scene_graph.h"
#include "game/data_module.h"
#include "game/main_form.h"
#include "game/map_loader.h"
#include "game/script_calls.h"
#include "platform/dialogs.h"
#include "script/script_engine.h"
#include "world/dummy_cube.h"
#include "world/shadow_volume.h"

namespace kv::test {

// Table rows: column -> value as text.
using TRows = std::vector<std::map<std::string, std::string>>;

// Writes `rows` as the table of data-module component `component` at `file`.
void WriteTable(const std::filesystem::path& file, const std::string& component, const TRows& rows);

class MapFixture {
public:
  MapFixture();
  ~MapFixture();

  // Writes Mapas\<name> and, unless `indexRow` is null, its Data\MapIndex.zri row (the index
  // holds the rows of every map written so far).
  void WriteMap(const std::string& name, const TRows& rows, const std::map<std::string, std::string>* indexRow);
  void WriteLights(const TRows& rows) { WriteTable(root_ / "Data" / "Light.zrd", "CDSLight", rows); }
  std::string Boxes() const;
  TMapLoader Loader() { return TMapLoader(world_, settings_); }
  void Load(const std::string& map) { Loader().LoadMapScene("Mapas\\" + map); }

  std::filesystem::path root_;
  TComponent form_;
  TGLSceneGraph graph_;
  TGLShadowVolume* shadowVolume_;
  TGLDummyCube *player_, *legs_, *scene_;
  TGLDCEManager* manager_;
  TGLMaterialLibrary* eventMaterials_;
  TDataModule1 data_;
  TScriptEngine engine_;
  TGameScriptCalls scripts_;
  TMapWorld world_;
  TGameState settings_;
  // "compile <text>", "errors <text>", "run <text> <objects below Scene>", in call order.
  std::vector<std::string> calls_;

private:
  TDialogScript savedDialogs_;
  std::map<std::string, std::map<std::string, std::string>> indexRows_;
  std::map<const TProgram*, std::string> texts_;
};

}  // namespace kv::test
