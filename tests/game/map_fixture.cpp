// The miniature main window of the map tests.
#include "map_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/table_presets.h"
#include "platform/content_path.h"
#include "script/program.h"

namespace kv::test {

namespace fs = std::filesystem;

void WriteTable(const fs::path& file, const std::string& component, const TRows& rows) {
  TClientDataSet table;
  table.SetContentPaths(nullptr);
  AddPresetFields(table, *FindTablePreset(component));
  table.CreateDataSet();
  for (const auto& row : rows) {
    table.Append();
    for (const auto& [column, value] : row) table.FieldByName(column).SetAsString(value);
  }
  table.SaveToFile(file.string());
}

namespace {
template <class T>
T* Named(TGLBaseSceneObject* parent, const char* name) {
  T* node = TGLBaseSceneObject::CreateAsChild<T>(parent);
  node->SetName(name);
  return node;
}
}  // namespace

MapFixture::MapFixture() {
  // One folder per test: ctest runs the cases side by side.
  root_ = fs::path(KV_BINARY_DIR) / "map_tests" / testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(root_);
  fs::create_directories(root_ / "Data");
  fs::create_directories(root_ / "Mapas");
  SetGameFolder(root_.string() + "/");
  savedDialogs_ = DialogScript();
  SetDialogScript({false, (root_ / "boxes.log").string(), {"abort"}});

  form_.SetName("MainForm");
  shadowVolume_ = Named<TGLShadowVolume>(graph_.Objects(), "ShadowVolume");
  player_ = Named<TGLDummyCube>(shadowVolume_, "Player");
  legs_ = Named<TGLDummyCube>(player_, "Legs");
  scene_ = Named<TGLDummyCube>(shadowVolume_, "Scene");
  manager_ = new TGLDCEManager(&form_);
  manager_->SetName("GLDCEManager1");
  eventMaterials_ = new TGLMaterialLibrary(&form_);
  eventMaterials_->SetName("GLMaterialLibrary1");
  eventMaterials_->Materials()->NewMaterial()->SetName("LibMaterial");
  TGLLibMaterial* eventMat = eventMaterials_->Materials()->NewMaterial();
  eventMat->SetName("EventMat");
  eventMat->Material()->FrontProperties()->Diffuse()->SetRGBA(0.196078f, 0.196078f, 0.8f, 0);
  eventMat->Material()->SetBlendingMode(bmTransparency);

  scripts_.Compile = [this](const std::string& text) {
    calls_.push_back("compile " + text);
    std::shared_ptr<TProgram> program = engine_.Compile(text);
    texts_[program.get()] = text;
    return program;
  };
  scripts_.ShowProgramErrors = [this](TProgram& program) { calls_.push_back("errors " + texts_[&program]); };
  scripts_.ExecuteProgram = [this](const std::shared_ptr<TProgram>& program) {
    calls_.push_back("run " + texts_[program.get()] + " " + std::to_string(scene_->ChildCount()));
  };
  scripts_.RunDepth = [] { return 0; };

  world_.Owner = &form_;
  world_.Scene = scene_;
  world_.ShadowVolume = shadowVolume_;
  world_.Colliders = manager_;
  world_.EventMaterials = eventMaterials_;
  world_.Player = player_;
  world_.FixedObjects = {player_};
  world_.Data = &data_;
  world_.Scripts = &scripts_;
}

MapFixture::~MapFixture() {
  SetDialogScript(savedDialogs_);
  SetGameFolder(".");
}

void MapFixture::WriteMap(const std::string& name, const TRows& rows,
                          const std::map<std::string, std::string>* indexRow) {
  WriteTable(root_ / "Mapas" / name, "CDSMapa", rows);
  if (!indexRow) return;
  indexRows_[name] = *indexRow;
  indexRows_[name]["Nome"] = name;
  TRows index;
  for (const auto& [map, row] : indexRows_) index.push_back(row);
  WriteTable(root_ / "Data" / "MapIndex.zri", "CDSMapList", index);
}

std::string MapFixture::Boxes() const {
  std::ifstream in(root_ / "boxes.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kv::test
