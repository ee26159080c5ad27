// Table presets: each preset is a valid table definition, opens a table written from it, and is found
// by component and by file name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "game/table_presets.h"
#include "platform/text_utils.h"

namespace kv {
namespace {

// The writer puts a preset's fields into a file and the reader must accept that file through the
// same fields, so a column that can't survive the round trip fails under its component's name.
TEST(TablePresets, EveryPresetIsAValidTableThatOpensThroughItsFields) {
  std::filesystem::path dir = std::filesystem::path(KV_BINARY_DIR) / "table_presets_test";
  std::filesystem::create_directories(dir);
  for (const TTablePreset& preset : TablePresets()) {
    SCOPED_TRACE(preset.Component);
    std::set<std::string> names;
    for (const TColumnPreset& column : preset.Columns) {
      EXPECT_TRUE(IsValidFieldName(column.Name)) << column.Name;
      // Names are compared in upper case, so two columns that differ in case alone count as a
      // repeat.
      EXPECT_TRUE(names.insert(UpperCase(column.Name)).second) << column.Name << " twice";
      // Both sides must agree: a string column needs a size above zero, and a column of another
      // type must not have one.
      EXPECT_EQ(column.Type == TFieldType::ftString, column.Size > 0) << column.Name;
    }
    // An empty KeyColumn means the preset has no key, so there is nothing to look up among the
    // names.
    if (*preset.KeyColumn) {
      EXPECT_TRUE(names.count(UpperCase(preset.KeyColumn))) << preset.KeyColumn;
    }
    // A table written from the preset opens with the preset's persistent fields.
    TClientDataSet writer;
    AddPresetFields(writer, preset);
    writer.CreateDataSet();
    // One appended row gives the reader something to count; zero rows could not tell a read table
    // from an empty one.
    writer.Append();
    std::string path = (dir / (std::string(preset.Component) + ".zrd")).string();
    writer.SetContentPaths(nullptr);
    writer.SaveToFile(path);
    TClientDataSet reader(preset.Component);
    AddPresetFields(reader, preset);
    reader.SetContentPaths(nullptr);
    reader.SetFileName(path);
    EXPECT_NO_THROW(reader.Open());
    EXPECT_EQ(reader.RecordCount(), 1u);
  }
}

TEST(TablePresets, FoundByComponentAndByFileName) {
  // The pointers are compared, so both names must lead to the same preset object, not to two equal
  // ones.
  EXPECT_EQ(FindTablePreset("cdsmapatemp"), FindTablePreset("CDSMapa"));
  EXPECT_EQ(FindTablePreset("CDSProjeto")->Columns.size(), 32u);
  EXPECT_EQ(FindTablePreset("CDSMapa")->Columns.size(), 36u);
  // Checking by index pins the column's place as well as its spelling.
  EXPECT_STREQ(FindTablePreset("CDSMapa")->Columns[19].Name, "ScriptOnCoillision");
  // Case, a leading separator and the kind of slash make no difference to the file lookup.
  EXPECT_EQ(FindTablePresetByFile("\\data/light.ZRD"), FindTablePreset("CDSLight"));
  EXPECT_EQ(FindTablePresetByFile("Data\\MapIndex.zri"), FindTablePreset("CDSMapList"));
  EXPECT_EQ(FindTablePresetByFile("Data\\Unknown.zrd"), nullptr);
  EXPECT_EQ(FindTablePreset("CDSNothing"), nullptr);
}

}  // namespace
}  // namespace kv
