// The passes after the map loader: child lists that re-parent objects, and the map environment
// taken from the map index into the viewers' buffers, the collision manager and the player.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/scene/scene_buffer.h"
#include "game/map_passes.h"
#include "map_fixture.h"
#include "platform/exceptions.h"

namespace kv::test {
namespace {

// Gives a map an index row without settings. Passing nullptr to WriteMap instead leaves the map
// with no index row at all.
const TRow kNoIndexScripts = {};

class MapPasses : public MapFixture, public testing::Test {
protected:
  TGLBaseSceneObject* Object(const std::string& name) { return scene_->FindChildNamed(name); }
  // The name must belong to a loaded object, since the result of the lookup is used without a null
  // check.
  std::string ParentOf(const std::string& name) { return Object(name)->Parent()->Name(); }
  // The passes work on the shared tables in data_, so a table left open or filtered would affect
  // whoever uses it next. This is also checked after passes that fail.
  void ExpectEveryTableClosed() {
    for (TClientDataSet* table : data_.Tables()) {
      SCOPED_TRACE(table->Name());
      EXPECT_FALSE(table->Active());
      EXPECT_FALSE(table->Filtered());
    }
  }
};

// A '#' closes a name, and text after the last one is dropped. In "#A##" the first '#' closes an
// empty name, the second closes "A" and the third closes another empty name, which gives three
// entries.
TEST(ChildLists, NamesEndAtHashes) {
  const struct {
    const char* List;
    std::vector<std::string> Names;
  } cases[] = {
      {"Door#Handle#", {"Door", "Handle"}},
      {"Door#Handle", {"Door"}},  // no final '#'
      {"#A##", {"", "A", ""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseChildList(c.List), c.Names) << c.List;
}

TEST_F(MapPasses, ChildListsMoveListedObjectsUnderTheRowsObjectKeepingTheirLocalPlace) {
  // "Nowhere" matches no object and is passed over without a box. Ghost's kind is unknown, so no
  // object exists to take Tail.
  WriteMap("C.zrm",
           {MapRow("Ceiling", "Cube", {{"PositionY", "10"}, {"ChildList", "Lamp#bulb#Nowhere#Tail"}}),
            MapRow("Lamp", "Cube", {{"PositionX", "2"}}), MapRow("Bulb", "Sphere", {{"PositionZ", "-3"}}),
            MapRow("Tail", "Cube"), MapRow("Ghost", "Missing kind", {{"ChildList", "Tail#"}})},
           &kNoIndexScripts);
  Load("C.zrm");
  // Has to follow Load, because the lists are resolved by looking up objects that are already in
  // the scene.
  ApplyChildLists(data_, scene_, "Mapas\\C.zrm");
  EXPECT_EQ(ParentOf("Lamp"), "Ceiling");
  EXPECT_EQ(ParentOf("Bulb"), "Ceiling");  // names are found in any letter case
  EXPECT_EQ(ParentOf("Tail"), scene_->Name());  // after the last '#': no entry; Ghost has no object
  EXPECT_EQ(Object("Lamp")->Position()->AsVector(), (TVector4f{2, 0, 0, 1}));
  // The local (2, 0, 0) is kept and Ceiling's height of 10 is added, so the lamp moves in the
  // world when it changes parent.
  EXPECT_EQ(Object("Lamp")->AbsolutePosition(), (TVector4f{2, 10, 0, 1}));
  EXPECT_EQ(Object("Bulb")->AbsolutePosition(), (TVector4f{0, 10, -3, 1}));
  EXPECT_EQ(Boxes(), "");
  ExpectEveryTableClosed();
}

TEST_F(MapPasses, ChildListsThatWouldTieTheTreeIntoALoopLeaveThoseObjectsWhereTheyAre) {
  // Rows are worked through in order. A takes B and refuses itself; then B takes C and refuses A,
  // which by now is its own parent.
  WriteMap("L.zrm",
           {MapRow("A", "Cube", {{"ChildList", "B#A#"}}), MapRow("B", "Cube", {{"ChildList", "C#A#"}}),
            MapRow("C", "Cube")},
           &kNoIndexScripts);
  Load("L.zrm");
  testing::internal::CaptureStderr();
  ApplyChildLists(data_, scene_, "Mapas\\L.zrm");
  // The whole text is compared, so a further message, a missing one or another order fails. A
  // refused entry doesn't stop the rest of the pass.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Mapas\\L.zrm: the ChildList of \"A\" names \"A\", which is \"A\" or holds it: \"A\" stays where it is\n"
            "Mapas\\L.zrm: the ChildList of \"B\" names \"A\", which is \"B\" or holds it: \"A\" stays where it is\n");
  // B goes under A, C under B; A, which holds B, stays under Scene.
  EXPECT_EQ(ParentOf("A"), scene_->Name());
  EXPECT_EQ(ParentOf("B"), "A");
  EXPECT_EQ(ParentOf("C"), "B");
}

// Rows that each list the next chain their objects only as deep as a tree may go: the first object
// that would lie deeper stays under Scene (its own list still takes the next), and the game says so.
TEST_F(MapPasses, ChildListsChainObjectsOnlyAsDeepAsATreeMayGo) {
  int sceneDepth = 0;
  for (TGLBaseSceneObject* node = scene_; node->Parent(); node = node->Parent()) ++sceneDepth;
  // Leaves exactly one row after the refused one. With Scene at depth 1 and a limit of 1000 there
  // are 1001 rows, N0 to N1000. Ni would lie at depth i + 2, so N998 reaches 1000 and N999 is
  // refused at 1001. N1000 then goes under N999, which starts a new chain under Scene.
  const int rows = TGLBaseSceneObject::kMaxTreeDepth + 2 - sceneDepth;
  std::vector<TRow> map;
  for (int i = 0; i < rows; ++i)
    map.push_back(MapRow("N" + std::to_string(i), "Cube", {{"ChildList", "N" + std::to_string(i + 1) + "#"}}));
  WriteMap("D.zrm", map, &kNoIndexScripts);
  Load("D.zrm");
  testing::internal::CaptureStderr();
  ApplyChildLists(data_, scene_, "Mapas\\D.zrm");
  const int refused = TGLBaseSceneObject::kMaxTreeDepth - sceneDepth;  // N0 lies one below Scene
  const std::string parent = "N" + std::to_string(refused - 1), child = "N" + std::to_string(refused);
  // The limit is spelled out as 1000 in this text, so a change to kMaxTreeDepth needs a change
  // here too. The last row lists a name that has no object, and that adds no message.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Mapas\\D.zrm: the ChildList of \"" + parent + "\" names \"" + child + "\", whose objects would then "
            "lie more than 1000 levels deep: \"" + child + "\" stays where it is\n");
  EXPECT_EQ(ParentOf(parent), "N" + std::to_string(refused - 2));
  EXPECT_EQ(ParentOf(child), scene_->Name());
  EXPECT_EQ(ParentOf("N" + std::to_string(rows - 1)), child);
}

// The path goes in with a backslash and appears in the box with a forward slash.
TEST_F(MapPasses, AMissingMapFileShowsItsBoxAndMovesNothing) {
  ApplyChildLists(data_, scene_, "Mapas\\Gone.zrm");
  EXPECT_NE(Boxes().find("Mapas/Gone.zrm\" not found!"), std::string::npos) << Boxes();
  ExpectEveryTableClosed();
}

class MapEnvironment : public MapPasses {
protected:
  // The targets are pointers to this fixture's own buffers, manager and actors. Each test gets a
  // new fixture, so settings don't carry over from one test to the next.
  MapEnvironment() {
    targets_.Buffers = {&windowed_, &fullScreen_};
    targets_.Colliders = manager_;
    targets_.PlayerCharacter = {legs_, player_};
  }
  // The map itself is not loaded in these tests; the settings come from the index row that belongs
  // to the file name.
  void Apply(const std::string& map) { ApplyMapEnvironment(data_, "Mapas\\" + map, targets_); }

  TGLSceneBuffer windowed_, fullScreen_;
  TMapEnvironmentTargets targets_;
};

// Tests that need a variation copy this row and change or erase single columns, so the other
// settings stay valid.
const TRow kFoggyIndex = {
    {"FogDistance", "EyePlane"}, {"FogEnd", "80"},         {"FogStart", "20"},
    {"FogMode", "Exp2"},        {"ColorAlpha", "0.5"},     {"ColorRed", "0.25"},
    {"ColorGreen", "0.5"},      {"ColorBlue", "0.75"},     {"FogEnabled", "True"},
    {"Lighting", "False"},      {"BackgroundColor", "clRed"}, {"AmbientColorAlpha", "1"},
    {"AmbientColorRed", "0.1"}, {"AmbientColorGreen", "0.2"}, {"AmbientColorBlue", "0.3"},
    {"Gravidade", "-9.5"},      {"AutoLoadMainActor", "False"}};

TEST_F(MapEnvironment, TheMapIndexRowSetsBothBuffersTheGravityAndThePlayersVisibility) {
  // Other.zrm has an index row without settings, so a pass that took the wrong row would fail the
  // checks below.
  WriteMap("Other.zrm", {}, &kNoIndexScripts);
  WriteMap("Fog.zrm", {}, &kFoggyIndex);
  Apply("Fog.zrm");
  for (TGLSceneBuffer* buffer : {&windowed_, &fullScreen_}) {
    TGLFogEnvironment& fog = buffer->FogEnvironment();
    EXPECT_EQ(fog.FogDistance(), fdEyePlane);
    EXPECT_EQ(fog.FogEnd(), 80);
    EXPECT_EQ(fog.FogStart(), 20);
    EXPECT_EQ(fog.FogMode(), fmExp2);
    // The colour vector runs red, green, blue, alpha, so ColorAlpha's 0.5 comes last.
    EXPECT_EQ(fog.FogColor()->Color(), (TVector4f{0.25f, 0.5f, 0.75f, 0.5f}));
    EXPECT_TRUE(buffer->FogEnable());
    EXPECT_FALSE(buffer->Lighting());
    // Red sits in the lowest byte of this colour format, so clRed is 0x0000FF.
    EXPECT_EQ(buffer->BackgroundColor(), 0x0000FFu);
    EXPECT_EQ(buffer->AmbientColor()->Color(), (TVector4f{0.1f, 0.2f, 0.3f, 1}));
  }
  EXPECT_FLOAT_EQ(manager_->Gravity(), -9.5f);
  // AutoLoadMainActor is "False" in the row, which hides every actor listed in PlayerCharacter.
  EXPECT_FALSE(legs_->Visible());
  EXPECT_FALSE(player_->Visible());
  EXPECT_EQ(Boxes(), "");
  ExpectEveryTableClosed();
}

// The cases share one pair of buffers and build on each other: the second sets EyeRadial and Exp,
// and the last two expect to find them still there. Reordering the cases changes what they must
// expect.
TEST_F(MapEnvironment, UnknownFogTextsLeaveTheirSettingsAlone) {
  const struct {
    const char* Distance;
    const char* Mode;
    TFogDistance ExpectedDistance;
    TFogMode ExpectedMode;
  } cases[] = {
      {"Default", "Linear", fdDefault, fmLinear},
      {"EyeRadial", "Exp", fdEyeRadial, fmExp},
      {"eyeplane", "exp2", fdEyeRadial, fmExp},  // compared exactly: the previous settings stay
      {"", "", fdEyeRadial, fmExp},
  };
  for (const auto& c : cases) {
    TRow index = kFoggyIndex;
    index["FogDistance"] = c.Distance;
    index["FogMode"] = c.Mode;
    WriteMap("Fog.zrm", {}, &index);
    Apply("Fog.zrm");
    EXPECT_EQ(windowed_.FogEnvironment().FogDistance(), c.ExpectedDistance) << c.Distance;
    EXPECT_EQ(windowed_.FogEnvironment().FogMode(), c.ExpectedMode) << c.Mode;
  }
}

TEST_F(MapEnvironment, AMapWithoutAnIndexRowKeepsTheGravityThePlayerAndTheBuffers) {
  // The foggy row belongs to another map. If it were applied to Bare.zrm, gravity would become
  // -9.5 and the legs would be hidden.
  WriteMap("Other.zrm", {}, &kFoggyIndex);
  WriteMap("Bare.zrm", {}, nullptr);
  const float gravity = manager_->Gravity();
  Apply("Bare.zrm");
  EXPECT_FLOAT_EQ(manager_->Gravity(), gravity);
  EXPECT_TRUE(legs_->Visible());
  EXPECT_TRUE(windowed_.FogEnvironment().IsAtDefaultValues());
  EXPECT_FALSE(windowed_.FogEnable());
  EXPECT_EQ(Boxes(), "");
}

TEST_F(MapEnvironment, AnEmptyBackgroundKeepsTheBuffersBackground) {
  TRow index = kFoggyIndex;
  index.erase("BackgroundColor");
  WriteMap("Blank.zrm", {}, &index);
  Apply("Blank.zrm");
  // clBtnFace is what the buffer had before the pass. The fog check after it shows that the rest
  // of the row is still applied.
  EXPECT_EQ(windowed_.BackgroundColor(), clBtnFace);
  EXPECT_TRUE(windowed_.FogEnable());
}

// The row also asks for fog and a hidden player, yet neither takes effect. The colour therefore
// has to be converted before the first target is changed, and the tables must be closed even when
// the error leaves the pass.
TEST_F(MapEnvironment, ABackgroundThatIsNoColourNamesTheFileAndTheMapAndChangesNothing) {
  TRow index = kFoggyIndex;
  index["BackgroundColor"] = "sky blue";
  WriteMap("Bad.zrm", {}, &index);
  try {
    Apply("Bad.zrm");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("Data/MapIndex.zri: map \"Bad.zrm\": BackgroundColor: 'sky blue'"), std::string::npos) << text;
  }
  EXPECT_TRUE(windowed_.FogEnvironment().IsAtDefaultValues());
  EXPECT_TRUE(legs_->Visible());
  ExpectEveryTableClosed();
}

TEST_F(MapEnvironment, AMissingMapIndexShowsItsBox) {
  // No earlier WriteMap in this test has created an index, so the file itself is absent. That
  // shows a box, while an index that merely lacks the map's row stays silent.
  WriteMap("Fog.zrm", {}, nullptr);
  Apply("Fog.zrm");
  EXPECT_NE(Boxes().find("Data/MapIndex.zri\" not found!"), std::string::npos) << Boxes();
  EXPECT_TRUE(legs_->Visible());
}

}  // namespace
}  // namespace kv::test
