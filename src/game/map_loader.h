// The map loader: turns one map (its row of the map index and the rows of its map file) into game
// objects below the main window's Scene node, and the map unloader that frees them again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vector_types.h"

namespace kv {

class TClientDataSet;
class TComponent;
class TContentPathResolver;
struct TClassInfo;
class TDataModule1;
class TGLBaseSceneObject;
class TGLBitmapHDS;
class TGLCustomBitmapFont;
class TGLDCEManager;
class TGLGuiLayout;
class TGLLightSource;
class TGLSoundLibrary;
class TGLMaterialLibrary;
class TGLProxyObject;
class TGLShadowVolume;
class TKeptSceneNameIndex;
class TSceneNameIndex;
struct TGameObjectBlock;
struct TGameObjectContext;
struct TGameKindInfo;
enum class TGameKind : uint8_t;
class TGameScripts;
struct TGameState;
struct TMapRow;

// The table of the game's maps, one row of settings (fog, sky, music...) per map file.
inline constexpr const char* kMapIndexFile = "Data\\MapIndex.zri";

// The four number columns <prefix>Red, <green>, Blue and Alpha of the table's current row (the fire
// table spells green "Gree", the lightning table's outer colour is "Outener").
TVector4f ColourColumns(TClientDataSet& table, const std::string& prefix, const char* green = "Green");

// The parts of the main window a map is built into.
struct TMapWorld {
  TComponent* Owner = nullptr;  // owns every map object (the world)
  // Where the files the map's models and libraries name are found (the game session's); none: the
  // process's folder resolver.
  const TContentPathResolver* Paths = nullptr;
  const TComponent* ViewOwner = nullptr;  // the window's components, when a window shows the world
  TGLBaseSceneObject* Scene = nullptr;
  TGLShadowVolume* ShadowVolume = nullptr;
  TGLDCEManager* Colliders = nullptr;              // the manager of every map collider
  TGLMaterialLibrary* EventMaterials = nullptr;    // its material 1 is "EventMat"
  TGLMaterialLibrary* Materials = nullptr;         // the material table's library (MaterialLibrary)
  TGLBitmapHDS* HeightSource = nullptr;            // the heights of every terrain (GLBitmapHDS1)
  TGLGuiLayout* GuiLayout = nullptr;                // the skin of the GUI rows' controls
  TGLCustomBitmapFont* GuiFont = nullptr;           // the GUI rows' font (the game's first font)
  uint32_t GuiFontColor = 0;                        // its colour
  TGLBaseSceneObject* Player = nullptr;
  TGLSoundLibrary* Sounds = nullptr;                // the samples of the audio effects (SoundLibrary)
  // The main window's own objects below ShadowVolume (the player, texts, dialog objects...): an
  // unload never frees them, nor an object that holds one of them.
  std::vector<TGLBaseSceneObject*> FixedObjects;
  TDataModule1* Data = nullptr;
  TGameScripts* Scripts = nullptr;  // compiles the rows' scripts and runs the map's
  // The names below ShadowVolume, kept from one load or unload to the next (none: each builds its own).
  TKeptSceneNameIndex* Names = nullptr;
};

class TMapLoader {
public:
  // Reads the project's clipping settings of `state` and writes its MapScripts, MapLightCount and
  // MapShaderLight.
  TMapLoader(TMapWorld world, TGameState& state) : world_(std::move(world)), settings_(state) {}

  // Builds the map file `mapFile` (a game path, "Mapas\Start.zrm"): its index row's scripts and
  // shadow switch, then an object for every row whose name is not yet below Scene, then its
  // on-create script. A missing map index, map file or detail table shows the missing-file box and
  // ends the load there. A row name that is not a valid identifier or that the main window already
  // uses raises EComponentError before anything of the row is built.
  void LoadMapScene(const std::string& mapFile);
  // Runs the map's on-destroy script, then frees the object of every row of `mapFile` found below
  // ShadowVolume (never the main window's own objects).
  void UnloadMap(const std::string& mapFile);

  // Registers the object of that name below Scene as a shadow occluder; nothing when none.
  void AddShadowOccluder(const std::string& name);
  // Registers the light source of the TGameLight of that name below Scene as a shadow light;
  // EInvalidCast when the name finds no light.
  void AddShadowLight(const std::string& name);

private:
  struct TLoad;  // the state of one load
  // A light of the map: counted, and the first is the shaders' light.
  void CountMapLight(TGLLightSource* light);
  // A row of the map loop, or the master of a pointer row built from its own row (which differs
  // in a few steps per kind).
  enum class TBuildAs : uint8_t { Row, Master };
  // The sky box, the row loop, the GUI rows and the trees; false when a missing file or detail
  // table ended the load.
  bool BuildMapObjects(TLoad& load);
  // False when the row ended the load (a missing detail table).
  bool BuildRow(TLoad& load, const TMapRow& row, TBuildAs as = TBuildAs::Row);
  // BuildRow of a row of the map loop; memory that runs out becomes EOutOfMemory naming the map
  // file and the row.
  bool BuildMapRow(TLoad& load, const TMapRow& row);
  TGLBaseSceneObject* NewNamedObject(TLoad& load, const TClassInfo* cls, const std::string& name);
  // NewNamedObject, then made the first child of ShadowVolume (drawn before everything else).
  TGLBaseSceneObject* NewShadowVolumeChild(TLoad& load, const TClassInfo* cls, const std::string& name);
  // The map's "SkyBox" row, when it has one: a TGameSkyBox with its faces from Data\Skybox.zrd
  // (a missing sky box table shows its box and leaves the sky box without faces). False when the
  // map file is missing (after its box).
  bool LoadSkyBox(TLoad& load, const std::string& mapFile);
  // Runs `use` with the index of the names below ShadowVolume (the kept one, else a new one), which
  // `use` keeps up to date with its own changes of the trees.
  void WithNames(const std::function<void(TSceneNameIndex&)>& use);
  // FindChildNamed of Scene, through the load's name index.
  TGLBaseSceneObject* FindSceneObject(TLoad& load, const std::string& name);
  bool BuildPrimitive(TLoad& load, const TMapRow& row, const TGameKindInfo& kind, TBuildAs as);
  bool BuildLight(TLoad& load, const TMapRow& row);
  bool BuildMD3Object(TLoad& load, const TMapRow& row);
  void BuildMD3ObjectFromDetail(TLoad& load, const TMapRow& row, TClientDataSet& detail);
  bool BuildCamera(TLoad& load, const TMapRow& row);
  bool BuildFreeForm(TLoad& load, const TMapRow& row, TBuildAs as);
  bool BuildAnimObject(TLoad& load, const TMapRow& row, TBuildAs as);
  bool BuildHeightMap(TLoad& load, const TMapRow& row, TBuildAs as);
  bool BuildWaterPlane(TLoad& load, const TMapRow& row);
  bool BuildPointer(TLoad& load, const TMapRow& row, TGameKind kind);
  // The steps every pointer row shares: its master built when missing, then the proxy named,
  // placed, showing its master (none for a row naming itself; the master's own master for a
  // pointer that only shows it) and scripted.
  TGLProxyObject& NewPointer(TLoad& load, const TMapRow& row, TGameKind kind);
  // The proxy's behaviours := a copy of those of the object its row names (nothing without one).
  void CopyMasterBehaviours(TLoad& load, TGLProxyObject& proxy, const TMapRow& row);
  // Builds the object named `reference` from its row of the map file, unless it exists.
  void LoadReferencedObject(TLoad& load, const std::string& reference);
  // A material library of the main window for a model's own materials.
  TGLMaterialLibrary* NewMeshMaterialLibrary(bool texturePaths = true);
  // The object steps every row kind shares, after the name: codes, position, scale, angles,
  // scripts and texts, shadow occluder, clipping switch and progress handler.
  void ApplyCommonSteps(TGLBaseSceneObject& object, const TMapRow& row, TLoad& load, bool occluder = true);
  // After the row loop: a control for every GUI row of the map table, from its first row.
  void LoadGuiRows(TLoad& load, TClientDataSet& map);
  void BuildGuiRow(TLoad& load, const TMapRow& row);
  // After the GUI rows: the "Tree" rows, then the "PointerTree" rows of the open map table, which
  // is left unfiltered. A missing tree table ends the trees after its box.
  void LoadTrees(TLoad& load, TClientDataSet& map);
  // A tree from its map row and its tree-table row; false after the missing-file box. Only a map
  // row's tree takes the row's Visible.
  bool BuildTree(TLoad& load, const TMapRow& row, TBuildAs as);
  void BuildTreePointer(TLoad& load, const TMapRow& row);
  void ApplyScripts(TGameObjectBlock& block, const TMapRow& row);
  // What the per-frame handlers of the load's objects share.
  static std::shared_ptr<const TGameObjectContext> ContextOf(const TLoad& load);
  // The class's progress handler when the object has an every-frame script or, when
  // `clippingCounts`, the project clips by distance.
  void SetProgressHandler(TGLBaseSceneObject& object, TGameObjectBlock& block, TLoad& load, bool clippingCounts = true);
  // A static collider of `staticShape` for "Static" rows (none: always dynamic), else a dynamic one.
  void AddCollider(TGLBaseSceneObject& object, const TMapRow& row, std::optional<int> staticShape,
                   bool tagWhenDynamic = false);
  // ReadTable of the detail row the row's CodObjeto selects in `table` (by its key column). A code
  // that selects none is said once on stderr naming the map and the row, and `read` runs all the
  // same on the empty selection, whose cells read as 0, empty or false.
  bool ReadDetailRow(TClientDataSet& table, const TMapRow& row, const std::function<void(TClientDataSet&)>& read);
  void ReadMapIndex(TClientDataSet& index);
  // Frees a map's objects, letting go of their shadow casters, parents and owners all at once.
  void FreeMapObjects(const std::vector<TGLBaseSceneObject*>& objects);

  TMapWorld world_;
  TGameState& settings_;
};

// The last component of a game path ("Mapas\Start.zrm" -> "Start.zrm"): the map index's name of a map.
std::string FileNameOf(const std::string& path);
// The rotation order of a row's triple (RotationOrderRoll, Turn, Pitch): the angles written, in
// order, as 'T', 'P', 'R'; empty for a triple that writes none.
std::string RotationOrder(int32_t roll, int32_t turn, int32_t pitch);
// Writes the row's angles in its rotation order (none for an invalid triple).
void ApplyRowAngles(TGLBaseSceneObject& object, const TMapRow& row);
// The row's position and scale, then its angles.
void PlaceFromRow(TGLBaseSceneObject& object, const TMapRow& row);

// True for a map row kind ("Tipo", exact case) that a map load builds: a row of the kind table
// (game_classes.h) names it. Rows of other kinds are skipped.
bool IsMapRowKind(std::string_view tipo);
// What the map loader says, after the map file, of a row it skips for its kind (`tipo`):
// `row "Box": the kind 'Cubo' is no kind the map loader builds; the row is skipped`.
std::string SkippedKindText(const std::string& name, const std::string& tipo);

}  // namespace kv
