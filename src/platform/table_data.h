// The contents of one data table held in memory: its field definitions and its rows, stored column by
// column, with equality indexes built on demand. Shared read-only between the datasets that show it.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text_store.h"

namespace kv {

// Every failure of a data table: malformed files, missing or mistyped fields, bad filters.
KV_EXCEPTION(EDatabaseError, Exception);

// The field types a table column can have.
enum class TFieldType : uint8_t {
  ftString,    // single-byte text of at most Size characters
  ftInteger,   // 32-bit signed integer
  ftFloat,     // double
  ftBoolean,
  ftDateTime,  // TDateTime: days since 1899-12-30
  ftMemo,      // unbounded single-byte text
  ftBlob,      // unbounded bytes
};

// Largest width a string field may declare.
constexpr int kMaxStringWidth = 8192;
// Most columns a table may have.
constexpr size_t kMaxFieldCount = 1024;

// The platform's name of a field type: "String", "Integer", "Float", "Boolean", "DateTime", "Memo",
// "Blob".
const char* FieldTypeName(TFieldType type);
// True for the types whose values are byte strings (string, memo, blob).
inline bool IsTextType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftMemo || t == TFieldType::ftBlob;
}

// A field name must be usable as an XML attribute name: an ASCII letter or underscore, then letters,
// digits, underscores, dots or hyphens; at most 128 characters.
bool IsValidFieldName(std::string_view name);

// One column's name, type and width.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  int Size = 0;  // the width of a string field; 0 for every other type
};

// A text value in a column: up to 15 bytes in place (most names and codes, which lookups compare
// without a trip to the store), longer ones as a view of the table's text store.
class TTextSlot {
public:
  static constexpr size_t kInPlaceBytes = 15;

  // The bytes held.
  std::string_view View() const {
    uint8_t tag = uint8_t(bytes_[kInPlaceBytes]);
    if (tag <= kInPlaceBytes) return {bytes_, tag};
    const char* data;
    uint64_t size = 0;
    std::memcpy(&data, bytes_, sizeof data);
    std::memcpy(&size, bytes_ + 8, 7);
    return {data, size_t(size)};
  }
  // True when the bytes live in the text store.
  bool Stored() const { return uint8_t(bytes_[kInPlaceBytes]) == kStoredTag; }
  // Holds `text` (at most kInPlaceBytes; it may overlap this slot).
  void SetInPlace(std::string_view text) {
    if (!text.empty()) std::memmove(bytes_, text.data(), text.size());  // an empty view may be null
    bytes_[kInPlaceBytes] = char(text.size());
  }
  // Refers to `stored`, which lives in the text store.
  void SetStored(std::string_view stored) {
    const char* data = stored.data();
    uint64_t size = stored.size();
    std::memcpy(bytes_, &data, sizeof data);
    std::memcpy(bytes_ + 8, &size, 7);  // the low seven bytes: the eighth is the tag
    bytes_[kInPlaceBytes] = char(kStoredTag);
  }

private:
  static_assert(std::endian::native == std::endian::little && sizeof(char*) == 8);
  static constexpr uint8_t kStoredTag = 0xFF;
  char bytes_[16] = {};  // in place: the text, then its length in the last byte
};

// One column's values in row order. Numbers and booleans live in Numbers (booleans as 0 or 1,
// integers exactly), byte strings in Texts; Present tells a value from a null. A column that never
// held a value keeps all three empty, so columns left empty cost nothing however many rows there are;
// the first value gives the column a slot for every row.
struct TTableColumn {
  std::vector<uint8_t> Present;
  std::vector<double> Numbers;
  std::vector<TTextSlot> Texts;
};

// A value to compare a column with: a number or a text.
struct TFilterValue {
  bool IsText = false;
  double Number = 0;
  std::string Text;
};

// A table in memory. Copying it copies the rows but not the indexes.
class TTableData {
public:
  TTableData() = default;
  explicit TTableData(std::vector<TFieldDef> fields);
  TTableData(const TTableData& other);
  TTableData& operator=(const TTableData&) = delete;

  const std::vector<TFieldDef>& Fields() const { return fields_; }
  size_t RowCount() const { return rowCount_; }
  // Index of the field of that name, compared without regard to ASCII case; -1 if none.
  int FieldIndex(std::string_view name) const;

  bool IsNull(size_t column, size_t row) const {
    const std::vector<uint8_t>& present = columns_[column].Present;
    return present.empty() || !present[row];
  }
  // The number of a numeric, boolean or date-time column (0 when null).
  double Number(size_t column, size_t row) const {
    const std::vector<double>& numbers = columns_[column].Numbers;
    return numbers.empty() ? 0 : numbers[row];
  }
  // The bytes of a string, memo or blob column (empty when null). Valid until the table changes.
  std::string_view Text(size_t column, size_t row) const {
    const std::vector<TTextSlot>& texts = columns_[column].Texts;
    return texts.empty() ? std::string_view() : texts[row].View();
  }
  // False while no row of the column ever held a value (the column takes no memory for its rows).
  bool HasSlots(size_t column) const { return !columns_[column].Present.empty(); }
  // Bytes a row costs in a column of that type once the column has slots.
  static size_t SlotBytes(TFieldType type) { return 1 + (IsTextType(type) ? sizeof(TTextSlot) : sizeof(double)); }

  // Appends a row whose every value is null; returns its index.
  size_t AddRow();
  // Appends `count` rows of nulls at once (a reader that knows how many rows follow).
  void AddRows(size_t count);
  void DeleteRow(size_t row);
  void SetNull(size_t column, size_t row);
  void SetNumber(size_t column, size_t row, double value);
  void SetText(size_t column, size_t row, std::string_view value);

  // The rows whose value in `column` equals `value`, in row order. Numbers compare with numeric
  // columns, texts with string and memo columns, exactly; nulls never match. The first search of a
  // column builds its index; changing the table drops the indexes.
  std::span<const uint32_t> FindRows(size_t column, const TFilterValue& value) const;

  // Approximate bytes held by the rows (for the cache's budget).
  size_t MemoryUsage() const;

private:
  void DropIndexes();
  // Gives a column without slots one for every row.
  TTableColumn& WithSlots(size_t column);
  // Counts a text value that no row uses any more; copies the live texts into a fresh store once the
  // dead ones outweigh them, so that a table changed often does not grow without bound.
  void DiscardText(const TTextSlot& text);
  // Copies every live text into a fresh store.
  void CompactTexts();

  std::vector<TFieldDef> fields_;
  std::vector<TTableColumn> columns_;
  size_t rowCount_ = 0;
  TTextStore texts_;
  size_t discardedTextBytes_ = 0;  // bytes in texts_ that no row uses
  // Per column: the non-null rows sorted by value, then by row; built by FindRows.
  mutable std::vector<std::unique_ptr<std::vector<uint32_t>>> indexes_;
  mutable std::mutex indexLock_;
  mutable bool hasIndexes_ = false;  // lets changes skip the lock while no index exists
};

}  // namespace kv
