// Tables in memory: text values stay right through changes, deletions, copies and the store's
// compaction, and a table changed over and over does not keep growing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>

#include "platform/table_data.h"

namespace kv {
namespace {

// Random changes checked against a plain model every few hundred steps. Values are large enough that
// the dead ones pass the compaction threshold many times over; some are copied from another cell of
// the same table, whose bytes live in the very slot or store being rewritten.
TEST(TableData, TextsStayRightThroughChangesDeletesCompactionAndCopies) {
  auto table = std::make_unique<TTableData>(
      std::vector<TFieldDef>{{"Nome", TFieldType::ftString, 50}, {"Modelo", TFieldType::ftBlob}});
  std::vector<std::optional<std::string>> model[2];
  std::mt19937 random(11);
  auto check = [&](const TTableData& t) {
    ASSERT_EQ(t.RowCount(), model[0].size());
    for (size_t c = 0; c < 2; ++c)
      for (size_t r = 0; r < t.RowCount(); ++r) {
        ASSERT_EQ(t.IsNull(c, r), !model[c][r]) << c << "," << r;
        ASSERT_EQ(t.Text(c, r), model[c][r].value_or("")) << c << "," << r;
      }
  };
  size_t largestLive = 0;
  for (int step = 0; step < 6000; ++step) {
    size_t rows = table->RowCount();
    size_t c = random() % 2, r = rows ? random() % rows : 0;
    switch (rows < 8 ? 0 : random() % 6) {
      case 0:
        table->AddRow();
        model[0].emplace_back();
        model[1].emplace_back();
        break;
      case 1:
        table->DeleteRow(r);
        model[0].erase(model[0].begin() + ptrdiff_t(r));
        model[1].erase(model[1].begin() + ptrdiff_t(r));
        break;
      case 2:
        table->SetNull(c, r);
        model[c][r].reset();
        break;
      case 3: {  // a copy of another cell of the table, taken as a view of its store
        size_t from = random() % rows;
        table->SetText(c, r, table->Text(c, from));
        model[c][r] = model[c][from].value_or("");
        break;
      }
      default: {
        std::string value(c == 0 ? random() % 51 : random() % 40000, '\0');
        for (char& ch : value) ch = char(random());
        table->SetText(c, r, value);
        model[c][r] = value;
      }
    }
    size_t live = 0;
    for (auto& column : model)
      for (auto& value : column) live += value ? value->size() : 0;
    largestLive = std::max(largestLive, live);
    if (step % 500 == 0) check(*table);
  }
  check(*table);
  // Dead values are dropped by compaction: the store stays a small multiple of the live bytes.
  EXPECT_LT(table->MemoryUsage(), 4 * largestLive + (size_t(4) << 20));

  // A copy owns its bytes: it outlives the table it was made from.
  TTableData copy(*table);
  table.reset();
  check(copy);
}

}  // namespace
}  // namespace kv
