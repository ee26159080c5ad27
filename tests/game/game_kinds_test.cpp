// The kind table: map rows find their kind by exact Tipo, and the handlers' rules per kind.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/table_presets.h"

namespace kv::test {
namespace {

TEST(GameKinds, EveryRowTipoFindsItsOwnKindExactlyAndOnce) {
  std::set<std::string> tipos;
  for (const TGameKindInfo& kind : GameKinds()) {
    EXPECT_EQ(FindClass(kind.Class->Name), kind.Class) << kind.Class->Name;
    if (!kind.Tipo) {
      EXPECT_EQ(kind.Pass, TMapPass::None) << kind.Class->Name;
      continue;
    }
    EXPECT_TRUE(tipos.insert(kind.Tipo).second) << kind.Tipo << " is the Tipo of two kinds";
    EXPECT_EQ(GameKindOfTipo(kind.Tipo), &kind);
    EXPECT_TRUE(IsMapRowKind(kind.Tipo));
    EXPECT_NE(kind.Pass, TMapPass::None) << kind.Tipo;
  }
  for (const char* tipo : {"cube", "Cube ", "Tree2", "", "TGameCube", "FireEfect"})
    EXPECT_FALSE(IsMapRowKind(tipo)) << tipo;
  EXPECT_EQ(DetailPresetOfKind("FreeForm"), FindTablePreset("CDSObjeto"));
  EXPECT_EQ(DetailPresetOfKind("Cube"), nullptr);
}

// An object of each game class is found as a game object of its own kind through its class
// record, the same interface a dynamic_cast finds.
TEST(GameKinds, AnObjectOfEveryGameClassIsAGameObjectOfItsOwnKind) {
  for (const TGameKindInfo& kind : GameKinds()) {
    if (!kind.Game) continue;  // the effects are no game objects
    std::unique_ptr<TObject> object(kind.Class->Create(nullptr));
    ASSERT_NE(object, nullptr) << kind.Class->Name;
    EXPECT_EQ(AsGameObject(object.get()), dynamic_cast<IGameObject*>(object.get())) << kind.Class->Name;
    EXPECT_EQ(GameKindInfoOf(object.get()), &kind) << kind.Class->Name;
  }
}

TEST(GameKinds, ClicksContactsAndScriptReplacementFollowTheKind) {
  const struct {
    TGameKind Kind;
    bool Clickable, Contacts, Replaceable;
  } cases[] = {
      {TGameKind::Cube, true, true, true},           {TGameKind::ToroPointer, true, true, true},
      {TGameKind::CylinderArea, true, true, true},   {TGameKind::WaterPlane, true, true, true},
      {TGameKind::TreePointer, true, true, true},    {TGameKind::Sprite, false, false, true},
      {TGameKind::Camera, false, false, true},       {TGameKind::HeightMap, true, true, false},
      {TGameKind::HeightMapPointer, true, true, false}, {TGameKind::MD3Object, false, true, false},
      {TGameKind::Light, false, false, false},       {TGameKind::GUIButton, false, false, false},
      {TGameKind::SkyBox, false, false, false},
  };
  for (const auto& c : cases) {
    const TGameKindInfo& kind = GameKindInfo(c.Kind);
    EXPECT_EQ(kind.Clickable(), c.Clickable) << kind.Class->Name;
    EXPECT_EQ(kind.Contacts(), c.Contacts) << kind.Class->Name;
    EXPECT_EQ(kind.ScriptReplaceable(), c.Replaceable) << kind.Class->Name;
    EXPECT_EQ(ScriptReplaceableKinds().test(size_t(c.Kind)), c.Replaceable) << kind.Class->Name;
  }
  // A scene object of no game class has no kind.
  TGLBaseSceneObject plain;
  EXPECT_EQ(GameKindInfoOf(&plain), nullptr);
}

}  // namespace
}  // namespace kv::test
