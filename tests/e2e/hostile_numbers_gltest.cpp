// The demo game with every number of its tables (the project's, the map index's, the maps' and each
// detail table's; row codes kept, so that rows still find each other) at a value no game should
// hold: it plays its ticks or stops with an error naming the table, and never crashes or hangs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_play.h"
#include "platform/client_dataset.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Sets every integer and float column of every table under `game` to `whole` and `number`; the
// columns that hold row codes ("Cod...") keep theirs.
void SetEveryNumber(const fs::path& game, int32_t whole, double number) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".zrd" && extension != ".zri" && extension != ".zrm" && extension != ".zrp") continue;
    TClientDataSet table;
    table.SetContentPaths(nullptr);
    table.SetFileName(entry.path().string());
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
      for (int i = 0; i < table.FieldCount(); ++i) {
        TField& field = table.Fields(i);
        if (field.FieldName().starts_with("Cod")) continue;
        if (field.DataType() == TFieldType::ftInteger) field.SetAsInteger(whole);
        if (field.DataType() == TFieldType::ftFloat) field.SetAsFloat(number);
      }
    table.SaveToFile();
  }
}

TEST(DemoGame, PlaysOrStopsWithAnErrorWithEveryNumberOfItsTablesAtHostileValues) {
  const struct {
    const char* Name;
    int32_t Whole;
    double Number;
  } cases[] = {{"zero", 0, 0}, {"negative", -1, -1}, {"huge", 2147483647, 1e30}, {"lowest", -2147483647 - 1, -1e30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDemoPlay play = PlayDemo(std::string("hostile.") + c.Name, 200, "", 0, {},
                                    [&](const fs::path& game) { SetEveryNumber(game, c.Whole, c.Number); });
    EXPECT_LT(play.Status, 128) << play.Stderr;  // 128 and above: killed by a signal (a crash, the time limit)
    // A play that stops says in which table file.
    if (play.Status != 0) {
      EXPECT_NE(play.Stderr.find(".zr"), std::string::npos) << play.Stderr;
    }
  }
}

}  // namespace
}  // namespace kv::test
