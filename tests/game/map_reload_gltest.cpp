// Loading and unloading the same map again and again leaves the heap where it was: nothing a map
// load makes (its objects, the sky box's face library, its scripts) outlives the
// map.
#include <gtest/gtest.h>

#include <malloc.h>

#include "core/material/material_library.h"
#include "game/game_classes.h"
#include "game/game_session.h"
#include "world/shadow_volume.h"
#include "session_fixture.h"
#include "map_fixture.h"
#include "material_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KV_TEST_ASAN 1
#endif
#ifdef KV_TEST_ASAN
// The address sanitizer's count of the bytes its allocator hands out (its mallinfo is empty).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Bytes of the heap in use now.
size_t LiveHeapBytes() {
#ifdef KV_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A face picture of 12 KB: a face kept per load shows well above the allocator's noise.
std::string Tga(int side) {
  return PictureFile("tga", side, side, [](int, int) { return std::array<int, 3>{10, 20, 30}; });
}

TEST(MapReload, ReloadingAMapFiftyTimesKeepsTheHeapFlat) {
  const fs::path game = FreshFolder("game");
  WriteMinimalGame(game);
  WriteTable(game / "Data" / "Skybox.zrd", "CDSSkybox",
             {{{"Cod", "3"}, {"Nome", "Sky"}, {"FileType", ".tga"}, {"ImageFront", Tga(64)}, {"ImageBack", Tga(64)},
               {"ImageDown", Tga(64)}, {"ImageLeft", Tga(64)}, {"ImageRight", Tga(64)}, {"ImageUp", Tga(64)}}});
  WriteTable(game / "Data" / "Objeto.zrd", "CDSObjeto",
             {{{"Cod", "1"}, {"Modelo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}, {"FileName", "tri.obj"}}});
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa",
             {MapRow("Heavens", "SkyBox", {{"CodObjeto", "3"}}),
              MapRow("Rock", "FreeForm", {{"CodObjeto", "1"}, {"ScriptOnLoop", "var i: Integer; i := 1;"}}),
              MapRow("Crate", "Cube", {{"Solid", "True"}})});
  WriteTable(game / "Data" / "MapIndex.zri", "CDSMapList",
             {{{"Nome", "Start.zrm"},
               {"ScriptOnCreate", "var s: String; s := 'created';"},
               {"ScriptMainLoop", "var t: Integer; t := 2;"},
               {"ScriptOnDestroy", "var u: Integer; u := 3;"}}});
  TSessionUnderTest under(game);  // with its script host
  TGameSession& session = under.Session();
  const std::string map = "Mapas\\Start.zrm";
  session.State().CurrentMapFile = map;
  auto reload = [&] {
    session.MapLoader().UnloadMap(map);
    session.LoadMap(map, TCharacterLoad::Keep);
  };
  for (int i = 0; i < 5; ++i) reload();  // caches and first-use tables settle
  ASSERT_NE(session.Parts().Scene->FindChildNamed("Rock"), nullptr);
  auto* sky = dynamic_cast<TGameSkyBox*>(session.Parts().ShadowVolume->FindChildNamed("Heavens"));
  ASSERT_NE(sky, nullptr);
  ASSERT_EQ(sky->SkyMaterialLibrary->Materials()->Count(), 6);
  const size_t before = LiveHeapBytes();
  for (int i = 0; i < 50; ++i) reload();
  const size_t after = LiveHeapBytes();
  EXPECT_EQ(under.Boxes(), "");
  // The sky box's faces alone kept about 80 KB a load (4 MB over these loads); what may remain now
  // is allocator noise, well below 10 KB a load.
  EXPECT_LT(after, before + 512 * 1024) << "grew by " << (after - before) << " bytes over 50 loads";
}

}  // namespace
}  // namespace kv::test
