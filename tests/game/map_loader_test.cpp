// Map loading: the kinds of the dispatch table, rotation orders, colliders and Tag, names, map
// scripts, lights and shadows, and the unloader.
#include <gtest/gtest.h>

#include <functional>

#include "collision/dce_colliders.h"
#include "collision/navigator.h"
#include "game/object_watch.h"
#include "scriptbind/engine_object_link.h"
#include "game/game_classes.h"
#include "game/game_gui_classes.h"
#include "gui/gui_layout.h"
#include "game/map_name_index.h"
#include "map_fixture.h"

namespace kv::test {
namespace {

// A new dummy cube of that name below `parent`.
TGLBaseSceneObject* AddNamed(TGLBaseSceneObject* parent, const char* name) {
  auto* node = TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(parent);
  // The node is already in the tree when it gets its name, so one call makes two changes: an
  // unnamed node arrives, then it is renamed.
  node->SetName(name);
  return node;
}

// GoogleTest builds a new object of this class for each test, so each starts with its own scene,
// game folder and empty `calls_`.
class MapLoading : public MapFixture, public testing::Test {
protected:
  // Lists direct children only, in tree order, so one comparison checks which objects exist, their
  // order and that nothing else is there.
  std::vector<std::string> SceneNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < scene_->ChildCount(); ++i) names.push_back(scene_->ChildAt(i)->Name());
    return names;
  }
  // Compares by address, not by name, so an object of the same name that is registered does not
  // count.
  bool Occludes(TGLBaseSceneObject* object) const {
    for (int i = 0; i < shadowVolume_->Occluders().Count(); ++i)
      if (shadowVolume_->Occluders().CasterAt(i)->Caster() == object) return true;
    return false;
  }
};

TEST_F(MapLoading, EachPrimitiveAndAreaKindBuildsItsClassOtherTextsNothing) {
  struct TKind {
    const char* Tipo;
    const char* Class;
    bool Occluder;
  };
  // The order matters: the checks below compare entry i with Scene's child i. `Occluder` also
  // tells the kinds apart, since the three area kinds are the ones without it.
  const TKind kinds[] = {
      {"Cube", "TGameCube", true}, {"Sphere", "TGameSphere", true}, {"Cylinder", "TGameCylinder", true},
      {"Cone", "TGameCone", true}, {"Disk", "TGameDisk", true}, {"Anel", "TGameAnel", true},
      {"Toro", "TGameToro", true}, {"Trapezio", "TGameTrapezio", true}, {"Seta", "TGameSeta", true},
      {"Dodecaedro", "TGameDodecaedro", true}, {"Icosaedro", "TGameIcosaedro", true},
      {"Plane", "TGamePlane", true}, {"Event Cube Area", "TGameCubeArea", false},
      {"Event Sphere Area", "TGameSphereArea", false}, {"Event Cylinder Area", "TGameCylinderArea", false}};
  TRows rows;
  for (const TKind& kind : kinds) {
    // Skipping five characters drops "TGame": "TGameCubeArea" gives the row name "CubeArea", which
    // the sphere checks at the end look up.
    std::string name = kind.Class + 5;  // "Cube", "CubeArea", ...
    rows.push_back(MapRow(name, kind.Tipo, {{"Visible", "False"}, {"CollisionShape", "Box"}, {"CodMaterial", "7"}}));
  }
  // The kind's text is matched by exact case, so this row adds no child to the count below.
  rows.push_back(MapRow("LowerCase", "cube"));
  rows.push_back(MapRow("Sky", "SkyBox"));  // its own loader puts it below the shadow volume
  WriteMap("Kinds.zrm", rows, &kShadowedIndexRow);
  // Written without rows: the load must get past the SkyBox row and still show no message box, as
  // the last check asks.
  WriteTable(root_ / "Data" / "Skybox.zrd", "CDSSkybox", {});
  Load("Kinds.zrm");

  // Seventeen rows give fifteen children, because LowerCase builds nothing and Sky goes elsewhere.
  // The test stops here on another count, as the loop would index past the children.
  ASSERT_EQ(scene_->ChildCount(), 15);
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(kinds[i].Tipo);
    TGLBaseSceneObject* object = scene_->ChildAt(i);
    EXPECT_STREQ(object->ClassName(), kinds[i].Class);
    // Sharing Scene's owner puts row names and the window's own component names in one set, which
    // is why a row can clash with Player or Legs.
    EXPECT_EQ(object->Owner(), scene_->Owner());
    EXPECT_TRUE(object->Visible());  // Visible is read for tree rows only
    EXPECT_EQ(Occludes(object), kinds[i].Occluder);
    TGameObjectBlock* block = GameBlockOf(object);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->CodMaterial, 7);
    const bool area = !kinds[i].Occluder;
    auto* custom = static_cast<TGLCustomSceneObject*>(object);
    // An event area stays Visible but is see-through: transparency blending with a diffuse alpha
    // of 0. Other kinds are opaque with alpha 1.
    EXPECT_EQ(custom->Material()->BlendingMode(), area ? bmTransparency : bmOpaque);
    EXPECT_EQ(custom->Material()->FrontProperties()->Diffuse()->Color().w, area ? 0.0f : 1.0f);
  }
  // The drawn sphere is built finer than the sphere area: 32 stacks against 16.
  EXPECT_EQ(static_cast<TGLSphere*>(scene_->FindChildNamed("Sphere"))->Stacks(), 32);
  EXPECT_EQ(static_cast<TGLSphere*>(scene_->FindChildNamed("Sphere"))->Slices(), 32);
  EXPECT_EQ(static_cast<TGLSphere*>(scene_->FindChildNamed("SphereArea"))->Stacks(), 16);
  EXPECT_TRUE(shadowVolume_->Active());
  EXPECT_EQ(Boxes(), "");
}

TEST_F(MapLoading, RotationOrdersWriteTheAnglesInTheirOrderAndOtherTriplesNone) {
  struct TCase {
    int Roll, Turn, Pitch;
    const char* Order;
  };
  // The numbers rank the angles and the highest is written first: {2, 3, 1} has turn 3, roll 2,
  // pitch 1 and gives "TRP". {1, 2, 3} departs from this and gives "TPR", the same as {1, 3, 2}. A
  // triple that is no permutation of 1, 2, 3 gives an empty order.
  const TCase cases[] = {{1, 2, 3, "TPR"}, {2, 3, 1, "TRP"}, {3, 1, 2, "RPT"}, {1, 3, 2, "TPR"},
                         {2, 1, 3, "PRT"}, {3, 2, 1, "RTP"}, {0, 0, 0, ""},    {1, 1, 1, ""}};
  TRows rows;
  for (const TCase& c : cases)
    rows.push_back(MapRow("R" + std::to_string(rows.size()), "Cube",
                       {{"PitchAngle", "30"}, {"TurnAngle", "90"}, {"RollAngle", "45"},
                        {"RotationOrderRoll", std::to_string(c.Roll)}, {"RotationOrderTurn", std::to_string(c.Turn)},
                        {"RotationOrderPitch", std::to_string(c.Pitch)}}));
  WriteMap("Angles.zrm", rows, &kShadowedIndexRow);
  Load("Angles.zrm");
  ASSERT_EQ(scene_->ChildCount(), 8);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Checks the order text by itself first, so a wrong matrix below can be told from a wrong
    // order.
    EXPECT_EQ(RotationOrder(cases[i].Roll, cases[i].Turn, cases[i].Pitch), cases[i].Order);
    // The reference object gets the same three angles through its setters, in the order under
    // test. For an empty order no setter runs, so the loaded cube must match an untouched object
    // even though its row holds angles.
    TGLSceneObject expected;
    for (char angle : std::string(cases[i].Order)) {
      if (angle == 'T') expected.SetTurnAngle(90);
      if (angle == 'P') expected.SetPitchAngle(30);
      if (angle == 'R') expected.SetRollAngle(45);
    }
    const TMatrix& got = scene_->ChildAt(int(i))->Matrix();
    const TMatrix& want = expected.Matrix();
    // The whole matrix can be compared because MapRow leaves the cube at the origin with unit
    // scale, like the reference.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], want[r][c], 1e-5) << r << "," << c;
  }
}

TEST_F(MapLoading, CollidersFollowCollisionTypeSlideOrBounceAndTheKindsShapeAndTag) {
  struct TCase {
    const char* Tipo;
    const char* CollisionType;
    const char* SlideOrBounce;
    bool Static;
    TDCEShape Shape;  // of a static collider
    bool Slide;       // of a dynamic one
    long long Tag;
  };
  // Texts count in exact case only: "static" makes a dynamic collider, and "slide" bounces as an
  // empty text does. `Shape` is read for static rows and `Slide` for dynamic ones; the other cell
  // of a row is a filler. Tag 1 marks a dynamic cube or sphere, while a dynamic cylinder,
  // arrow-kind "Seta" or area keeps 0.
  const TCase cases[] = {
      {"Cube", "Static", "", true, csBox, false, 0},
      {"Cube", "static", "", false, csBox, false, 1},
      {"Sphere", "Dynamic", "Slide", false, csEllipsoid, true, 1},
      {"Sphere", "Static", "", true, csEllipsoid, false, 0},
      {"Cylinder", "Dynamic", "slide", false, csEllipsoid, false, 0},
      {"Seta", "Dynamic", "Slide", false, csBox, true, 0},
      {"Dodecaedro", "Static", "", true, csBox, false, 0},
      {"Disk", "Static", "", true, csEllipsoid, false, 0},
      {"Event Cube Area", "Static", "", true, csBox, false, 0},
      {"Event Sphere Area", "Dynamic", "", false, csEllipsoid, false, 0},
  };
  TRows rows;
  for (const TCase& c : cases)
    rows.push_back(MapRow("C" + std::to_string(rows.size()), c.Tipo,
                       {{"Solid", "True"}, {"CollisionType", c.CollisionType}, {"SlideOrBounce", c.SlideOrBounce},
                        {"BounceFactor", "0.5"}, {"Friction", "2"}, {"CollisionScaleX", "1"},
                        {"CollisionScaleY", "2"}, {"CollisionScaleZ", "3"}}));
  // CollisionType alone must not make a collider; the row leaves out Solid.
  rows.push_back(MapRow("NotSolid", "Cube", {{"CollisionType", "Static"}, {"ScriptOnLoop", "Print('x');"}}));
  WriteMap("Colliders.zrm", rows, &kShadowedIndexRow);
  Load("Colliders.zrm");
  ASSERT_EQ(scene_->ChildCount(), int(std::size(cases)) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(std::string(c.Tipo) + " " + c.CollisionType);
    TGLBaseSceneObject* object = scene_->ChildAt(int(i));
    // Exactly one is required before index 0 is read, so a second collider on the object would
    // fail here.
    ASSERT_EQ(object->Behaviours().Count(), 1);
    auto* collider = dynamic_cast<TGLDCECollider*>(object->Behaviours().BehaviourAt(0));
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->Manager(), manager_);
    EXPECT_FLOAT_EQ(collider->BounceFactor(), 0.5f);
    EXPECT_FLOAT_EQ(collider->Friction(), 2);
    // CollisionScaleZ 3 on an object of unit scale arrives as a size of 3.
    EXPECT_FLOAT_EQ(collider->Size()->Z(), 3);
    EXPECT_EQ(object->Tag(), c.Tag);
    // The collider's real class picks the branch, and `c.Static` is then checked in it, so a
    // collider of the wrong class fails and cannot slip through the other branch.
    if (auto* body = dynamic_cast<TGLDCEStatic*>(collider)) {
      EXPECT_TRUE(c.Static);
      EXPECT_EQ(body->Shape(), c.Shape);
    } else {
      auto* dynamicBody = dynamic_cast<TGLDCEDynamic*>(collider);
      ASSERT_NE(dynamicBody, nullptr);
      EXPECT_FALSE(c.Static);
      EXPECT_EQ(dynamicBody->SlideOrBounce(), c.Slide ? csbSlide : csbBounce);
      EXPECT_TRUE(dynamicBody->Solid());
    }
  }
  // Not solid: no collider, but its scripts are compiled and stored.
  TGLBaseSceneObject* plain = scene_->FindChildNamed("NotSolid");
  // Passes both for an object without a behaviour list and for one whose list is empty.
  EXPECT_FALSE(plain->HasBehaviours() && plain->Behaviours().Count() > 0);
  EXPECT_EQ(GameBlockOf(plain)->OnLoopSource, "Print('x');");
  // The program is real: the fixture compiles the text with its own script engine.
  EXPECT_NE(GameBlockOf(plain)->OnLoopProgram, nullptr);
}

TEST_F(MapLoading, ANameTakenInAnyCaseIsSkippedAndAnInvalidOrReservedNameEndsTheLoadBuildingNothing) {
  // The second row differs in case and kind, so the class check below tells which of the two was
  // built.
  WriteMap("Names.zrm", {MapRow("Box", "Cube"), MapRow("BOX", "Sphere")}, &kShadowedIndexRow);
  Load("Names.zrm");
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Box"});
  EXPECT_STREQ(scene_->ChildAt(0)->ClassName(), "TGameCube");

  struct TCase {
    const char* Name;
    const char* Error;
  };
  // Player and Legs belong to the window itself. The message repeats the row's spelling, "legs",
  // not the holder's. A leading digit and an empty name fail as invalid, with another message.
  const TCase cases[] = {{"Player", "A component named Player already exists"},
                         {"legs", "A component named legs already exists"},
                         {"1abc", "\"1abc\" is not a valid component name."},
                         {"", "\"\" is not a valid component name."}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteMap("Bad.zrm", {MapRow("Before", "Cube"), MapRow(c.Name, "Cube"), MapRow("After", "Cube")}, &kShadowedIndexRow);
    // Caught by hand because the message is compared too, which EXPECT_THROW does not do.
    try {
      Load("Bad.zrm");
      ADD_FAILURE() << "no error";
    } catch (const EComponentError& error) {
      EXPECT_EQ(std::string(error.what()), c.Error);
    }
    // Rows before the bad one stay built and rows after it are not reached. Box is still there
    // from the first map, since loading a map does not unload another.
    EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Box", "Before"}));
    // The exception must not leave the map table open, or the next pass would start with a table
    // in use.
    EXPECT_FALSE(data_.CDSMapa.Active());
    // Frees the name for the next pass. If it stayed, the row would be skipped as taken and the
    // names would still match, so the check would no longer show that Before was built.
    scene_->FindChildNamed("Before")->Free();
  }
  // The player still has its one child: the failed "legs" row neither replaced nor removed it.
  EXPECT_EQ(player_->ChildCount(), 1);
}

TEST_F(MapLoading, MapScriptsComeFromTheIndexAndOnCreateRunsLastWithEveryObjectBuilt) {
  const TRow index = {{"ScriptOnCreate", "Print(1);"}, {"ScriptMainLoop", "Print(2);"}, {"ShadowEnabled", "True"}};
  WriteMap("Scripts.zrm",
           {MapRow("A", "Cube", {{"ScriptOnClick", "Click;"}, {"ScriptOnLoop", "Loop;"}}), MapRow("B", "Sphere")}, &index);
  Load("Scripts.zrm");
  // Object scripts are compiled and their errors shown at once; the map's are compiled only.
  const std::vector<std::string> expected = {"compile Print(1);", "compile Print(2);", "compile Click;",
                                             "errors Click;",     "compile Loop;",     "errors Loop;",
                                             "run Print(1); 2"};
  // The list also fixes the order: the map's scripts are compiled before those of the objects, and
  // the 2 in the last entry says that both objects stood under Scene when the create script ran.
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(settings_.MapScripts.MainLoop.Text, "Print(2);");
  EXPECT_EQ(settings_.MapScripts.OnClick.Text, "");
  EXPECT_TRUE(shadowVolume_->Active());
  // The object with an every-frame script has its handler; the other not (no project clipping).
  EXPECT_TRUE(bool(scene_->FindChildNamed("A")->OnProgress()));
  EXPECT_FALSE(bool(scene_->FindChildNamed("B")->OnProgress()));

  // A map without an index row: no scripts, shadows off, objects still built.
  calls_.clear();
  // With a null row the index file stays on disk and still lists Scripts.zrm. That is a different
  // case from a missing index file, which stops the load with a box.
  WriteMap("Unindexed.zrm", {MapRow("C", "Cube")}, nullptr);
  Load("Unindexed.zrm");
  EXPECT_EQ(calls_, std::vector<std::string>{});
  // The previous map's text must be cleared, or its create script would belong to this map as
  // well.
  EXPECT_EQ(settings_.MapScripts.OnCreate.Text, "");
  EXPECT_FALSE(shadowVolume_->Active());
  EXPECT_NE(scene_->FindChildNamed("C"), nullptr);
}

TEST_F(MapLoading, MissingFilesShowTheirBoxAndEndTheLoadWithEveryTableClosed) {
  // No map index: nothing of the map.
  WriteTable(root_ / "Mapas" / "M.zrm", "CDSMapa", {MapRow("A", "Cube")});
  Load("M.zrm");
  EXPECT_EQ(scene_->ChildCount(), 0);
  EXPECT_NE(Boxes().find("Data/MapIndex.zri\" not found!"), std::string::npos) << Boxes();

  // No light table: the load ends at the light row; no on-create script.
  const TRow index = {{"ScriptOnCreate", "Print(1);"}};
  // The light row stands between two cubes, so the result shows where the load stops: A is built,
  // B is not.
  WriteMap("L.zrm", {MapRow("A", "Cube"), MapRow("Lamp", "Light"), MapRow("B", "Cube")}, &index);
  Load("L.zrm");
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"A"});
  EXPECT_NE(Boxes().find("Data/Light.zrd\" not found!"), std::string::npos) << Boxes();
  // The create script was compiled before the rows were read, but an ended load does not run it.
  EXPECT_EQ(calls_, std::vector<std::string>{"compile Print(1);"});
  // The early end must also close the tables and lift their filters; a filter left on would hide
  // rows from whatever reads the table next.
  for (TClientDataSet* table : data_.Tables()) {
    SCOPED_TRACE(table->Name());
    EXPECT_FALSE(table->Active());
    EXPECT_FALSE(table->Filtered());
  }
}

TEST_F(MapLoading, LightRowsCarryTheirLightCountAndRegisterWithTheShadowVolume) {
  // "1" and "TRUE" both count as true. "spot" is not a style text the loader takes, so the lamp
  // keeps lsOmni, while "Parallel" gives lsParallel.
  WriteLights({{{"Cod", "1"}, {"Shining", "1"}, {"LightStyle", "spot"}, {"DiffuseRed", "0.5"}, {"DiffuseAlpha", "1"}},
               {{"Cod", "2"}, {"Shining", "TRUE"}, {"LightStyle", "Parallel"}},
               {{"Cod", "3"}, {"Shining", "yes"}}});
  WriteMap("Lights.zrm",
           {MapRow("Lamp", "Light", {{"CodObjeto", "1"}, {"PositionX", "10"}, {"CodMaterial", "5"}}),
            MapRow("Sun", "Light", {{"CodObjeto", "2"}})},
           &kShadowedIndexRow);
  Load("Lights.zrm");
  EXPECT_EQ(settings_.MapLightCount, 2);
  auto* lamp = dynamic_cast<TGameLight*>(scene_->FindChildNamed("Lamp"));
  ASSERT_NE(lamp, nullptr);
  // The first light row supplies the shader light; Sun, the second, does not replace it.
  EXPECT_EQ(settings_.MapShaderLight, lamp->LightSource);
  EXPECT_FALSE(lamp->Visible());
  // A light row's CodMaterial is not written: the row says 5 and the block still holds -1.
  EXPECT_EQ(lamp->Game().CodMaterial, -1);
  EXPECT_EQ(lamp->LightSource->Parent(), lamp);
  const TVector4f at = lamp->LightSource->AbsolutePosition();
  // The light source is a child set off from its object: PositionX 10 puts it at x 14, four units
  // further along x.
  EXPECT_NEAR(at.x, 14, 1e-5);
  EXPECT_NEAR(at.y, 0, 1e-5);
  EXPECT_TRUE(lamp->LightSource->Shining());
  EXPECT_EQ(lamp->LightSource->LightStyle(), lsOmni);
  EXPECT_FLOAT_EQ(lamp->Material()->FrontProperties()->Diffuse()->Color().x, 0.5f);
  EXPECT_EQ(shadowVolume_->Lights().Count(), 2);
  EXPECT_FALSE(Occludes(lamp));
  auto* sun = dynamic_cast<TGameLight*>(scene_->FindChildNamed("Sun"));
  EXPECT_EQ(sun->LightSource->LightStyle(), lsParallel);
  EXPECT_TRUE(sun->LightSource->Shining());

  // "yes" is no Boolean: the conversion error ends the load.
  WriteMap("Bad.zrm", {MapRow("Odd", "Light", {{"CodObjeto", "3"}}), MapRow("Later", "Cube")}, &kShadowedIndexRow);
  EXPECT_THROW(Load("Bad.zrm"), EConvertError);
  EXPECT_EQ(scene_->FindChildNamed("Later"), nullptr);
  // The count belongs to the latest load: it no longer holds the 2 of the first map, and the
  // failed light is not counted.
  EXPECT_EQ(settings_.MapLightCount, 0);
  // The light table was open when the conversion failed and must be closed all the same.
  EXPECT_FALSE(data_.CDSLight.Active());

  // The shadow registrations by name.
  TMapLoader loader = Loader();
  loader.AddShadowLight("lamp");
  // The name is found in any case, and what gets registered is the child light source, not the
  // object. Index 2 is a new entry, although the same source was registered during the load:
  // repeats are not merged.
  EXPECT_EQ(shadowVolume_->Lights().CasterAt(2)->Caster(), lamp->LightSource);
  // The two calls treat an unknown name differently: the light version throws, the occluder
  // version does nothing.
  EXPECT_THROW(loader.AddShadowLight("Nothing"), EInvalidCast);
  const int occluders = shadowVolume_->Occluders().Count();
  loader.AddShadowOccluder("Nothing");
  EXPECT_EQ(shadowVolume_->Occluders().Count(), occluders);
  // Loading kept light objects out of the occluders, but this call does not look at the kind and
  // registers Sun.
  loader.AddShadowOccluder("Sun");
  EXPECT_EQ(shadowVolume_->Occluders().Count(), occluders + 1);
}

TEST_F(MapLoading, UnloadRunsOnDestroyThenFreesTheRowsObjectsButNeverTheWindowsOwn) {
  const TRow index = {{"ScriptOnDestroy", "Bye;"}};
  WriteMap("U.zrm", {MapRow("A", "Cube"), MapRow("B", "Sphere")}, &index);
  Load("U.zrm");
  // No row names this object, so the unload has to leave it in Scene.
  TGLBaseSceneObject* kept = TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(scene_);
  kept->SetName("ScriptMade");
  // The old map file now also names the player's objects and Scene itself.
  WriteMap("U.zrm", {MapRow("A", "Cube"), MapRow("b", "Sphere"), MapRow("Legs", "Cube"), MapRow("Player", "Cube"),
                     MapRow("Scene", "Cube"), MapRow("Missing", "Cube")},
           &index);
  // Drops what the load recorded, so that the next check sees the unload's calls alone.
  calls_.clear();
  Loader().UnloadMap("Mapas\\U.zrm");
  // The destroy script is compiled by the unload and runs before anything is freed: A, B and
  // ScriptMade make the 3. The row "b" then frees B, so names match in any case here too.
  EXPECT_EQ(calls_, (std::vector<std::string>{"compile Bye;", "run Bye; 3"}));
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"ScriptMade"});
  // Rows named the player, its legs and Scene, yet none was freed: the player keeps its child and
  // the shadow volume its two.
  EXPECT_EQ(player_->ChildCount(), 1);
  EXPECT_EQ(shadowVolume_->ChildCount(), 2);
}

TEST(SceneNameIndex, GivesFindChildNamedsAnswerAlsoForNamesHeldTwice) {
  TComponent owner;
  TGLSceneGraph graph;
  TGLBaseSceneObject* root = graph.Objects();
  // The tree holds two twins, one below B and one directly below the root. The index has to pick
  // the same one as FindChildNamed, so the test compares the two answers and fixes neither.
  TGLBaseSceneObject* a = AddNamed(root, "A");
  AddNamed(a, "Deep");
  TGLBaseSceneObject* b = AddNamed(root, "B");
  AddNamed(b, "twin");
  AddNamed(root, "Twin");
  TSceneNameIndex index(root);
  for (const char* name : {"a", "DEEP", "b", "TWIN", "none"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(index.Find(name), root->FindChildNamed(name));
  }
  // The subtree is dropped from the index while its nodes still hang in the tree, so "deep" must
  // be gone because of this call and not because of a free.
  index.RemoveSubtree(a);
  EXPECT_EQ(index.Find("deep"), nullptr);
  EXPECT_EQ(index.Find("b"), b);
}

// The index kept from one load or unload to the next answers as FindChildNamed whether the
// changes came through it, went past it while it was taken (a named node its taker did not add),
// or came from others after it was kept (a script's new, renamed or freed object).
TEST(KeptSceneNameIndex, AnswersAsFindChildNamedWhateverChangedAndHowever) {
  TGLSceneGraph graph;
  TGLBaseSceneObject* root = graph.Objects();
  TGLBaseSceneObject* a = AddNamed(root, "A");
  // One holder serves all cases, so whatever it remembers from one case is carried into the next.
  TKeptSceneNameIndex kept;
  // Each change runs between Take and Keep; `after` runs once the index is kept.
  struct TChange {
    const char* What;
    std::function<void(TSceneNameIndex&)> Taken;
    std::function<void()> After;
  };
  TGLBaseSceneObject* b = nullptr;
  // The cases build on one another in one tree: B, made by the first, is the parent in "a new
  // object after" and is renamed in the next. The lambdas capture `b` by reference, as it is still
  // null when the table is built. Changing the order would break them.
  const TChange changes[] = {
      {"through the index", [&](TSceneNameIndex& index) { index.Add(b = AddNamed(root, "B")); }, [] {}},
      {"past the index", [&](TSceneNameIndex&) { AddNamed(a, "Deep"); }, [] {}},
      {"a subtree freed through it",
       [&](TSceneNameIndex& index) {
         // The index must be told first: after the delete there is no subtree left to walk for its
         // names.
         index.RemoveSubtree(a);
         delete a;
       },
       [] {}},
      {"a new object after", [](TSceneNameIndex&) {}, [&] { AddNamed(b, "A"); }},
      {"a rename after", [](TSceneNameIndex&) {}, [&] { b->SetName("Renamed"); }},
      {"a free after", [](TSceneNameIndex&) {}, [&] { root->FreeChildren(); }},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.What);
    // Covers changes made while the index is out; `After` then changes the tree when the index is
    // back with its keeper.
    change.Taken(kept.Take(root));
    kept.Keep();
    change.After();
    // This second Take has to notice what `After` did. An index handed out unchanged would still
    // hold a new object's absence, an old name or a freed node.
    TSceneNameIndex& index = kept.Take(root);
    for (const char* name : {"a", "B", "deep", "renamed", "none"}) EXPECT_EQ(index.Find(name), root->FindChildNamed(name)) << name;
    // Returns the index with no change made, so the next case starts from a kept one.
    kept.Keep();
  }
}

// Names an unload frees are taken again by the next map, and a row's name that a script gave to
// an object of its own after the load is freed with the map.
TEST_F(MapLoading, AnUnloadFreesNamesForTheNextMapAndFindsObjectsMadeAfterTheLoad) {
  const TRow solid = {{"Solid", "True"}, {"CollisionType", "Static"}};
  WriteMap("First.zrm", {MapRow("A", "Cube", solid), MapRow("B", "Sphere", {{"Solid", "True"}}), MapRow("Made", "Cube")},
           &kShadowedIndexRow);
  WriteMap("Second.zrm", {MapRow("a", "Sphere"), MapRow("B", "Cube")}, &kShadowedIndexRow);
  // Counts are compared with this starting value, so the test does not depend on colliders the
  // window may already have.
  const int colliders = manager_->StaticCount() + manager_->DynamicCount();
  Load("First.zrm");
  // A gets a static collider and B, solid without a CollisionType, a dynamic one; Made gets none.
  EXPECT_EQ(manager_->StaticCount() + manager_->DynamicCount(), colliders + 2);
  scene_->FindChildNamed("Made")->Free();
  // The name now belongs to a script's object below A, while the file's row Made still names it. A
  // freed object must not be found for that row.
  TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(scene_->FindChildNamed("A"))->SetName("Made");
  TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(scene_)->SetName("Kept");
  Loader().UnloadMap("Mapas\\First.zrm");
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Kept"});
  EXPECT_EQ(manager_->StaticCount() + manager_->DynamicCount(), colliders);
  Load("Second.zrm");
  // Had the old names still counted as taken, both rows of the second map would have been skipped.
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Kept", "a", "B"}));
  // The look-up gives the new sphere, not the freed cube that had the same name in another case.
  EXPECT_STREQ(scene_->FindChildNamed("A")->ClassName(), "TGameSphere");
}

// A name the map file repeats frees one more of its holders per row, each row's object gone before
// the next row looks (objects of another owner may share a map object's name).
TEST_F(MapLoading, ARepeatedRowNameFreesOneHolderPerRow) {
  WriteMap("Twice.zrm", {MapRow("Twin", "Cube")}, &kShadowedIndexRow);
  Load("Twice.zrm");
  // A name is unique within one owner, so a second "twin" in the same scene needs an owner of its
  // own.
  TComponent otherOwner;
  auto* other = new TGLDummyCube(&otherOwner);
  other->SetName("twin");
  scene_->AddChild(other);
  AddNamed(scene_, "Kept");
  // Three rows for two holders: the first two free one each, and the third finds none and must do
  // no harm.
  WriteMap("Twice.zrm", {MapRow("Twin", "Cube"), MapRow("TWIN", "Cube"), MapRow("Twin", "Cube")}, &kShadowedIndexRow);
  Loader().UnloadMap("Mapas\\Twice.zrm");
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Kept"});
  // The owner's count shows that the object was destroyed and not merely taken out of the tree.
  EXPECT_EQ(otherOwner.ComponentCount(), 0);
}

// With three holders of a repeated name, the second row's look-up goes through the tree, where the
// first row's object still hangs until the unload frees them all: it takes the next holder, and
// none is listed (and freed) twice.
TEST_F(MapLoading, ARepeatedRowNameNeverFreesAnObjectTwice) {
  WriteMap("Thrice.zrm", {MapRow("Twin", "Cube")}, &kShadowedIndexRow);
  Load("Thrice.zrm");
  TComponent firstOwner, secondOwner;
  // With the map's own cube this makes three holders, in the tree order map, first owner, second
  // owner.
  for (TComponent* owner : {&firstOwner, &secondOwner}) {
    auto* other = new TGLDummyCube(owner);
    other->SetName("twin");
    scene_->AddChild(other);
  }
  WriteMap("Thrice.zrm", {MapRow("Twin", "Cube"), MapRow("Twin", "Cube")}, &kShadowedIndexRow);
  Loader().UnloadMap("Mapas\\Thrice.zrm");
  // Two rows free two of the three holders: the map's cube and the first owner's object go, the
  // second owner's stays. Listing the cube twice would have left both.
  EXPECT_EQ(firstOwner.ComponentCount(), 0);
  EXPECT_EQ(secondOwner.ComponentCount(), 1);
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"twin"});
}

// An unload lets every object go at once: objects nested in others (a script's object under a row's
// object, named by an earlier row), held by the collision manager, the shadow volume, a navigator,
// a watch and a script leave each holder as a free of each alone would, and the next map builds.
TEST_F(MapLoading, AnUnloadOfNestedAndHeldObjectsLeavesEveryHolderConsistent) {
  const TRow solid = {{"Solid", "True"}, {"CollisionType", "Static"}};
  // Made stands before A in the file, so the unload meets the nested object first and its parent
  // afterwards. Freeing both must not free the child twice.
  WriteMap("Held.zrm", {MapRow("Made", "Cube"), MapRow("A", "Cube", solid), MapRow("B", "Sphere", {{"Solid", "True"}}),
                        MapRow("C", "Cylinder")},
           &kShadowedIndexRow);
  WriteMap("Next.zrm", {MapRow("A", "Sphere"), MapRow("Made", "Cube")}, &kShadowedIndexRow);
  // These three starting counts are taken before the load, and the unload has to bring each back
  // to its value.
  const int colliders = manager_->StaticCount() + manager_->DynamicCount();
  const int occluders = shadowVolume_->Occluders().Count();
  const int owned = shadowVolume_->ComponentCount();
  Load("Held.zrm");
  scene_->FindChildNamed("Made")->Free();
  TGLBaseSceneObject* a = scene_->FindChildNamed("A");
  // Takes over the freed row object's name but sits one level deeper, below A. It then gets a
  // collider and a shadow entry like a row's object, so both holders have to let go of a nested
  // object.
  auto* made = TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(a);
  made->SetName("Made");
  FindOrAddDCEStatic(made->Behaviours())->SetManager(manager_);
  shadowVolume_->Occluders().RegisterCaster(made);
  TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(scene_)->SetName("Kept");
  // One watch is on a direct child of Scene and one on the nested object, to cover both ways of
  // being freed.
  TObjectWatch watchB(scene_->FindChildNamed("B")), watchMade(made);
  TGLNavigator navigator(nullptr);
  navigator.SetMovingObject(scene_->FindChildNamed("C"));
  const TExternalRef scriptHandle(TEngineObjectLink::For(a));
  // The script link must be live before the unload; otherwise the null check after it would prove
  // nothing.
  ASSERT_NE(scriptHandle.Peek(), nullptr);

  Loader().UnloadMap("Mapas\\Held.zrm");
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"Kept"});
  EXPECT_EQ(manager_->StaticCount() + manager_->DynamicCount(), colliders);
  EXPECT_EQ(shadowVolume_->Occluders().Count(), occluders);
  EXPECT_EQ(watchB.Get(), nullptr);
  EXPECT_EQ(watchMade.Get(), nullptr);
  EXPECT_EQ(navigator.MovingObject(), nullptr);
  EXPECT_EQ(scriptHandle.Peek(), nullptr);
  EXPECT_EQ(shadowVolume_->ComponentCount(), owned);
  // The names must be gone from the owner too, or the next map could not give A and Made to its
  // own objects.
  for (const char* name : {"A", "B", "C", "Made"}) EXPECT_EQ(shadowVolume_->FindComponent(name), nullptr) << name;
  Load("Next.zrm");
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Kept", "A", "Made"}));
  // The next map's rows are not solid, so the count stays at the starting value.
  EXPECT_EQ(manager_->StaticCount() + manager_->DynamicCount(), colliders);
}

TEST_F(MapLoading, GuiRowsBuildSkinnedControlsAfterTheOtherRowsAndButtonsRunTheirInteractionScript) {
  TGLGuiLayout layout(&form_);
  world_.GuiLayout = &layout;
  world_.GuiFontColor = 0x0000FF;  // red as a Windows colour
  // For these controls the scale columns hold width and height, 120 by 30. `extra` is assigned
  // last and can replace a column.
  auto gui = [](const std::string& name, const std::string& tipo, TRow extra = {}) {
    TRow row = MapRow(name, tipo, {{"ScaleX", "120"}, {"ScaleY", "30"}, {"PositionX", "10"}, {"PositionY", "20"},
                                {"Caption", name + " text"}});
    for (auto& [column, value] : extra) row[column] = value;
    return row;
  };
  WriteMap("Gui.zrm",
           {gui("Window", "GUIForm"), gui("Back", "GUIPanel"), gui("Tick", "GUICheckBox"), gui("Entry", "GUIEdit"),
            gui("Note", "GUILabel"), gui("Go", "GUIButton", {{"ScriptOnInteract", "Print(7);"}}),
            gui("Idle", "GUIButton"), gui("Lower", "guibutton"), MapRow("Box", "Cube")},
           &kShadowedIndexRow);
  Load("Gui.zrm");

  // Box is the last row but the first child, since control rows are built after the others. Lower
  // is missing because "guibutton" is not the exact kind text.
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Box", "Window", "Back", "Tick", "Entry", "Note", "Go", "Idle"}));
  struct TExpected {
    const char* Name;
    const char* Class;
    const char* Element;
  };
  // The empty element of Note says that a label gets no skin element.
  for (const TExpected& e : {TExpected{"Window", "TGameGUIForm", "form"}, {"Back", "TGameGUIPanel", "panel"},
                             {"Tick", "TGameGUICheckBox", "checkbox_unchecked"}, {"Entry", "TGameGUIEdit", "edit"},
                             {"Note", "TGameGUILabel", ""}, {"Go", "TGameGUIButton", "button_up"}}) {
    SCOPED_TRACE(e.Name);
    auto* control = dynamic_cast<TGLBaseControl*>(scene_->FindChildNamed(e.Name));
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->ClassName(), e.Class);
    EXPECT_EQ(control->GuiLayout(), &layout);
    EXPECT_EQ(control->GuiLayoutName(), e.Element);
    EXPECT_EQ(control->Width(), 120);
    EXPECT_EQ(control->Height(), 30);
    EXPECT_EQ(control->Position()->X(), 10);
    EXPECT_FALSE(Occludes(control));
    if (auto* text = dynamic_cast<TGLBaseTextControl*>(control)) {
      EXPECT_EQ(text->Caption(), std::string(e.Name) + " text");
      // 0x0000FF has red in its lowest byte, so the colour becomes red 1, green 0, blue 0, with
      // alpha 1.
      EXPECT_EQ(text->DefaultColor(), (TVector4f{1, 0, 0, 1}));
    }
  }
  EXPECT_EQ(static_cast<TGLCheckBox*>(scene_->FindChildNamed("Tick"))->GuiLayoutNameChecked(), "checkbox_checked");
  auto* go = static_cast<TGLButton*>(scene_->FindChildNamed("Go"));
  EXPECT_EQ(go->GuiLayoutNamePressed(), "button_down");

  // The click script is compiled without showing its messages, and runs on each click.
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "compile Print(7);"), 1);
  // Differs from the scripts of map objects, for which each compile was followed by an "errors"
  // entry.
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "errors Print(7);"), 0);
  calls_.clear();
  // Pressing from code counts as a click. Idle is pressed too and has no script, so it must add
  // nothing to `calls_`.
  go->SetPressed(true);
  static_cast<TGLButton*>(scene_->FindChildNamed("Idle"))->SetPressed(true);
  // One entry, from Go; the 8 is the number of children below Scene, Box and seven controls.
  EXPECT_EQ(calls_, std::vector<std::string>{"run Print(7); 8"});
}

TEST_F(MapLoading, CameraRowsTakeTheirTableAndArePitchedOnceMoreByTwiceTheirPitch) {
  WriteTable(root_ / "Data" / "Camera.zrd", "CDSCamera",
             {{{"Cod", "1"}, {"CameraStyle", "Orthogonal"}, {"SceneScale", "0"}, {"NearPlane", "2.5"}},
              {{"Cod", "2"}, {"CameraStyle", "perspective"}, {"SceneScale", "3"}, {"NearPlane", "-1"}}});
  const TRow angles = {{"CodObjeto", "1"}, {"PitchAngle", "20"}, {"TurnAngle", "30"}, {"PositionX", "5"},
                       {"ScriptOnLoop", "Print(3);"}};
  TRow valid = angles, invalid = angles;
  // `angles` has no order columns, so insert adds all three. `invalid` stays without them, which
  // makes its triple no valid order.
  valid.insert({{"RotationOrderRoll", "1"}, {"RotationOrderTurn", "2"}, {"RotationOrderPitch", "3"}});
  invalid["CodObjeto"] = "2";
  WriteMap("Cameras.zrm", {MapRow("Cam", "Camera", valid), MapRow("Still", "Camera", invalid)}, &kShadowedIndexRow);
  Load("Cameras.zrm");

  auto* cam = dynamic_cast<TGLCamera*>(scene_->FindChildNamed("Cam"));
  ASSERT_NE(cam, nullptr);
  EXPECT_STREQ(cam->ClassName(), "TGameCamera");
  // The order 1, 2, 3 writes turn, then pitch, so the reference does the same and is then pitched
  // by minus twice the row's 20, which is -40.
  TGLCamera expected;
  expected.SetTurnAngle(30);
  expected.SetPitchAngle(20);
  expected.Pitch(-40);
  // Direction and up together fix the orientation, so the roll is checked as well.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(cam->Direction()->AsVector()[i], expected.Direction()->AsVector()[i], 1e-5f) << i;
    EXPECT_NEAR(cam->Up()->AsVector()[i], expected.Up()->AsVector()[i], 1e-5f) << i;
  }
  EXPECT_EQ(cam->Position()->X(), 5);
  EXPECT_EQ(cam->CameraStyle(), csOrthogonal);
  EXPECT_EQ(cam->SceneScale(), 1);  // 0 is stored as 1
  EXPECT_EQ(cam->NearPlaneBias(), 2.5f);
  EXPECT_EQ(GameBlockOf(cam)->CodObjeto, 0);  // the codes are not written
  EXPECT_EQ(GameBlockOf(cam)->OnLoopSource, "Print(3);");
  EXPECT_TRUE(cam->OnProgress());
  EXPECT_FALSE(Occludes(cam));
  // The camera has a loop script but no collider, and not even an empty behaviour list is created
  // for it.
  EXPECT_FALSE(cam->HasBehaviours());

  // An invalid triple writes no angle: the extra pitch of 0 changes nothing; a style text of
  // another case leaves the default style.
  auto* still = static_cast<TGLCamera*>(scene_->FindChildNamed("Still"));
  // Compared with a fresh camera, so the test does not have to write down the default direction
  // and style.
  const TGLCamera defaults;
  EXPECT_EQ(still->Direction()->AsVector(), defaults.Direction()->AsVector());
  EXPECT_EQ(still->CameraStyle(), defaults.CameraStyle());
  EXPECT_EQ(still->SceneScale(), 3);
  EXPECT_EQ(still->NearPlaneBias(), 1);  // 0 or less is stored as 1

  // A missing camera table ends the load at the row, with the missing-file box.
  std::filesystem::remove(root_ / "Data" / "Camera.zrd");
  // The row has the new name Third because Cam is still in the scene, and a row whose name is
  // taken would be skipped.
  WriteMap("NoTable.zrm", {MapRow("Before", "Cube"), MapRow("Third", "Camera", valid), MapRow("After", "Cube")}, &kShadowedIndexRow);
  Load("NoTable.zrm");
  EXPECT_NE(scene_->FindChildNamed("Before"), nullptr);
  EXPECT_EQ(scene_->FindChildNamed("Third"), nullptr);
  EXPECT_EQ(scene_->FindChildNamed("After"), nullptr);
  EXPECT_NE(Boxes().find("Camera.zrd"), std::string::npos) << Boxes();
}

// The kept look-up answers as FindChildNamed after every kind of tree change, whether it walks
// (the first look-up after a change) or uses its index (the look-ups that follow).
TEST(SceneNameLookup, AnswersAsFindChildNamedThroughTreeChanges) {
  TGLSceneGraph graph;
  TGLBaseSceneObject* root = graph.Objects();
  TGLBaseSceneObject* a = AddNamed(root, "A");
  TGLBaseSceneObject* deep = AddNamed(a, "Deep");
  TGLBaseSceneObject* b = AddNamed(root, "B");
  TGLBaseSceneObject* unnamed = TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(b);
  TSceneNameLookup lookup;
  // The changes add up in one tree. "Twin" first names only Deep; then a second holder appears
  // below B, and moving B under A and to its front can change which one is met first. Freeing A
  // takes Deep and B along and leaves First, and the last two steps empty the tree and start it
  // anew.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"none", [] {}},
      {"rename", [&] { deep->SetName("Twin"); }},
      {"second holder of a name", [&] { AddNamed(b, "twin"); }},
      {"move", [&] { b->MoveUnder(a); }},
      {"reorder", [&] { b->SetIndex(0); }},
      {"insert first", [&] { AddNamed(root, "First")->SetIndex(0); }},
      {"free a subtree", [&] { delete a; }},
      {"free children", [&] { root->FreeChildren(); }},
      {"add after", [&] { AddNamed(root, "A"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    // Repeated so that each name is asked for again without a change in between, when the answers
    // come from the index.
    for (int time = 0; time < 3; ++time)
      for (const char* name : {"a", "DEEP", "b", "TWIN", "first", "none", ""})
        EXPECT_EQ(lookup.Find(root, name), root->FindChildNamed(name)) << name << " look-up " << time;
  }
  (void)unnamed;
}

}  // namespace
}  // namespace kv::test
