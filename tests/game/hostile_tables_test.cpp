// A map whose every table holds values no game should: a row of each kind, every column of the map
// and of each detail table set to names of nothing or of other rows, paths out of the game folder,
// and numbers at zero, below it, at their type's ends and beyond any size. The load may show
// errors or end with one; it must not crash, and the map must unload.
#include <gtest/gtest.h>

#include <string>

#include "game/table_presets.h"
#include "map_fixture.h"

namespace kv::test {
namespace {

// One choice of value for each column type.
struct TValues {
  const char* Text;
  const char* Number;
  const char* Whole;
  const char* Flag;
};

const TValues kValues[] = {
    {"", "0", "0", "False"},
    {"nothing here", "-1", "-1", "True"},
    {"R1", "1e30", "2147483647", "True"},
    {"..\\..\\outside", "-1e30", "-2147483648", "True"},
    {"R2&Fire#R3&Ray#R4&Audio#", "3.4e38", "100000000", "False"},
};

const char* const kKinds[] = {
    "Cube", "Sphere", "Cylinder", "Cone", "Disk", "Anel", "Toro", "Dodecaedro", "Icosaedro", "Seta", "Trapezio",
    "Plane", "Sprite", "Event Cube Area", "Event Sphere Area", "Event Cylinder Area", "Light", "Camera", "FreeForm",
    "AnimObj", "MD3Obj", "HeightMap", "WaterPlane", "SkyBox", "Tree", "PointerCube", "PointerSphere", "PointerFreeForm",
    "PointerAnimObj", "PointerHeightMap", "PointerTree", "GUIForm", "GUIPanel", "GUICheckBox", "GUIEdit", "GUILabel",
    "GUIButton"};

// A row of `preset` with every column at `v`'s choice for its type.
TRow HostileRow(const TTablePreset& preset, const TValues& v) {
  TRow row;
  for (const TColumnPreset& c : preset.Columns)
    row[c.Name] = c.Type == TFieldType::ftFloat      ? v.Number
                  : c.Type == TFieldType::ftInteger  ? v.Whole
                  : c.Type == TFieldType::ftBoolean  ? v.Flag
                  : c.Type == TFieldType::ftDateTime ? "" : v.Text;
  return row;
}

class HostileTables : public MapFixture, public testing::Test {};

TEST_F(HostileTables, AMapOfHostileValuesLoadsAndUnloadsWithoutCrashing) {
  int maps = 0;
  for (const TValues& v : kValues) {
    SCOPED_TRACE(v.Text);
    // Each detail table: one row, found by its key whatever that is.
    for (const TTablePreset& preset : TablePresets()) {
      const std::string file = preset.FileName;
      if (file.empty() || file.find("MapIndex") != std::string::npos) continue;
      TRow row = HostileRow(preset, v);
      for (const char* key : {"Cod", "Codigo"})
        if (row.count(key)) row[key] = "1";
      if (row.count("Nome")) row["Nome"] = "R2";
      std::string path = file;
      for (char& c : path) c = c == '\\' ? '/' : c;
      WriteTable(root_ / path, preset.Component, {row});
    }
    // Each kind in a map of its own (beside a cube its names may point at): a row whose file is
    // not there ends its load with an error, as the game shows it, and would hide the rows after it.
    const TTablePreset& map = *FindTablePreset("CDSMapa");
    TRow index = HostileRow(*FindTablePreset("CDSMapList"), v);
    for (const char* kind : kKinds) {
      SCOPED_TRACE(kind);
      TRow row = HostileRow(map, v), cube = HostileRow(map, v);
      row["Nome"] = "R0", row["Tipo"] = kind, cube["Nome"] = "R1", cube["Tipo"] = "Cube";
      for (TRow* r : {&row, &cube}) (*r)["CodObjeto"] = (*r)["CodMaterial"] = "1";
      const std::string name = "H" + std::to_string(maps++) + ".zrm";
      WriteMap(name, {row, cube}, &index);
      try {
        Load(name);
      } catch (const Exception&) {
      }
      for (int frame = 0; frame < 3; ++frame) graph_.Objects()->AdvanceTime(0.05, 0.05 * (frame + 1));
      Loader().UnloadMap("Mapas\\" + name);
    }
  }
}

}  // namespace
}  // namespace kv::test
