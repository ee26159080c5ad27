// The game's rules played by a session without a window: the start, fixed ticks, a contact that
// runs an object's collision script, and the map switch that script asks for.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/scene/base_scene_object.h"
#include "game_fixture.h"
#include "mesh/base_mesh.h"
#include "platform/content_path.h"
#include "platform/scope_exit.h"
#include "session_fixture.h"
#include "support/load_model_bytes.h"
#include "world/dummy_cube.h"

namespace kv::test {
namespace {

using TRow = std::map<std::string, std::string>;

// A solid map cube named `name` at (x, y, z), `scale` wide each way, with a collision script.
TRow SolidCube(const std::string& name, float x, float y, float z, float scale, const std::string& onCollision) {
  const std::string s = std::to_string(scale);
  return {{"Nome", name},           {"Tipo", "Cube"},          {"CodMaterial", "-1"},
          {"PositionX", std::to_string(x)}, {"PositionY", std::to_string(y)}, {"PositionZ", std::to_string(z)},
          {"ScaleX", s},            {"ScaleY", "1"},           {"ScaleZ", s},
          {"Visible", "true"},      {"Solid", "true"},         {"CollisionType", "Static"},
          {"SlideOrBounce", "Slide"}, {"BounceFactor", "0"},   {"Friction", "1"},
          {"CollisionScaleX", "1"}, {"CollisionScaleY", "1"},  {"CollisionScaleZ", "1"},
          {"ScriptOnCoillision", onCollision}};
}

bool HasChild(TGLBaseSceneObject* parent, const std::string& name) { return parent->FindChildNamed(name) != nullptr; }

TEST(GameSession, PlaysTicksReportsAContactAndSwitchesMapsWithoutAWindow) {
  // The player starts at (1, 2, 3) above a floor that sends it to the second map once touched.
  const std::filesystem::path folder = FreshFolder("game");
  WriteMinimalGame(folder);
  // A player of one triangle, with a collider half a unit each way.
  WriteTable(folder / "Data" / "MainChar.zrd", "CDSMainChar",
             {{{"Nome", "Player"}, {"Modelo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"FileName", "hero.obj"},
               {"ScaleX", "1"}, {"ScaleY", "1"}, {"ScaleZ", "1"},
               {"ColisionScaleX", "0.5"}, {"ColisionScaleY", "0.5"}, {"ColisionScaleZ", "0.5"}}});
  WriteTable(folder / "Mapas" / "Start.zrm", "CDSMapa",
             {SolidCube("Floor", 1, 0, 3, 6, "PrintLn('floor: OnCollision');\nLoadMap('Two.zrm', 0, 5, 0, 0);")});
  WriteTable(folder / "Mapas" / "Two.zrm", "CDSMapa", {SolidCube("Stone", 0, 0, 0, 2, "")});

  TSessionUnderTest game(folder);
  TGameSession& session = game.Session();
  ASSERT_TRUE(game.Start()) << game.Boxes();
  EXPECT_EQ(session.State().CurrentMapFile, "Mapas\\Start.zrm");
  TGLDummyCube* scene = session.Parts().Scene;
  EXPECT_TRUE(HasChild(scene, "Floor"));

  // Gravity brings the player down onto the floor within a second of ticks; the switch follows
  // the contact's tick.
  int ticks = 0;
  while (ticks < 50 && session.State().CurrentMapFile == "Mapas\\Start.zrm") {
    game.StepTicks(1);
    ++ticks;
  }
  EXPECT_LT(ticks, 50) << "no switch";
  EXPECT_EQ(game.PrintLog().rfind("floor: OnCollision\r\n", 0), 0u) << game.PrintLog();
  EXPECT_EQ(session.State().CollidedName1 + " " + session.State().CollidedName2, "Player Floor");
  EXPECT_EQ(session.State().CurrentMapFile, "Mapas\\Two.zrm");
  EXPECT_EQ(session.State().CurrentMapPath, folder.string() + "/Mapas/Two.zrm");
  EXPECT_TRUE(HasChild(scene, "Stone"));
  EXPECT_FALSE(HasChild(scene, "Floor"));
  const TVector4f at = session.Parts().Player->Position()->AsVector();
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 5);
  EXPECT_EQ(at.z, 0);
  // The game goes on on the second map, and nothing asked the view to close.
  game.StepTicks(5);
  EXPECT_TRUE(session.Parts().GLCadencer1->Enabled());
  EXPECT_EQ(game.View().Calls, std::vector<std::string>{"ApplyProject"});
  EXPECT_EQ(game.Boxes(), "");
}

TEST(GameSession, AGameFolderThatCannotBeEnteredEndsTheSessionBeforeItStandsAndChangesNothing) {
  const std::filesystem::path missing = FreshFolder("game") / "gone";
  const std::filesystem::path before = std::filesystem::current_path();
  TDataModule1 data;
  const TContentPathResolver* tablePathsBefore = data.CDSProjeto.ContentPaths();
  TRecordingView view;
  try {
    TGameSession session(data, view, missing.string() + "/", "Game", TWorkingFolder::EnterGameFolder);
    ADD_FAILURE() << "the session stands";
  } catch (const EGameFolderError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot enter the game folder \"" + missing.string() + "/\"");
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(data.CDSProjeto.ContentPaths(), tablePathsBefore) << "the session's resolver outlived it";
  EXPECT_TRUE(view.Calls.empty());
}

// A triangle whose material's picture, Models/skin.bmp, lies beside it.
constexpr const char* kSkinnedTriangle = "mtllib skin.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Skin\nf 1 2 3\n";

// Models/skin.mtl and a `size` x `size` Models/skin.bmp in `folder`.
void WriteSkin(const std::filesystem::path& folder, int size) {
  std::filesystem::create_directories(folder / "Models");
  WriteBytes(folder / "Models" / "skin.mtl", "newmtl Skin\nmap_Kd skin.bmp\n");
  TBitmap(size, size, TPixelFormat::pf24bit).SaveToFile((folder / "Models" / "skin.bmp").string());
}

int SkinWidth(const TGLMaterialLibrary& library) {
  return library.FindMaterial("Skin")->Material()->Texture()->Image()->ImageWidth();
}

TEST(GameSession, ItsModelsAndPicturesAreFoundInItsGameFolderAndALooseModelInTheProcesssFolder) {
  // The game's skin is 8 pixels wide; the process's folder, another game, has one 16 wide.
  const std::filesystem::path game = FreshFolder("game"), other = FreshFolder("other");
  WriteMinimalGame(game);
  WriteSkin(game, 8);
  WriteSkin(other, 16);
  WriteTable(game / "Data" / "Objeto.zrd", "CDSObjeto",
             {{{"Cod", "1"}, {"Modelo", kSkinnedTriangle}, {"FileName", "Models\\tri.obj"}, {"Material", "NULL"}}});
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {{{"Nome", "Tri"}, {"Tipo", "FreeForm"}, {"CodObjeto", "1"}, {"ScaleX", "1"}, {"ScaleY", "1"},
               {"ScaleZ", "1"}, {"Visible", "true"}}});
  SetGameFolder(other.string() + "/");
  const TScopeExit folderBack([] { SetGameFolder("."); });
  {
    TSessionUnderTest run(game);
    TGameSession& session = run.Session();
    ASSERT_TRUE(run.Start()) << run.Boxes();
    auto* tri = dynamic_cast<TGLBaseMesh*>(session.Parts().Scene->FindChildNamed("Tri"));
    ASSERT_TRUE(tri && tri->MaterialLibrary());
    EXPECT_EQ(SkinWidth(*tri->MaterialLibrary()), 8) << "a map model's texture";
    // A picture a game library reads when it is first drawn, through its texture folders.
    TGLMaterialLibrary& library = *session.Parts().MaterialLibrary;
    library.SetTexturePaths("Models");
    TGLTexture& lazy = *library.NewTextureMaterialFromFile("Lazy", "skin.bmp", false)->Material()->Texture();
    EXPECT_EQ(lazy.Image()->ProduceBitmap32(kGLTexture2D)->Width(), 8) << "a library picture read at upload";
  }
  // Without a game, a model finds its files in the process's folder.
  TGLMaterialLibrary library;
  TGLFreeForm loose;
  loose.SetMaterialLibrary(&library);
  LoadModelBytes(loose, kSkinnedTriangle, "Models\\tri.obj");
  EXPECT_EQ(SkinWidth(library), 16);
}

}  // namespace
}  // namespace kv::test
