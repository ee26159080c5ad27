// Linking a map's objects to library materials by their class, their codes and the detail tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/material/material_library.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/game_classes.h"
#include "game/game_object.h"
#include "game/material_assignment.h"
#include "game_folder_test.h"
#include "material_fixture.h"
#include "platform/content_path.h"
#include "platform/dialogs.h"
#include "world/cube.h"
#include "world/dummy_cube.h"
#include "world/plane.h"
#include "world/sphere.h"
#include "world/sprite.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::MaterialRow;
using test::TRow;

// A cube of the map with the game's fields, as the game's primitive classes have them.
class TMapCube : public TGLCube {
public:
  using TGLCube::TGLCube;
  // ApplyMapMaterials reaches this block only through the BlockOfMapCube function entered in
  // kClasses.
  TGameObjectBlock Block;
};

// Gives null for an object of another class, even a plain TGLCube. The pointer leads into the
// object and is valid only as long as the object lives.
const TGameObjectBlock* BlockOfMapCube(const TGLBaseSceneObject& object) {
  auto* cube = dynamic_cast<const TMapCube*>(&object);
  return cube ? &cube->Block : nullptr;
}

// Stand-ins of the game classes by engine class: cubes as primitives, spheres as meshes, planes
// as height maps, sprites as water planes.
const TMaterialLinkTable kClasses = {{TGLCube::StaticClass(), TMaterialLink::Primitive, &BlockOfMapCube},
                                     {TGLSphere::StaticClass(), TMaterialLink::FreeForm, nullptr},
                                     {TGLPlane::StaticClass(), TMaterialLink::HeightMap, nullptr},
                                     {TGLSprite::StaticClass(), TMaterialLink::WaterPlane, nullptr}};

// Holds the tables, the library and the scene that one call of ApplyMapMaterials works on. A test
// writes its table files, adds objects, writes the map rows and then calls Apply(), which matches
// rows to objects by name.
class MaterialAssignment : public test::TGameFolderTest {
protected:
  void SetUp() override {
    TGameFolderTest::SetUp();
    // Red and Stone are the only names that resolve; any other name can be set on an object but
    // finds no library material.
    library_.Materials()->NewMaterial()->SetName("Red");
    library_.Materials()->NewMaterial()->SetName("Stone");
  }
  template <class T>
  T* Add(const std::string& name, TGLBaseSceneObject* parent = nullptr) {
    // Without a parent the object goes directly below the scene root.
    T* object = TGLBaseSceneObject::CreateAsChild<T>(parent ? parent : &scene_);
    object->SetName(name);
    return object;
  }
  // Sets the code in the object's own block, which is separate from the CodMaterial written in its
  // map row. Tests can make the two differ to show which one counts.
  TMapCube* Cube(const std::string& name, int codMaterial, TGLBaseSceneObject* parent = nullptr) {
    TMapCube* cube = Add<TMapCube>(name, parent);
    cube->Block.CodMaterial = codMaterial;
    return cube;
  }
  // Map rows: name, CodObjeto, CodMaterial.
  void WriteMap(const std::vector<std::tuple<std::string, int, int>>& rows) {
    std::vector<TRow> table;
    for (const auto& [name, codObjeto, codMaterial] : rows)
      table.push_back({{"Nome", name}, {"CodObjeto", std::to_string(codObjeto)},
                       {"CodMaterial", std::to_string(codMaterial)}});
    test::WriteRows(root_ / "Mapas" / "Start.zrm", "CDSMapa", table);
  }
  void Apply() { ApplyMapMaterials(tables_, library_, kClasses, "Mapas\\Start.zrm", scene_); }
  TDataModule1 tables_;
  TGLMaterialLibrary library_;
  TGLDummyCube scene_;
};

TEST_F(MaterialAssignment, TheGameClassesLinkByTheirCodes) {
  test::WriteRows(root_ / "Data" / "Material.zrd", "CDSMaterial", {MaterialRow(2, "Red")});
  auto* box = Add<TGameCube>("Box");
  auto* sign = Add<TGameSprite>("Sign");
  auto* own = Add<TGameSphere>("Own");
  GameBlockOf(box)->CodMaterial = 2;
  GameBlockOf(sign)->CodMaterial = 2;
  // The map row for Own says 2 while the block says -1, and the sphere stays unlinked: for
  // primitives the block decides.
  GameBlockOf(own)->CodMaterial = -1;
  // A tree takes its tree row's names whatever its codes, and regrows with them.
  test::WriteRows(root_ / "Data" / "Tree.zrd", "CDSTrees",
                  {{{"Codigo", "3"}, {"MaterialLeafFront", "Leaf"}, {"MaterialLeafBack", "Back"},
                    {"MaterialBranch", "Bark"}}});
  auto* oak = Add<TGameTree>("Oak");
  GameBlockOf(oak)->CodMaterial = -1;
  // Oak's CodObjeto 3 selects the tree row with Codigo 3; its CodMaterial of -1 does not stop the
  // link.
  WriteMap({{"Box", 0, 2}, {"Sign", 0, 2}, {"Own", 0, 2}, {"Oak", 3, -1}});
  ApplyMapMaterials(tables_, library_, GameMaterialLinks(), "Mapas\\Start.zrm", scene_);
  EXPECT_EQ(box->Material()->LibMaterialName(), "Red");
  EXPECT_EQ(sign->Material()->LibMaterialName(), "Red");
  EXPECT_EQ(own->Material()->MaterialLibrary(), nullptr);
  EXPECT_EQ(oak->Material()->MaterialLibrary(), &library_);
  // Leaf, Back and Bark are not in the library, yet the tree must still receive the names.
  EXPECT_EQ(oak->LeafMaterialName(), "Leaf");
  EXPECT_EQ(oak->LeafBackMaterialName(), "Back");
  EXPECT_EQ(oak->BranchMaterialName(), "Bark");
  EXPECT_TRUE(oak->RebuildPending());
  EXPECT_EQ(Boxes(), "");
}

TEST_F(MaterialAssignment, ObjectsTakeTheMaterialTheirClassAndRowsName) {
  test::WriteRows(root_ / "Data" / "Material.zrd", "CDSMaterial", {MaterialRow(2, "Red"), MaterialRow(3, "Stone")});
  // The three rows cover the cases of a mesh's Material column: the word NULL, a real name, and
  // nothing at all.
  test::WriteRows(root_ / "Data" / "Objeto.zrd", "CDSObjeto",
                  {{{"Cod", "1"}, {"Material", "NULL"}}, {{"Cod", "2"}, {"Material", "Stone"}}, {{"Cod", "3"}}});
  // This row gives no material, to show that a height map is linked even so, unlike a mesh or a
  // water plane.
  test::WriteRows(root_ / "Data" / "HeightMap.zrd", "CDSHeightMaps", {{{"Cod", "4"}}});
  test::WriteRows(root_ / "Data" / "WaterPlane.zrd", "CDSWaterPlane",
                  {{{"Codigo", "5"}}, {{"Codigo", "6"}, {"Material", "Red"}}});
  TGLDummyCube* group = Add<TGLDummyCube>("Group");
  TMapCube* box = Cube("Box", 2, group);
  TMapCube* own = Cube("Own", -1);
  TMapCube* unknown = Cube("Unknown", 9);
  TGLSphere* statue = Add<TGLSphere>("Statue");
  TGLSphere* rock = Add<TGLSphere>("Rock");
  TGLSphere* bare = Add<TGLSphere>("Bare");
  TGLPlane* ground = Add<TGLPlane>("Ground");
  TGLSprite* pond = Add<TGLSprite>("Pond");
  TGLSprite* lake = Add<TGLSprite>("Lake");
  // The codes are chosen to mislead. Statue has CodMaterial 3, which is Stone, but stays unlinked
  // because its object row says NULL; Rock has -1 and still gets Stone from its object row. BOX
  // differs from Box in letter case. Nobody has no object and Group has a class outside kClasses,
  // and both must be passed over quietly.
  WriteMap({{"BOX", 0, 2}, {"Own", 0, 2}, {"Unknown", 0, 9}, {"Statue", 1, 3}, {"Rock", 2, -1},
            {"Bare", 3, -1}, {"Ground", 4, -1}, {"Pond", 5, -1}, {"Lake", 6, -1}, {"Nobody", 1, 2}, {"Group", 1, 2}});
  Apply();

  // Linking and finding are kept apart because they can differ: Unknown ends with the library set,
  // an empty name and no material, while Own has no library either.
  struct TExpect {
    TGLCustomSceneObject* Object;
    bool Linked;           // the library was set
    const char* Name;      // the library material name
    bool Found;            // the name resolved to a library material
  };
  const TExpect expected[] = {
      {box, true, "Red", true},          // found below a group, any letter case
      {own, false, "", false},           // CodMaterial -1 keeps its own material
      {unknown, true, "", false},        // no material row of that code: unlinked
      {statue, false, "", false},        // "NULL"
      {rock, true, "Stone", true},
      {bare, false, "", false},          // empty Material
      {ground, true, "", false},         // a height map links even to an empty name
      {pond, false, "", false},          // a water plane without Material
      {lake, true, "Red", true},
  };
  for (const TExpect& e : expected) {
    SCOPED_TRACE(e.Object->Name());
    TGLMaterial& material = *e.Object->Material();
    // The library is compared by address, so it must be this very library and not just one that is
    // set.
    EXPECT_EQ(material.MaterialLibrary(), e.Linked ? &library_ : nullptr);
    EXPECT_EQ(material.LibMaterialName(), e.Name);
    EXPECT_EQ(material.CurrentLibMaterial() != nullptr, e.Found);
  }
  EXPECT_EQ(Boxes(), "");
  // The map table must be closed again when the walk is over.
  EXPECT_FALSE(tables_.CDSMapa.Active());
}

TEST_F(MaterialAssignment, AMissingTableShowsOneBoxAndEndsTheWalk) {
  TMapCube* first = Cube("First", 2);
  TMapCube* second = Cube("Second", 2);
  // Two rows both need the missing material table, so a walk that went on after the first would
  // show a second box.
  WriteMap({{"First", 0, 2}, {"Second", 0, 2}});
  Apply();
  EXPECT_EQ(Boxes(), MissingBox("Data/Material.zrd"));
  EXPECT_EQ(first->Material()->MaterialLibrary(), nullptr);
  EXPECT_EQ(second->Material()->MaterialLibrary(), nullptr);

  // Clears the record of the first run, so that the next comparison sees only the new box.
  fs::remove(root_ / "boxes.log");
  // The material table is still missing as well, but the map is opened first, so its name is the
  // one expected.
  fs::remove(root_ / "Mapas" / "Start.zrm");
  Apply();
  EXPECT_EQ(Boxes(), MissingBox("Mapas/Start.zrm"));
}

TEST_F(MaterialAssignment, NamesResolveAsTheSceneFindsThem) {
  // FindChildNamed prefers any deeper match over a direct child.
  test::WriteRows(root_ / "Data" / "Material.zrd", "CDSMaterial", {MaterialRow(2, "Red")});
  TMapCube* direct = Cube("Twin", 2);
  TGLDummyCube* group = Add<TGLDummyCube>("Group");
  // Differs from the direct child only in letter case, so the single map row fits both cubes.
  TMapCube* deep = Cube("twin", 2, group);
  WriteMap({{"Twin", 0, 2}});
  Apply();
  // Confirms the scene's own choice first; the material checks below mean something only if the
  // lookup gives the deeper cube.
  ASSERT_EQ(scene_.FindChildNamed("Twin"), deep);
  EXPECT_EQ(deep->Material()->LibMaterialName(), "Red");
  // One row links one object, so the other cube of that name stays untouched although its block
  // also holds code 2.
  EXPECT_EQ(direct->Material()->MaterialLibrary(), nullptr);
}

}  // namespace
}  // namespace kv
