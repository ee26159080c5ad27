// The parts of the main window a map is built into, in miniature: the scene tree (shadow volume,
// player with legs, Scene), the collision manager, the event materials ("LibMaterial",
// "EventMat"), the data tables and the TMapWorld that hands them to the map loader. The map
// tests and the map benchmark build on it; each fills the script host's calls as it needs.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "collision/dce_manager.h"
#include "core/material/material_library.h"
#include "core/scene/scene_graph.h"
#include "game/data_module.h"
#include "game/game_scripts.h"
#include "game/game_state.h"
#include "game/map_loader.h"
#include "game/map_name_index.h"
#include "sound/sound_library.h"
#include "world/dummy_cube.h"
#include "world/height_data.h"
#include "world/shadow_volume.h"

namespace kv::test {

// Table rows: column -> value as text.
using TRows = std::vector<std::map<std::string, std::string>>;

// Writes `rows` as the table of data-module component `component` at `file`.
void WriteTable(const std::filesystem::path& file, const std::string& component, const TRows& rows);

// A script host that does what the test gives it: nothing compiles, runs or shows by default.
class TScriptHostCalls : public IGameScriptHost {
public:
  std::shared_ptr<TProgram> Compile(const std::string& text) override { return OnCompile ? OnCompile(text) : nullptr; }
  // Holds the program for the call, as a host holds it for a run.
  void ExecuteProgram(const std::shared_ptr<TProgram>& program, const TScriptEvent&) override {
    const std::shared_ptr<TProgram> held = program;
    if (OnExecute) OnExecute(held);
  }
  void ShowProgramErrors(TProgram& program) override {
    if (OnShowProgramErrors) OnShowProgramErrors(program);
  }
  void ReportScriptError(const std::string& text) override {
    if (OnScriptError) OnScriptError(text);
  }
  int RunDepth() const override { return OnRunDepth ? OnRunDepth() : 0; }
  void StopRuns() override {}

  std::function<std::shared_ptr<TProgram>(const std::string& text)> OnCompile;
  std::function<void(const std::shared_ptr<TProgram>& program)> OnExecute;
  std::function<void(TProgram& program)> OnShowProgramErrors;
  std::function<void(const std::string& text)> OnScriptError;
  std::function<int()> OnRunDepth;
};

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
  TScriptHostCalls scriptHost_;
  TGameScripts scripts_;
  TKeptSceneNameIndex names_;  // as the game session keeps it between loads and unloads
  TMapWorld world_;
  TGameState settings_;
};

}  // namespace kv::test
