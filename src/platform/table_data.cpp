/*
 * Holds a table column by column: a presence byte for each row, beside either numbers or text
 * slots, made when the column gets its first value. Short texts sit inside their slot and longer
 * ones in a shared store, which is rebuilt once enough of it is discarded. FindRows sorts a
 * column's row numbers on first use and keeps them as an index; adding, deleting or setting
 * anything drops the indexes, so a span it returned lasts only until the next change. Row and
 * column numbers are not checked here.
 */
#include "platform/table_data.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/text_utils.h"

namespace kv {

const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case TFieldType::ftString: return "String";
    case TFieldType::ftInteger: return "Integer";
    case TFieldType::ftFloat: return "Float";
    case TFieldType::ftBoolean: return "Boolean";
    case TFieldType::ftDateTime: return "DateTime";
    case TFieldType::ftMemo: return "Memo";
    case TFieldType::ftBlob: return "Blob";
  }
  return "Unknown";
}

// Letters are ASCII, tested by range whatever the locale: A.b-1 passes, while 1A and a name of 129
// bytes do not.
bool IsValidFieldName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-') return false;
  return true;
}

TTableData::TTableData(std::vector<TFieldDef> fields)
    : fields_(std::move(fields)), columns_(fields_.size()), indexes_(fields_.size()) {}

// Indexes are not copied: the copy starts with an empty place for each column, and FindRows builds
// them again when asked.
TTableData::TTableData(const TTableData& other)
    : fields_(other.fields_),
      columns_(other.columns_),
      rowCount_(other.rowCount_),
      indexes_(other.fields_.size()) {
  CompactTexts();  // the copied views still point into the other table's store
}

int TTableData::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameText(fields_[i].Name, name)) return int(i);
  return -1;
}

// Returns the new row's number: with 3 rows it returns 3 and leaves a count of 4. The row starts
// as null in every column; a column without slots needs nothing added.
size_t TTableData::AddRow() {
  DropIndexes();
  for (size_t c = 0; c < columns_.size(); ++c) {
    TTableColumn& col = columns_[c];
    if (col.Present.empty()) continue;
    col.Present.push_back(0);
    if (IsTextType(fields_[c].DataType))
      col.Texts.emplace_back();
    else
      col.Numbers.push_back(0);
  }
  return rowCount_++;
}

void TTableData::AddRows(size_t count) {
  DropIndexes();
  // Raised first, because WithSlots sizes a column to rowCount_.
  rowCount_ += count;
  for (size_t c = 0; c < columns_.size(); ++c)
    if (!columns_[c].Present.empty()) WithSlots(c);
}

// Brings a column up to one slot for each row, whether it had none or too few. Added slots have
// Present 0, so they count as null until a setter marks them.
TTableColumn& TTableData::WithSlots(size_t column) {
  TTableColumn& col = columns_[column];
  if (col.Present.size() == rowCount_) return col;
  col.Present.resize(rowCount_);
  if (IsTextType(fields_[column].DataType))
    col.Texts.resize(rowCount_);
  else
    col.Numbers.resize(rowCount_);
  return col;
}

// Later rows move down by one, so row numbers a caller holds beyond this one no longer fit.
void TTableData::DeleteRow(size_t row) {
  DropIndexes();
  for (size_t c = 0; c < columns_.size(); ++c) {
    TTableColumn& col = columns_[c];
    if (col.Present.empty()) continue;
    col.Present.erase(col.Present.begin() + ptrdiff_t(row));
    if (IsTextType(fields_[c].DataType)) {
      DiscardText(col.Texts[row]);
      col.Texts.erase(col.Texts.begin() + ptrdiff_t(row));
    } else
      col.Numbers.erase(col.Numbers.begin() + ptrdiff_t(row));
  }
  --rowCount_;
}

void TTableData::SetNull(size_t column, size_t row) {
  DropIndexes();
  TTableColumn& col = columns_[column];
  // A column without slots is already null in each row.
  if (col.Present.empty()) return;
  // The slot is emptied before its old text is counted, so a compaction started by DiscardText
  // does not carry that text over.
  col.Present[row] = 0;
  if (IsTextType(fields_[column].DataType))
    DiscardText(std::exchange(col.Texts[row], {}));
  else
    col.Numbers[row] = 0;
}

void TTableData::SetNumber(size_t column, size_t row, double value) {
  DropIndexes();
  TTableColumn& col = WithSlots(column);
  col.Present[row] = 1;
  col.Numbers[row] = value;
}

void TTableData::SetText(size_t column, size_t row, std::string_view value) {
  DropIndexes();
  // The value may be a view of this very table: it is copied before the old text can be moved.
  TTableColumn& col = WithSlots(column);
  TTextSlot& slot = col.Texts[row];
  TTextSlot old = slot;
  if (value.size() <= TTextSlot::kInPlaceBytes)
    slot.SetInPlace(value);
  else
    slot.SetStored(texts_.Add(value));
  col.Present[row] = 1;
  // Counted last, when the slot already holds the new text: a compaction started here keeps the
  // new one and leaves the old behind.
  DiscardText(old);
}

void TTableData::DiscardText(const TTextSlot& text) {
  constexpr size_t kCompactAfterBytes = size_t(1) << 20;
  if (!text.Stored()) return;
  discardedTextBytes_ += text.View().size();
  // Both limits must be passed: with 3 MiB used, 1.2 MiB discarded is still under half, while 1.6
  // MiB starts a compaction. The first limit spares small tables repeated copying.
  if (discardedTextBytes_ > kCompactAfterBytes && discardedTextBytes_ > texts_.UsedBytes() / 2)
    CompactTexts();
}

void TTableData::CompactTexts() {
  TTextStore fresh;
  // The views being copied point into the old store, so it is replaced only after the loop.
  for (size_t c = 0; c < columns_.size(); ++c)
    for (TTextSlot& text : columns_[c].Texts)
      if (text.Stored()) text.SetStored(fresh.Add(text.View()));
  texts_ = std::move(fresh);
  discardedTextBytes_ = 0;
}

void TTableData::DropIndexes() {
  // In a run of edits the first one clears the indexes and the later ones return here.
  if (!hasIndexes_) return;
  std::lock_guard lock(indexLock_);
  hasIndexes_ = false;
  for (auto& index : indexes_) index.reset();
}

std::span<const uint32_t> TTableData::FindRows(size_t column, const TFilterValue& value) const {
  const TTableColumn& col = columns_[column];
  const TFieldType type = fields_[column].DataType;
  // A value of the other kind, text against number, finds no rows instead of raising an error.
  if (type == TFieldType::ftBlob || IsTextType(type) != value.IsText || col.Present.empty()) return {};

  const std::vector<uint32_t>* index;
  {
    // The lock covers the building too, so that concurrent searches of a column build its index
    // once. The vector is owned through a pointer and stays put after the lock is released.
    std::lock_guard lock(indexLock_);
    auto& slot = indexes_[column];
    if (!slot) {
      auto rows = std::make_unique<std::vector<uint32_t>>();
      // NaN equals nothing and would break the ordering: it stays out of the index.
      for (uint32_t r = 0; r < rowCount_; ++r)
        if (col.Present[r] && (value.IsText || col.Numbers[r] == col.Numbers[r])) rows->push_back(r);
      // A stable sort keeps equal values in row order.
      if (value.IsText)
        std::stable_sort(rows->begin(), rows->end(), [&](uint32_t a, uint32_t b) {
        return col.Texts[a].View() < col.Texts[b].View();
      });
      else
        std::stable_sort(rows->begin(), rows->end(),
                         [&](uint32_t a, uint32_t b) { return col.Numbers[a] < col.Numbers[b]; });
      slot = std::move(rows);
      hasIndexes_ = true;
    }
    index = slot.get();
  }

  std::pair<std::vector<uint32_t>::const_iterator, std::vector<uint32_t>::const_iterator> range;
  if (value.IsText) {
    struct Less {
      const TTableColumn& col;
      bool operator()(uint32_t row, std::string_view v) const { return col.Texts[row].View() < v; }
      bool operator()(std::string_view v, uint32_t row) const { return v < col.Texts[row].View(); }
    };
    range = std::equal_range(index->begin(), index->end(), std::string_view(value.Text), Less{col});
  } else {
    struct Less {
      const TTableColumn& col;
      bool operator()(uint32_t row, double v) const { return col.Numbers[row] < v; }
      bool operator()(double v, uint32_t row) const { return v < col.Numbers[row]; }
    };
    range = std::equal_range(index->begin(), index->end(), value.Number, Less{col});
  }
  // For numbers 5, null, 3, 5 the index is 2, 0, 3, and a search for 5 returns rows 0 and 3.
  return {index->data() + (range.first - index->begin()), size_t(range.second - range.first)};
}

// Counts capacity, not size, since spare room takes memory too. The indexes are left out, so the
// figure does not change when FindRows builds one.
size_t TTableData::MemoryUsage() const {
  size_t bytes = sizeof *this;
  for (const TTableColumn& col : columns_) {
    bytes += col.Present.capacity() + col.Numbers.capacity() * sizeof(double) +
             col.Texts.capacity() * sizeof(TTextSlot);
  }
  return bytes + texts_.ReservedBytes();
}

}  // namespace kv
