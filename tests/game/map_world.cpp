// The main window's map parts in miniature.
#include "map_world.h"

#include "game/table_presets.h"

namespace kv::test {

// Builds the small world the map tests load into and writes the table files they read. WriteTable
// takes its columns from the preset of the named component and stores the values as text. The
// constructor makes the scene nodes and libraries first and then enters their pointers in world_,
// which Loader() passes on to the map loader.
void WriteTable(const std::filesystem::path& file, const std::string& component, const TRows& rows) {
  TClientDataSet table;
  table.SetContentPaths(nullptr);
  // The preset is dereferenced unchecked, so component must be a known preset name. Its fields
  // must be in place before CreateDataSet.
  AddPresetFields(table, *FindTablePreset(component));
  table.CreateDataSet();
  for (const auto& row : rows) {
    table.Append();
    // Columns that a row leaves out are not assigned at all.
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

TMapWorldParts::TMapWorldParts() {
  form_.SetName("MainForm");
  // Parents come before children: the player and the scene node are siblings under the shadow
  // volume, and the legs hang below the player.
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

  materials_ = new TGLMaterialLibrary(&form_);
  materials_->SetName("MaterialLibrary");
  heightSource_ = new TGLBitmapHDS(&form_);
  heightSource_->SetName("GLBitmapHDS1");
  sounds_ = new TGLSoundLibrary(&form_);
  sounds_->SetName("SoundLibrary");

  // The entries point at members of this same object, so it must outlive the loaders that use
  // them.
  world_.Owner = &form_;
  world_.Paths = &GameContentPaths();  // the game folder the test names with SetGameFolder
  world_.Scene = scene_;
  world_.ShadowVolume = shadowVolume_;
  world_.Colliders = manager_;
  world_.EventMaterials = eventMaterials_;
  world_.Materials = materials_;
  world_.HeightSource = heightSource_;
  world_.Player = player_;
  world_.Sounds = sounds_;
  world_.FixedObjects = {player_};
  world_.Data = &data_;
  scripts_.SetHost(&scriptHost_);
  world_.Scripts = &scripts_;
  world_.Names = &names_;
}

}  // namespace kv::test
