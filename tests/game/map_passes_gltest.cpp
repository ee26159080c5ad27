// The passes after the map loader in a main window: what the child lists and the environment
// reach of the window's own parts (both viewers, the collision manager, the player character).
#include <gtest/gtest.h>

#include "window_fixture.h"
#include "world/shadow_volume.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

TEST(MapPassesInTheGame, TheStartMapsPassesReachBothViewersTheGravityAndThePlayerCharacter) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  auto row = [](const char* name, const char* childList) {
    return std::map<std::string, std::string>{{"Nome", name}, {"Tipo", "Cube"}, {"ScaleX", "1"}, {"ScaleY", "1"},
                                              {"ScaleZ", "1"}, {"ChildList", childList}};
  };
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa", {row("Ceiling", "Lamp#"), row("Lamp", "")});
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
             {{{"Nome", "Start.zrm"}, {"FogEnabled", "True"}, {"FogStart", "3"}, {"FogEnd", "30"},
               {"Lighting", "True"}, {"BackgroundColor", "clRed"}, {"Gravidade", "-12"},
               {"AutoLoadMainActor", "False"}}});
  WriteTable(game / "Data" / "MainChar.zrd", "CDSMainChar",
             {{{"Nome", "Player"}, {"Modelo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"FileName", "tri.obj"}}});
  TFormUnderTest under(game);
  TMainForm& form = under.Form();
  form.State().CurrentMapFile = "Mapas\\Start.zrm";
  form.Session().MapLoader().LoadMapScene(form.State().CurrentMapFile);
  form.Session().ApplyMapPasses();
  EXPECT_EQ(under.Boxes(), "");

  EXPECT_EQ(form.Parts().Scene->FindChildNamed("Lamp")->Parent()->Name(), "Ceiling");
  for (TGLSceneBuffer* buffer : {&form.Parts().GameViewer->Buffer(), &form.Parts().GLFullScreenViewer1->Buffer()}) {
    EXPECT_TRUE(buffer->FogEnable());
    EXPECT_EQ(buffer->FogEnvironment().FogEnd(), 30);
    EXPECT_EQ(buffer->BackgroundColor(), 0x0000FFu);
  }
  EXPECT_FLOAT_EQ(form.Parts().GLDCEManager1->Gravity(), -12);
  // The player character is hidden, the player itself is not.
  EXPECT_FALSE(form.Parts().MainActor->Visible());
  EXPECT_FALSE(form.Parts().Torso->Visible());
  EXPECT_FALSE(form.Parts().Legs->Visible());
  EXPECT_TRUE(form.Parts().Player->Visible());

  form.Session().Character().Load();  // the player's mesh casts a shadow
  bool playerCasts = false;
  for (int i = 0; i < form.Parts().ShadowVolume->Occluders().Count(); ++i)
    playerCasts = playerCasts || form.Parts().ShadowVolume->Occluders().CasterAt(i)->Caster() == form.Parts().MainActor;
  EXPECT_TRUE(playerCasts);
}

}  // namespace
}  // namespace kv::test
