// Map rows with models, terrains, water, sprites and pointers: the object and class of each kind,
// what their detail tables give them, the masters that pointer rows build from the map file, and
// the errors that end a load.
#include <gtest/gtest.h>

#include "collision/dce_colliders.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_row.h"
#include "map_fixture.h"
#include "md3_set_fixture.h"
#include "mesh/octree.h"
#include "platform/streams.h"
#include "script/variant.h"
#include "support/md2_test_writer.h"

namespace kv::test {
namespace {

const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

class MapRows : public MapFixture, public testing::Test {
protected:
  MapRows() {
    WriteDetail("Objeto.zrd", "CDSObjeto",
                {{{"Cod", "1"}, {"Modelo", kTriangle}, {"FileName", "tri.obj"}, {"Material", "Stone"}, {"ScaleX", "5"}},
                 {{"Cod", "2"}, {"Modelo", kTriangle}, {"FileName", "tri.obj"}, {"Material", "NULL"}}});
    WriteDetail("AnimObjects.zrd", "CDSAnimObject",
                {{{"Cod", "1"}, {"Modelo", WriteMD2({"stand01", "run01", "run02"})}, {"FileName", "walker.md2"},
                  {"AnimationMode", "Loop"}, {"Animation", "run"}, {"Material", "Skin"}},
                 {{"Cod", "2"}, {"Modelo", WriteMD2({"stand01", "run01"})}, {"FileName", "walker.md2"},
                  {"AnimationMode", "loop"}},
                 {{"Cod", "3"}, {"AnimationMode", "Loop"}, {"Animation", "run"}}});
    WriteDetail("HeightMap.zrd", "CDSHeightMaps",
                {{{"Cod", "1"}, {"Nome", "Grass"}, {"Material", "GrassMat"}, {"Imagem", SolidBmp(1, 2, 3)},
                  {"PitchAngle", "10"}, {"TileSize", "20"}, {"CLODPrecision", "0"}, {"OcclusionFrameSkip", "-4"},
                  {"OcclusionTesselate", "TesselateIfVisible"}, {"QualityStyle", "fullgeometry"},
                  {"MaxCLODTriangles", "1000"}, {"QualityDistance", "50"}, {"TilesPerTexture", "4"},
                  {"InfiniteWarp", "False"}},
                 {{"Cod", "2"}, {"Nome", "Rock"}, {"Imagem", WideBmp()}, {"InfiniteWarp", "True"}}});
    WriteDetail("Material.zrd", "CDSMaterial", {{{"Cod", "9"}, {"Nome", "Grass"}}});
    WriteDetail("WaterPlane.zrd", "CDSWaterPlane",
                {{{"Codigo", "1"}, {"Material", "Sea"}, {"Elastic", "3"}, {"Mask", SolidBmp(0, 0, 0)},
                  {"MaximumCatchupIterations", "4"}, {"RainForce", "2000000"}, {"RainTimeInterval", "250"},
                  {"Resolution", "8"}, {"SimulationFrequency", "30"}, {"Viscosity", "2"}}});
  }
  void WriteDetail(const char* file, const char* component, const TRows& rows) {
    WriteTable(root_ / "Data" / file, component, rows);
  }
  // A 4 x 2 bitmap: another picture than SolidBmp's 2 x 2.
  static std::string WideBmp() {
    TStringStream bytes;
    TBitmap(4, 2, TPixelFormat::pf24bit).SaveToStream(bytes);
    return bytes.DataString();
  }
  void WriteMD3Knight() {
    WriteMD3Set(root_ / "Data" / "Data" / "Knight");
    WriteDetail("MD3Actors.zrd", "CDSMD3Objects", {{{"Codigo", "4"}, {"Nome", "Knight"}}});
  }
  template <class T = TGLBaseSceneObject>
  T* Named(const std::string& name) {
    return dynamic_cast<T*>(scene_->FindChildNamed(name));
  }
  bool Occludes(TGLBaseSceneObject* object) const {
    for (int i = 0; i < shadowVolume_->Occluders().Count(); ++i)
      if (shadowVolume_->Occluders().CasterAt(i)->Caster() == object) return true;
    return false;
  }
  static TGLDCECollider* Collider(TGLBaseSceneObject* object) {
    if (!object->HasBehaviours() || object->Behaviours().Count() == 0) return nullptr;
    return dynamic_cast<TGLDCECollider*>(object->Behaviours().BehaviourAt(0));
  }
  std::vector<std::string> SceneNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < scene_->ChildCount(); ++i) names.push_back(scene_->ChildAt(i)->Name());
    return names;
  }
  void ExpectTablesClosed() {
    for (TClientDataSet* table : data_.Tables()) {
      SCOPED_TRACE(table->Name());
      EXPECT_FALSE(table->Active());
      EXPECT_FALSE(table->Filtered());
    }
  }
};

TEST_F(MapRows, EachKindBuildsItsClassWithItsShadowAndColliderRules) {
  struct TKind {
    const char* Tipo;
    const char* Class;
    bool Occluder;
    bool Collider;  // for a solid row
  };
  const TKind kinds[] = {
      {"Sprite", "TGameSprite", false, false},
      {"FreeForm", "TGameObject", true, true},
      {"AnimObj", "TGameAnimObject", true, true},
      {"HeightMap", "TGameHeightMap", true, true},
      {"WaterPlane", "TGameWaterPlane", false, true},
      {"PointerCube", "TGameCubePointer", true, true},
      {"PointerCylinder", "TGameCylinderPointer", true, true},
      {"PointerDodecaedro", "TGameDodecaedroPointer", true, true},
      {"PointerSeta", "TGameSetaPointer", true, true},
      {"PointerDisk", "TGameDiskPointer", true, true},
      {"PointerIcosaedro", "TGameIcosaedroPointer", true, true},
      {"PointerSphere", "TGameSpherePointer", true, true},
      {"PointerAnel", "TGameAnelPointer", true, true},
      {"PointerCone", "TGameConePointer", true, true},
      {"PointerToro", "TGameToroPointer", true, true},
      {"PointerTrapezio", "TGameTrapezioPointer", true, true},
      {"PointerPlane", "TGamePlanePointer", true, true},
      {"PointerHeightMap", "TGameHeightMapPointer", true, true},
      {"PointerFreeForm", "TGameObjectPointer", true, false},
      {"PointerAnimObj", "TGameAnimObjectPointer", true, true},
  };
  // Every pointer points at one solid cube, built first; every row is solid.
  TRows rows = {MapRow("Master", "Cube", {{"Solid", "True"}, {"CollisionType", "Static"}})};
  const TRow solid = {{"CodObjeto", "1"}, {"CodMaterial", "6"}, {"Solid", "True"}, {"CollisionType", "Dynamic"},
                      {"Reference", "Master"}, {"ScriptOnLoop", "Print(1);"}};
  for (const TKind& kind : kinds) rows.push_back(MapRow(std::string("Of") + kind.Class, kind.Tipo, solid));
  WriteMap("Kinds.zrm", rows, &kShadowedIndexRow);
  Load("Kinds.zrm");
  ASSERT_EQ(Boxes(), "");

  ASSERT_EQ(scene_->ChildCount(), int(std::size(kinds)) + 1);
  TGLBaseSceneObject* master = Named("Master");
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const TKind& kind = kinds[i];
    SCOPED_TRACE(kind.Tipo);
    TGLBaseSceneObject* object = scene_->ChildAt(int(i) + 1);
    EXPECT_STREQ(object->ClassName(), kind.Class);
    EXPECT_EQ(object->Owner(), scene_->Owner());
    EXPECT_EQ(Occludes(object), kind.Occluder);
    EXPECT_EQ(Collider(object) != nullptr, kind.Collider);
    TGameObjectBlock& block = *GameBlockOf(object);
    EXPECT_EQ(block.OnLoopSource, "Print(1);");
    EXPECT_NE(block.OnLoopProgram, nullptr);
    EXPECT_TRUE(bool(object->OnProgress()));
    if (auto* proxy = dynamic_cast<TGLProxyObject*>(object)) {
      EXPECT_EQ(proxy->MasterObject(), master);
      EXPECT_EQ(proxy->ProxyOptions(), pooObjects);
      EXPECT_EQ(block.CodMaterial, -1);  // the codes are not written
      EXPECT_EQ(block.CodObjeto, 0);
    }
  }
  // The codes: sprites and models take the row's; a terrain's material comes from its detail
  // row's name; water keeps its own.
  EXPECT_EQ(Named<TGameSprite>("OfTGameSprite")->Game().CodMaterial, 6);
  EXPECT_EQ(Named<TGameObject>("OfTGameObject")->Game().CodMaterial, 6);
  EXPECT_EQ(Named<TGameHeightMap>("OfTGameHeightMap")->Game().CodMaterial, 9);
  EXPECT_EQ(Named<TGameWaterPlane>("OfTGameWaterPlane")->Game().CodMaterial, -1);
  EXPECT_EQ(Named<TGameWaterPlane>("OfTGameWaterPlane")->Game().CodObjeto, 1);
  ExpectTablesClosed();
}

TEST_F(MapRows, MeshRowsLoadTheirDetailModelIntoTheirOwnLibraryWithTheMapRowsPlacement) {
  WriteMap("Meshes.zrm",
           {MapRow("Rock", "FreeForm", {{"CodObjeto", "1"}, {"Solid", "True"}, {"CollisionType", "Static"}}),
            MapRow("Rock2", "FreeForm", {{"CodObjeto", "2"}, {"ScaleX", "2"}, {"Solid", "True"}}),
            MapRow("Walker", "AnimObj", {{"CodObjeto", "1"}, {"Solid", "True"}, {"CollisionType", "Static"}}),
            MapRow("Lower", "AnimObj", {{"CodObjeto", "2"}}), MapRow("Empty", "AnimObj", {{"CodObjeto", "3"}})},
           &kShadowedIndexRow);
  Load("Meshes.zrm");
  ASSERT_EQ(Boxes(), "");

  auto* rock = Named<TGameObject>("Rock");
  auto* rock2 = Named<TGameObject>("Rock2");
  ASSERT_TRUE(rock && rock2);
  for (TGameObject* mesh : {rock, rock2}) {
    EXPECT_EQ(mesh->MeshObjects().Count(), 1);
    EXPECT_EQ(mesh->MeshMaterialLibrary->Owner(), &form_);
    EXPECT_EQ(mesh->MeshMaterialLibrary->TexturePaths(), "Textures\\");
    EXPECT_EQ(mesh->MaterialLibrary(), mesh->MeshMaterialLibrary);
    EXPECT_NE(mesh->OctreeRef(), nullptr);  // solid: an octree for the collider
  }
  EXPECT_NE(rock->MeshMaterialLibrary, rock2->MeshMaterialLibrary);
  EXPECT_EQ(rock->Material()->MaterialLibrary(), materials_);
  EXPECT_EQ(rock->Material()->LibMaterialName(), "Stone");
  EXPECT_EQ(rock2->Material()->LibMaterialName(), "");  // "NULL": the model's own materials
  EXPECT_FLOAT_EQ(rock->Scale()->X(), 1);  // the detail row's scale is not read
  EXPECT_FLOAT_EQ(rock2->Scale()->X(), 2);
  auto* rockCollider = dynamic_cast<TGLDCEStatic*>(Collider(rock));
  ASSERT_NE(rockCollider, nullptr);
  EXPECT_EQ(rockCollider->Shape(), csFreeform);
  EXPECT_NE(dynamic_cast<TGLDCEDynamic*>(Collider(rock2)), nullptr);

  auto* walker = Named<TGameAnimObject>("Walker");
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(walker->MeshObjects().Count(), 1);
  EXPECT_EQ(walker->MaterialLibrary(), walker->MeshMaterialLibrary);
  EXPECT_EQ(walker->AnimationMode(), aamLoop);
  EXPECT_EQ(walker->ActiveAnimationName(), "run");
  EXPECT_EQ(walker->Material()->LibMaterialName(), "Skin");
  EXPECT_NE(dynamic_cast<TGLDCEDynamic*>(Collider(walker)), nullptr);  // "Static" or not
  EXPECT_EQ(walker->Tag(), 0);
  EXPECT_EQ(Named<TGameAnimObject>("Lower")->AnimationMode(), aamNone);  // "loop" is no mode text
  // Without a model the row is still built, and its mode and animation stay untouched.
  auto* empty = Named<TGameAnimObject>("Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->MeshObjects().Count(), 0);
  EXPECT_EQ(empty->AnimationMode(), aamNone);
  EXPECT_EQ(empty->ActiveAnimationName(), "");
}

TEST_F(MapRows, TerrainsShareTheLastHeightPictureAndTakeTheirDetailRowThenTheMapRowsAngles) {
  settings_.ProjectClipping = true;
  const TRow triple = {{"RotationOrderRoll", "1"}, {"RotationOrderTurn", "2"}, {"RotationOrderPitch", "3"},
                       {"PitchAngle", "30"}};
  TRow first = {{"CodObjeto", "1"}, {"CodMaterial", "5"}, {"PositionX", "4"}, {"ScaleZ", "3"}, {"EnableClipping", "True"}};
  TRow second = triple;
  second["CodObjeto"] = "2";
  second["ScriptOnLoop"] = "Print(2);";
  WriteMap("Land.zrm", {MapRow("Hills", "HeightMap", first), MapRow("Cliffs", "HeightMap", second)}, &kShadowedIndexRow);
  Load("Land.zrm");
  ASSERT_EQ(Boxes(), "");

  auto* hills = Named<TGameHeightMap>("Hills");
  auto* cliffs = Named<TGameHeightMap>("Cliffs");
  ASSERT_TRUE(hills && cliffs);
  EXPECT_EQ(heightSource_->Picture().Width(), 4);  // the second row's picture, for both
  EXPECT_EQ(hills->HeightDataSource(), heightSource_);
  EXPECT_EQ(cliffs->HeightDataSource(), heightSource_);
  EXPECT_TRUE(heightSource_->InfiniteWrap());  // the last row's
  EXPECT_EQ(hills->Game().CodMaterial, 9);     // "Grass" in the material table
  EXPECT_EQ(cliffs->Game().CodMaterial, 0);    // "Rock" is not
  EXPECT_FLOAT_EQ(hills->Position()->X(), 4);
  EXPECT_FLOAT_EQ(hills->Scale()->Z(), 3);
  EXPECT_NEAR(hills->PitchAngle(), 10, 1e-4);   // no valid triple: the detail row's angle
  EXPECT_NEAR(cliffs->PitchAngle(), 30, 1e-4);  // the map row's triple wins
  EXPECT_EQ(hills->TileSize(), 32);
  EXPECT_EQ(hills->CLODPrecision(), 1);
  EXPECT_EQ(hills->OcclusionFrameSkip(), 0);
  EXPECT_EQ(hills->OcclusionTesselate(), totTesselateIfVisible);
  EXPECT_EQ(hills->QualityStyle(), hrsTesselated);
  EXPECT_EQ(hills->MaxCLODTriangles(), 1000);
  EXPECT_FLOAT_EQ(hills->QualityDistance(), 50);
  EXPECT_FLOAT_EQ(hills->TilesPerTexture(), 4);
  EXPECT_EQ(cliffs->OcclusionTesselate(), totTesselateAlways);
  EXPECT_EQ(hills->Material()->MaterialLibrary(), materials_);
  EXPECT_EQ(hills->Material()->LibMaterialName(), "GrassMat");
  // Terrains ignore the project's clipping: only an every-frame script gives a handler, and the
  // clipping switch is not written.
  EXPECT_FALSE(bool(hills->OnProgress()));
  EXPECT_FALSE(hills->Game().EnableClipping);
  EXPECT_TRUE(bool(cliffs->OnProgress()));
}

TEST_F(MapRows, WaterPlanesTakeTheirTableThroughTheWritersLimitsAndSpritesTheirRow) {
  WriteMap("Sea.zrm",
           {MapRow("Sea", "WaterPlane", {{"CodObjeto", "1"}, {"ScaleX", "40"}, {"Solid", "True"}, {"CollisionType", "Static"}}),
            MapRow("Pond", "WaterPlane", {{"CodObjeto", "7"}}),
            MapRow("Flare", "Sprite", {{"PositionY", "3"}, {"ScaleX", "2"}, {"ScriptOnClick", "Print(3);"}})},
           &kShadowedIndexRow);
  Load("Sea.zrm");
  ASSERT_EQ(Boxes(), "");

  auto* sea = Named<TGameWaterPlane>("Sea");
  ASSERT_NE(sea, nullptr);
  EXPECT_FLOAT_EQ(sea->Scale()->X(), 40);
  EXPECT_EQ(sea->Material()->LibMaterialName(), "Sea");
  EXPECT_FLOAT_EQ(sea->Elastic(), 3);
  EXPECT_EQ(sea->MaximumCatchupIterations(), 4);
  EXPECT_FLOAT_EQ(sea->RainForce(), 5000);  // out of range: kept
  EXPECT_EQ(sea->RainTimeInterval(), 250);
  EXPECT_EQ(sea->Resolution(), 16);
  EXPECT_FLOAT_EQ(sea->SimulationFrequency(), 30);
  EXPECT_FLOAT_EQ(sea->Viscosity(), 0.99f);  // out of range: kept
  EXPECT_EQ(sea->Mask().Width(), 2);
  EXPECT_TRUE(sea->StripList().empty()) << "the black mask leaves no water to draw";
  auto* seaCollider = dynamic_cast<TGLDCEStatic*>(Collider(sea));
  ASSERT_NE(seaCollider, nullptr);
  EXPECT_EQ(seaCollider->Shape(), csBox);
  // A code that selects no row: empty values, no material, no mask.
  auto* pond = Named<TGameWaterPlane>("Pond");
  ASSERT_NE(pond, nullptr);
  EXPECT_EQ(pond->Material()->MaterialLibrary(), nullptr);
  EXPECT_EQ(pond->Mask().Width(), 0);
  EXPECT_EQ(pond->StripList().size(), 15u);

  auto* flare = Named<TGameSprite>("Flare");
  ASSERT_NE(flare, nullptr);
  EXPECT_FLOAT_EQ(flare->Position()->Y(), 3);
  EXPECT_FLOAT_EQ(flare->Scale()->X(), 2);
  EXPECT_EQ(flare->Game().OnClickSource, "Print(3);");
}

TEST_F(MapRows, PointerRowsBuildTheirMasterOnceFromItsOwnRowWithTheMastersDifferences) {
  const TRow solidDynamic = {{"Solid", "True"}, {"CollisionType", "Dynamic"}};
  const TRow solidStatic = {{"Solid", "True"}, {"CollisionType", "Static"}};
  auto pointer = [](const std::string& name, const std::string& tipo, const std::string& reference) {
    return MapRow(name, tipo, {{"Reference", reference}, {"PositionX", "9"}});
  };
  WriteMD3Knight();
  WriteDetail("Tree.zrd", "CDSTrees",
              {{{"Codigo", "3"}, {"Depth", "5"}, {"BranchTwist", "30"}, {"CentralLeader", "True"}, {"Seed", "11"},
                {"MaterialLeafFront", "Leaf"}, {"MaterialBranch", "Bark"}}});
  WriteMap("P.zrm",
           {pointer("P1", "PointerCube", "Crate"), pointer("P2", "PointerCube", "Crate"),
            pointer("P3", "PointerCube", "Ball"), pointer("P4", "PointerSeta", "Arrow"),
            pointer("P5", "PointerDodecaedro", "Gem"), pointer("P6", "PointerCube", "Knight"),
            pointer("P7", "PointerCube", "P7"), pointer("P8", "PointerFreeForm", "Rock"),
            pointer("P9", "PointerAnimObj", "Walker"), pointer("P10", "PointerHeightMap", "Hills"),
            pointer("P11", "PointerCube", "Oak"),
            MapRow("Crate", "Cube", solidDynamic), MapRow("Ball", "Sphere"), MapRow("Arrow", "Seta"),
            MapRow("Gem", "Dodecaedro", solidStatic), MapRow("Knight", "MD3Obj", {{"CodObjeto", "4"}}),
            MapRow("Rock", "FreeForm", {{"CodObjeto", "1"}, {"Solid", "True"}, {"CollisionType", "Static"}}),
            MapRow("Walker", "AnimObj", {{"CodObjeto", "1"}, {"Solid", "True"}, {"CollisionType", "Static"}}),
            MapRow("Hills", "HeightMap", {{"CodObjeto", "1"}, {"PitchAngle", "30"}, {"RotationOrderRoll", "1"},
                                          {"RotationOrderTurn", "2"}, {"RotationOrderPitch", "3"}}),
            MapRow("Oak", "Tree", {{"CodObjeto", "3"}, {"ScriptOnLoop", "Print(4);"}, {"Solid", "True"},
                                   {"CollisionType", "Static"}}),
            pointer("After", "PointerSphere", "Ball")},
           &kShadowedIndexRow);
  Load("P.zrm");
  ASSERT_EQ(Boxes(), "");

  // Each master right before its first pointer; a master's own row is then skipped; the MD3
  // object is no master kind and comes in its own row's place.
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Crate", "P1", "P2", "Ball", "P3", "Arrow", "P4", "Gem", "P5",
                                                    "P6", "P7", "Rock", "P8", "Walker", "P9", "Hills", "P10",
                                                    "Oak", "P11", "Knight", "After"}));
  auto proxy = [&](const char* name) { return Named<TGLProxyObject>(name); };
  EXPECT_EQ(proxy("P1")->MasterObject(), Named("Crate"));
  EXPECT_EQ(proxy("P2")->MasterObject(), Named("Crate"));
  EXPECT_STREQ(proxy("P3")->MasterObject()->ClassName(), "TGameSphere");
  EXPECT_EQ(proxy("After")->MasterObject(), Named("Ball"));
  EXPECT_EQ(proxy("P6")->MasterObject(), nullptr);  // the MD3 object came later
  EXPECT_EQ(proxy("P7")->MasterObject(), nullptr);  // never its own master
  EXPECT_FLOAT_EQ(proxy("P1")->Position()->X(), 9);

  // A master is never pushed; its copied collider is the proxy's own.
  EXPECT_EQ(Named("Crate")->Tag(), 0);
  auto* crateCopy = dynamic_cast<TGLDCEDynamic*>(Collider(proxy("P1")));
  ASSERT_NE(crateCopy, nullptr);
  EXPECT_NE(crateCopy, Collider(Named("Crate")));
  EXPECT_EQ(crateCopy->Manager(), manager_);
  EXPECT_EQ(Collider(proxy("P3")), nullptr);  // the sphere is not solid
  // The arrow pointer always stands as a static box of friction 20.
  auto* arrow = dynamic_cast<TGLDCEStatic*>(Collider(proxy("P4")));
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->Shape(), csBox);
  EXPECT_FLOAT_EQ(arrow->Friction(), 20);
  EXPECT_FLOAT_EQ(arrow->BounceFactor(), 0);
  // A polyhedron master collides as an ellipsoid (a map row's as a box).
  EXPECT_EQ(dynamic_cast<TGLDCEStatic*>(Collider(Named("Gem")))->Shape(), csEllipsoid);
  EXPECT_EQ(dynamic_cast<TGLDCEStatic*>(Collider(proxy("P5")))->Shape(), csEllipsoid);
  // A free-form pointer copies nothing.
  EXPECT_NE(Collider(Named("Rock")), nullptr);
  EXPECT_EQ(Collider(proxy("P8")), nullptr);
  // An animated master: its library without texture paths, no animation, a static box (the
  // collision engine takes triangles from free forms only).
  auto* walker = Named<TGameAnimObject>("Walker");
  EXPECT_EQ(walker->MeshMaterialLibrary->TexturePaths(), "");
  EXPECT_EQ(walker->MaterialLibrary(), walker->MeshMaterialLibrary);
  EXPECT_EQ(walker->AnimationMode(), aamNone);
  EXPECT_EQ(dynamic_cast<TGLDCEStatic*>(Collider(walker))->Shape(), csBox);
  // A terrain master: the detail row's angles after the map row's.
  EXPECT_NEAR(Named("Hills")->PitchAngle(), 10, 1e-4);
  // A tree master: its shape and materials from the tree table, scripted, a static box, no shadow.
  auto* oak = Named<TGameTree>("Oak");
  ASSERT_NE(oak, nullptr);
  EXPECT_EQ(oak->Depth(), 5);
  EXPECT_FLOAT_EQ(oak->BranchTwist(), 30);
  EXPECT_TRUE(oak->CentralLeader());
  EXPECT_EQ(oak->Seed(), 11);
  EXPECT_EQ(oak->LeafMaterialName(), "Leaf");
  EXPECT_EQ(oak->BranchMaterialName(), "Bark");
  EXPECT_EQ(oak->MaterialLibrary(), materials_);
  EXPECT_EQ(oak->Game().OnLoopSource, "Print(4);");
  EXPECT_EQ(dynamic_cast<TGLDCEStatic*>(Collider(oak))->Shape(), csBox);
  EXPECT_FALSE(Occludes(oak));
  EXPECT_EQ(proxy("P11")->MasterObject(), oak);
  ExpectTablesClosed();
}

TEST_F(MapRows, APointerOfAPointerShowsTheFirstMasterSoALongChainDrawsOneObjectARow) {
  // 10,000 rows, each pointing at the one before it: every proxy shows the crate itself, and each
  // copies the collider of the row it names.
  constexpr int kChain = 10000;
  std::vector<TRow> rows = {MapRow("Crate", "Cube", {{"Solid", "True"}, {"CollisionType", "Dynamic"}})};
  for (int i = 1; i <= kChain; ++i)
    rows.push_back(MapRow("P" + std::to_string(i), "PointerCube", {{"Reference", i == 1 ? "Crate" : "P" + std::to_string(i - 1)}}));
  rows.push_back(MapRow("Lone", "PointerCube", {{"Reference", "Lone"}}));
  rows.push_back(MapRow("AfterLone", "PointerCube", {{"Reference", "Lone"}}));
  WriteMap("Chain.zrm", rows, &kShadowedIndexRow);
  Load("Chain.zrm");
  ASSERT_EQ(Boxes(), "");
  TGLBaseSceneObject* crate = Named("Crate");
  int showingCrate = 0, withCollider = 0;
  for (int i = 0; i < scene_->ChildCount(); ++i) {
    auto* proxy = dynamic_cast<TGLProxyObject*>(scene_->ChildAt(i));
    if (!proxy || proxy->Name()[0] != 'P') continue;
    showingCrate += proxy->MasterObject() == crate;
    withCollider += dynamic_cast<TGLDCEDynamic*>(Collider(proxy)) != nullptr;
  }
  EXPECT_EQ(showingCrate, kChain);
  EXPECT_EQ(withCollider, kChain);
  // A pointer of a pointer that shows nothing shows that pointer (which draws nothing).
  EXPECT_EQ(Named<TGLProxyObject>("AfterLone")->MasterObject(), Named("Lone"));
}

TEST_F(MapRows, TreeRowsComeAfterTheOtherRowsShapedByTheirTableAndPointerTreesCopyTheirMaster) {
  WriteDetail("Tree.zrd", "CDSTrees",
              {{{"Codigo", "3"}, {"MaterialBranch", "Bark"}, {"MaterialLeafFront", "Leaf"},
                {"MaterialLeafBack", "LeafBack"}, {"Depth", "4"}, {"BranchTwist", "30"}, {"BranchAngle", "0.35"},
                {"BranchAngleBias", "0.5"}, {"BranchSize", "1.5"}, {"BranchRadius", "0.1"}, {"BranchNoise", "0.5"},
                {"LeafSize", "0.2"}, {"LeafThreshold", "0.01"}, {"BranchFacets", "5"}, {"Seed", "11"},
                {"CentralLeader", "True"}, {"CentralLeaderBias", "0.25"}}});
  const TRow oakColumns = {{"CodObjeto", "3"}, {"Visible", "True"}, {"PositionX", "4"}, {"ScaleZ", "2"},
                           {"TurnAngle", "90"}, {"RotationOrderRoll", "1"}, {"RotationOrderTurn", "2"},
                           {"RotationOrderPitch", "3"}, {"ScriptOnClick", "Print(1);"}, {"ScriptOnLoop", "Print(2);"},
                           {"EnableClipping", "True"}, {"Solid", "True"}, {"CollisionType", "Dynamic"},
                           {"SlideOrBounce", "Slide"}, {"CollisionScaleX", "3"}};
  WriteMap("Trees.zrm",
           {MapRow("Copse", "PointerTree", {{"Reference", "Oak"}, {"PositionX", "9"}, {"Visible", "True"},
                                            {"ScriptOnInteract", "Print(3);"}}),
            MapRow("Oak", "Tree", oakColumns), MapRow("Box", "Cube"),
            MapRow("Sapling", "Tree", {{"CodObjeto", "3"}, {"Visible", "False"}}),
            MapRow("box", "Tree", {{"CodObjeto", "3"}}),   // the cube's name: skipped
            MapRow("Elm", "tree", {{"CodObjeto", "3"}}),   // no such kind
            MapRow("Crate", "PointerTree", {{"Reference", "Box"}, {"Visible", "True"}})},
           &kShadowedIndexRow);
  Load("Trees.zrm");
  ASSERT_EQ(Boxes(), "");

  // The tree rows after the map loop, the pointer trees after them.
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Box", "Oak", "Sapling", "Copse", "Crate"}));
  auto* oak = Named<TGameTree>("Oak");
  ASSERT_NE(oak, nullptr);
  EXPECT_TRUE(oak->Visible());
  EXPECT_FALSE(Named("Sapling")->Visible());
  EXPECT_FLOAT_EQ(oak->Position()->X(), 4);
  EXPECT_FLOAT_EQ(oak->Scale()->Z(), 2);
  EXPECT_NEAR(oak->TurnAngle(), 90, 1e-4);
  EXPECT_EQ(oak->Game().CodObjeto, 3);
  EXPECT_EQ(oak->MaterialLibrary(), materials_);
  EXPECT_EQ(oak->BranchMaterialName(), "Bark");
  EXPECT_EQ(oak->LeafMaterialName(), "Leaf");
  EXPECT_EQ(oak->LeafBackMaterialName(), "LeafBack");
  EXPECT_EQ(oak->Depth(), 4);
  EXPECT_FLOAT_EQ(oak->BranchTwist(), 30);
  EXPECT_FLOAT_EQ(oak->BranchAngle(), 0.35f);
  EXPECT_FLOAT_EQ(oak->BranchAngleBias(), 0.5f);
  EXPECT_FLOAT_EQ(oak->BranchSize(), 1.5f);
  EXPECT_FLOAT_EQ(oak->BranchRadius(), 0.1f);
  EXPECT_FLOAT_EQ(oak->BranchNoise(), 0.5f);
  EXPECT_FLOAT_EQ(oak->LeafSize(), 0.2f);
  EXPECT_FLOAT_EQ(oak->LeafThreshold(), 0.01f);
  EXPECT_EQ(oak->BranchFacets(), 5);
  EXPECT_EQ(oak->Seed(), 11);
  EXPECT_TRUE(oak->CentralLeader());
  EXPECT_FLOAT_EQ(oak->CentralLeaderBias(), 0.25f);
  // Grown with that shape: a full tree of depth 4.
  TAffineVector3f min, max;
  oak->MeshExtents(min, max);
  EXPECT_EQ(oak->Leaves().LeafCount(), 16);
  EXPECT_EQ(oak->Branches().BranchVertices().Count(), 15 * 2 * 6);
  // Scripted with their messages shown, clipped, colliding, casting no shadow.
  for (const char* call : {"errors Print(1);", "errors Print(2);", "errors Print(3);"})
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), call), 1) << call;
  EXPECT_EQ(oak->Game().OnLoopSource, "Print(2);");
  EXPECT_TRUE(oak->Game().EnableClipping);
  EXPECT_TRUE(bool(oak->OnProgress()));
  EXPECT_FALSE(bool(Named("Sapling")->OnProgress()));
  auto* body = dynamic_cast<TGLDCEDynamic*>(Collider(oak));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->SlideOrBounce(), csbSlide);
  EXPECT_FLOAT_EQ(body->Size()->X(), 3);
  EXPECT_FALSE(Occludes(oak));

  // A pointer tree shows its master in its own place, with a copy of the master's collider.
  auto* copse = Named<TGameTreePointer>("Copse");
  ASSERT_NE(copse, nullptr);
  EXPECT_EQ(copse->MasterObject(), oak);
  EXPECT_EQ(copse->ProxyOptions(), pooObjects);
  EXPECT_TRUE(copse->Visible());
  EXPECT_FLOAT_EQ(copse->Position()->X(), 9);
  EXPECT_EQ(copse->Game().OnInteractSource, "Print(3);");
  EXPECT_FALSE(bool(copse->OnProgress()));
  auto* copied = dynamic_cast<TGLDCEDynamic*>(Collider(copse));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, body);
  EXPECT_FALSE(Occludes(copse));
  // Later changes of the master's behaviours do not reach the copy.
  body->SetFriction(99);
  EXPECT_NE(copied->Friction(), 99);
  EXPECT_EQ(Named<TGLProxyObject>("Crate")->MasterObject(), Named("Box"));
  ExpectTablesClosed();
}

TEST_F(MapRows, AMissingTreeTableEndsTheTreesAndTheirPointersButNotTheLoad) {
  const TRow index = {{"ScriptOnCreate", "Print(1);"}};
  WriteMap("NoTrees.zrm",
           {MapRow("Oak", "Tree", {{"CodObjeto", "3"}}), MapRow("Copse", "PointerTree", {{"Reference", "Box"}}),
            MapRow("Box", "Cube")},
           &index);
  Load("NoTrees.zrm");
  EXPECT_NE(Boxes().find("Data/Tree.zrd\" not found!"), std::string::npos) << Boxes();
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Box"});
  EXPECT_EQ(calls_.back(), "run Print(1); 1");  // the on-create script still runs, last
  ExpectTablesClosed();
}

// A reader whose memory runs out (a model claiming more than the machine holds) ends in an error
// naming the table, the row and the column, not in a bare std::bad_alloc.
TEST_F(MapRows, MemoryThatRunsOutReadingABlobIsNamedByTableRowAndColumn) {
  const std::function<void()> failures[] = {[] { throw std::bad_alloc(); },
                                            [] { throw std::length_error("vector::reserve"); }};
  for (const auto& fail : failures) {
    ReadTable(data_.CDSObjeto, "Data\\Objeto.zrd", CodeFilter("Cod", 2), [&](TClientDataSet& detail) {
      try {
        ReadDetailBlob(detail, "Modelo", [&](TStream&) { fail(); });
        ADD_FAILURE() << "no error";
      } catch (const EOutOfMemory& error) {
        EXPECT_EQ(error.Message(), (root_ / "Data" / "Objeto.zrd").string() + ": table CDSObjeto, row 2, column Modelo: Out of memory");
      }
    });
  }
}

TEST_F(MapRows, BadDetailRowsEndTheLoadNamingTheTableAndAMissingMasterTableEndsOnlyTheMaster) {
  const TRow index = {{"ScriptOnCreate", "Print(1);"}};
  // A model of no known format: the reader's error names the table, the row and the column.
  WriteDetail("Objeto.zrd", "CDSObjeto", {{{"Cod", "1"}, {"Modelo", "junk"}, {"FileName", "rock.xyz"}}});
  WriteMap("Bad.zrm", {MapRow("Rock", "FreeForm", {{"CodObjeto", "1"}}), MapRow("After", "Cube")}, &index);
  try {
    Load("Bad.zrm");
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message().find("Data/Objeto.zrd: table CDSObjeto, row 1, column Modelo: "), std::string::npos) << error.Message();
    EXPECT_NE(error.Message().find("(xyz)"), std::string::npos) << error.Message();
  }
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Rock"});
  ExpectTablesClosed();
  // A height picture that does not decode.
  WriteDetail("HeightMap.zrd", "CDSHeightMaps", {{{"Cod", "1"}, {"Imagem", "BMnot a bitmap"}}});
  WriteMap("BadLand.zrm", {MapRow("Land", "HeightMap", {{"CodObjeto", "1"}})}, &index);
  EXPECT_THROW(Load("BadLand.zrm"), Exception);
  ExpectTablesClosed();

  // Missing detail tables: the row's box ends the load. A free form's row object exists by then;
  // a water plane's is not made.
  for (const char* file : {"Objeto.zrd", "WaterPlane.zrd", "AnimObjects.zrd", "HeightMap.zrd"})
    std::filesystem::remove(root_ / "Data" / file);
  scene_->FreeChildren();
  WriteMap("NoTable.zrm",
           {MapRow("Before", "Cube"), MapRow("Rock", "FreeForm"), MapRow("After", "Cube")}, &index);
  Load("NoTable.zrm");
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Before", "Rock"}));
  EXPECT_NE(Boxes().find("Data/Objeto.zrd\" not found!"), std::string::npos) << Boxes();
  scene_->FreeChildren();
  WriteMap("NoWater.zrm", {MapRow("Sea", "WaterPlane"), MapRow("After", "Cube")}, &index);
  Load("NoWater.zrm");
  EXPECT_EQ(SceneNames(), std::vector<std::string>{});
  ExpectTablesClosed();

  // A master's missing table ends the master alone: its pointer and the rows after it are built,
  // up to the master's own row, whose box ends the load.
  scene_->FreeChildren();
  WriteMap("NoMaster.zrm",
           {MapRow("P", "PointerFreeForm", {{"Reference", "Rock"}}), MapRow("After", "Cube"),
            MapRow("Rock", "FreeForm")},
           &index);
  Load("NoMaster.zrm");
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"P", "After", "Rock"}));
  EXPECT_EQ(Named<TGLProxyObject>("P")->MasterObject(), nullptr);
  ExpectTablesClosed();
}

}  // namespace
}  // namespace kv::test
