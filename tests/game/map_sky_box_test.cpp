// The map's sky box row: the sky box object, its place in the scene, and its six face materials
// from the sky box table.
#include <gtest/gtest.h>

#include "core/material/material_library.h"
#include "core/material/texture_image.h"
#include "game/game_classes.h"
#include "map_fixture.h"
#include "material_fixture.h"

namespace kv::test {
namespace {

// Loads maps with a SkyBox row and checks the object built from the matching row of the sky box
// table. The tests write the table and the map, call Load, and then look the object up under the
// shadow volume, not under the scene node where ordinary rows go. Pictures of different widths
// stand for the faces, so a face that got the wrong column is seen by its width. The later tests
// cover an unknown picture type, a missing table, a damaged picture and a missing map file.
const TRow kNoIndexScripts = {};

// The pixels all have one colour and the height is 1, so the width is what tells two pictures
// apart.
std::string Tga(int width) {
  return PictureFile("tga", width, 1, [](int, int) { return std::array<int, 3>{10, 20, 30}; });
}

// Cod 3 is the code kSkyMapRow asks for. Widths 1 to 5 mark the columns, and ImageUp stays empty
// to cover a face without a picture.
TRow SkyRow(const std::string& fileType) {
  return {{"Cod", "3"},          {"Nome", "Sky"},          {"FileType", fileType}, {"ImageFront", Tga(1)},
          {"ImageBack", Tga(2)}, {"ImageDown", Tga(3)},    {"ImageLeft", Tga(4)},  {"ImageRight", Tga(5)},
          {"ImageUp", ""}};
}

// Only one position and one scale component are given, so the others must come out as defaults:
// position (4, 0, 0) and scale (1, 2, 1). The three angles differ so that swapped ones are
// noticed.
const TRow kSkyMapRow = MapRow("Heavens", "SkyBox",
                               {{"CodObjeto", "3"}, {"PositionX", "4"}, {"ScaleY", "2"}, {"RollAngle", "10"},
                                {"PitchAngle", "20"}, {"TurnAngle", "30"}});

class MapSkyBox : public MapFixture, public testing::Test {
protected:
  void WriteSkyBoxes(const TRows& rows) { WriteTable(root_ / "Data" / "Skybox.zrd", "CDSSkybox", rows); }
  // Gives null when the object is absent or unloaded. Faces() uses the result unchecked, so a test
  // must assert Sky() before calling it.
  TGameSkyBox* Sky() { return dynamic_cast<TGameSkyBox*>(shadowVolume_->FindChildNamed("Heavens")); }
  // Name and picture width (0: no image) of every material of the sky box's library.
  std::vector<std::pair<std::string, int>> Faces() {
    std::vector<std::pair<std::string, int>> faces;
    TGLLibMaterials& materials = *Sky()->MaterialLibrary()->Materials();
    for (int i = 0; i < materials.Count(); ++i) {
      TGLTexture& texture = *materials.MaterialAt(i)->Material()->Texture();
      auto* image = dynamic_cast<TGLPersistentImage*>(texture.Image());
      // A disabled texture and an image of another class both count as 0, so width 0 means that no
      // loaded picture is in use.
      const int width = texture.Disabled() || !image ? 0 : image->Picture()->Width();
      faces.emplace_back(materials.MaterialAt(i)->Name(), width);
    }
    return faces;
  }
};

TEST_F(MapSkyBox, TheSkyBoxRowBuildsTheFirstChildOfTheShadowVolumeWithItsSixFaces) {
  // The row with Cod 1 comes first, so taking the first row instead of looking up Cod 3 would fail
  // the face checks.
  WriteSkyBoxes({{{"Cod", "1"}, {"FileType", ".bmp"}}, SkyRow(".TGA")});
  // Floor stands before the sky box in the file, so being child 0 of the shadow volume cannot come
  // from row order.
  WriteMap("S.zrm", {MapRow("Floor", "Cube"), kSkyMapRow}, &kNoIndexScripts);
  Load("S.zrm");
  EXPECT_EQ(Boxes(), "");
  TGameSkyBox* sky = Sky();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(shadowVolume_->ChildAt(0), sky);
  EXPECT_EQ(scene_->FindChildNamed("Heavens"), nullptr);
  EXPECT_NE(scene_->FindChildNamed("Floor"), nullptr);
  EXPECT_EQ(sky->Game().CodObjeto, 3);
  EXPECT_EQ(sky->Position()->AsVector(), (TVector4f{4, 0, 0, 1}));
  EXPECT_EQ(sky->Scale()->AsVector(), (TVector4f{1, 2, 1, 0}));
  EXPECT_FLOAT_EQ(sky->RollAngle(), 10);
  EXPECT_FLOAT_EQ(sky->PitchAngle(), 20);
  EXPECT_FLOAT_EQ(sky->TurnAngle(), 30);
  // The type compares in lower case; an empty blob gives a material without an image.
  EXPECT_EQ(Faces(), (std::vector<std::pair<std::string, int>>{
                         {"Back", 2}, {"Front", 1}, {"Down", 3}, {"Left", 4}, {"Right", 5}, {"Up", 0}}));
  // The game's own field and the engine's property must name the same library.
  EXPECT_EQ(sky->SkyMaterialLibrary, sky->MaterialLibrary());
  EXPECT_EQ(sky->MaterialLibrary()->Owner(), sky);  // it goes with the map
  EXPECT_EQ(sky->MatNameTop(), "Up");
  EXPECT_EQ(sky->MatNameBottom(), "Down");
  EXPECT_EQ(sky->MatNameLeft(), "Left");
  EXPECT_EQ(sky->MatNameRight(), "Right");
  EXPECT_EQ(sky->MatNameFront(), "Front");
  EXPECT_EQ(sky->MatNameBack(), "Back");

  // Unloading takes the path with its folder, while Load takes the bare file name. The pointer sky
  // must not be used after this call, so the next check looks the object up again.
  Loader().UnloadMap("Mapas\\S.zrm");  // freed through its row
  EXPECT_EQ(Sky(), nullptr);
}

TEST_F(MapSkyBox, AnUnknownFileTypeLeavesEveryFaceOut) {
  WriteSkyBoxes({SkyRow(".png")});
  WriteMap("S.zrm", {kSkyMapRow}, &kNoIndexScripts);
  Load("S.zrm");
  ASSERT_NE(Sky(), nullptr);
  // The library exists but is empty, while the face names are still set: naming the faces does not
  // depend on their pictures being read.
  EXPECT_TRUE(Faces().empty());
  EXPECT_EQ(Sky()->MatNameFront(), "Front");
}

TEST_F(MapSkyBox, AMissingSkyBoxTableShowsItsBoxAndTheMapStillLoads) {
  // Floor follows the sky box row here, so finding it shows that the load went on after the
  // missing table.
  WriteMap("S.zrm", {kSkyMapRow, MapRow("Floor", "Cube")}, &kNoIndexScripts);
  Load("S.zrm");
  EXPECT_NE(Boxes().find("Data/Skybox.zrd\" not found!"), std::string::npos) << Boxes();
  ASSERT_NE(Sky(), nullptr);
  EXPECT_EQ(Sky()->MaterialLibrary(), nullptr);
  EXPECT_NE(scene_->FindChildNamed("Floor"), nullptr);
}

TEST_F(MapSkyBox, ADamagedImageNamesTheTableTheRowAndTheColumn) {
  WriteSkyBoxes({SkyRow(".bmp")});  // Targa files read as bitmaps
  WriteMap("S.zrm", {kSkyMapRow}, &kNoIndexScripts);
  try {
    Load("S.zrm");
    // Reached only if Load returns normally; without it a load that accepts the bad picture would
    // pass.
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    const std::string text = error.what();
    // ImageBack is named although SkyRow lists ImageFront first, because the back face is the
    // first one made, as the order of Faces() shows. Rows are counted from 1.
    EXPECT_NE(text.find("Data/Skybox.zrd: table CDSSkybox, row 1, column ImageBack: "), std::string::npos) << text;
  }
  // An exception in the middle of a load must not leave a table open.
  for (TClientDataSet* table : data_.Tables()) EXPECT_FALSE(table->Active()) << table->Name();
}

TEST_F(MapSkyBox, AMissingMapFileShowsOneBox) {
  WriteMap("Other.zrm", {}, &kNoIndexScripts);
  TRow index;
  WriteMap("Gone.zrm", {}, &index);
  // WriteMap also creates the map file, so it has to be deleted again before the load.
  std::filesystem::remove(root_ / "Mapas" / "Gone.zrm");
  Load("Gone.zrm");
  const std::string boxes = Boxes();
  const size_t first = boxes.find("Mapas/Gone.zrm\" not found!");
  ASSERT_NE(first, std::string::npos) << boxes;
  // Searching from first + 1 finds a second copy of the message, which would mean the file was
  // reported twice.
  EXPECT_EQ(boxes.find("Mapas/Gone.zrm\" not found!", first + 1), std::string::npos) << boxes;
}

}  // namespace
}  // namespace kv::test
