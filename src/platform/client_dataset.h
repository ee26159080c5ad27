// The client dataset: a data table opened from its file, with typed fields bound by column name, a
// current row, an equality filter and writing. Opening goes through the table cache, so that the
// usual "set file name, open, filter, read, close" costs a lookup, not a parse.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content_path.h"
#include "platform/date_time.h"
#include "platform/streams.h"
#include "platform/table_data.h"

namespace kv {

class TClientDataSet;

// One column of a dataset, read and written on the dataset's current row. With no current row (an
// empty or filtered-out table) it reads as null: 0, empty text, false.
class TField {
public:
  TField(TClientDataSet& dataSet, TFieldDef def) : dataSet_(dataSet), def_(std::move(def)) {}
  const std::string& FieldName() const { return def_.Name; }
  TFieldType DataType() const { return def_.DataType; }
  int Size() const { return def_.Size; }  // the width of a string field
  TClientDataSet& DataSet() const { return dataSet_; }

  bool IsNull() const;
  // The value as text: numbers in decimal, booleans "True"/"False", dates in ISO form, memo and blob
  // bytes as they are.
  std::string AsString() const;
  // Number conversions follow the platform: floats round to the nearest integer (halves to even);
  // text must hold a number (else EConvertError); null is 0.
  int32_t AsInteger() const;
  double AsFloat() const;
  // Text reads "True" or "False" in any case, or a number (non-zero is true).
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  // The bytes of a memo or blob (of any text field) without a copy; valid until the table changes.
  std::string_view AsBytes() const;

  // Setters convert as the getters do; a string field keeps its first Size characters.
  void SetAsString(std::string_view value);
  void SetAsInteger(int32_t value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDateTime(TDateTime value);
  void Clear();  // makes the value null

private:
  friend class TClientDataSet;
  // The bound column and the row to read; false when there is no current row.
  bool Locate(size_t& column, size_t& row) const;
  void SetNumber(double value);
  [[noreturn]] void Mismatch(const char* wanted) const;

  TClientDataSet& dataSet_;
  TFieldDef def_;
  int column_ = -1;  // the column of the open table, -1 while closed
};

class TClientDataSet {
public:
  explicit TClientDataSet(std::string name = {}) : name_(std::move(name)) {}
  TClientDataSet(const TClientDataSet&) = delete;
  TClientDataSet& operator=(const TClientDataSet&) = delete;

  const std::string& Name() const { return name_; }
  // The table's file: a game content path ("Data\Material.zrd", any case, either separator; a
  // leading separator is allowed), resolved inside the game folder by the content path resolver.
  // With no resolver (SetContentPaths(nullptr), as tools do) it is a plain file-system path.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string path) { fileName_ = std::move(path); }
  void SetContentPaths(const TContentPathResolver* resolver) { contentPaths_ = resolver; }
  const TContentPathResolver* ContentPaths() const { return contentPaths_; }

  // Declares a persistent field before opening. A dataset with persistent fields shows only those,
  // and Open checks that the file has each of them with the same type (the field error of the
  // platform otherwise). Without persistent fields every column of the file becomes a field.
  TField& AddField(std::string name, TFieldType type, int size = 0);

  // Opens FileName through the table cache. Raises EFOpenError for a missing file and
  // EDatabaseError for a malformed one or a missing or mistyped persistent field.
  void Open();
  // Makes a new empty table of the persistent fields (for writing a table from scratch).
  void CreateDataSet();
  // Lets the table go. Changes not saved with SaveToFile are dropped.
  void Close();
  bool Active() const { return data_ != nullptr; }

  // The filter text ("Cod = 5", "Nome = 'x'") and its switch; it applies while both are set.
  const std::string& Filter() const { return filter_; }
  void SetFilter(std::string text);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on);

  // Rows in view (all, or those the filter selects), the position among them and moving.
  size_t RecordCount() const;
  size_t RecNo() const { return position_; }  // 0-based
  bool Eof() const { return position_ >= RecordCount(); }
  bool IsEmpty() const { return RecordCount() == 0; }
  void First() { position_ = 0; }
  void Next();

  int FieldCount() const { return int(fields_.size()); }
  TField& Fields(int index) { return *fields_[size_t(index)]; }
  // The field of that name, compared without regard to case; nullptr / EDatabaseError if none.
  TField* FindField(std::string_view name);
  TField& FieldByName(std::string_view name);
  // A stream over the bytes of a memo or blob field of the current row.
  std::unique_ptr<TMemoryStream> CreateBlobStream(TField& field);

  // Appends a null row and makes it current; Delete removes the current row. Both need the filter
  // off (a filtered view has no place for a row that may not match).
  void Append();
  void Delete();
  // Writes the table atomically to `path` (FileName when empty) and keeps it in the table cache.
  void SaveToFile(const std::string& path = {});

  // The open table as it is, and the table row at the current position (for tools).
  const TTableData& Data() const;
  std::optional<size_t> CurrentRowIndex() const {
    size_t row;
    return CurrentRow(row) ? std::optional<size_t>(row) : std::nullopt;
  }

private:
  friend class TField;
  void CheckActive() const;
  void BindFields();
  void ApplyFilter();
  // The table to change: the dataset's own copy, made on the first change.
  TTableData& Writable();
  // The row of the table at the current position; false when there is none.
  bool CurrentRow(size_t& row) const;
  std::string Where() const;  // names the dataset and its file in messages
  // The file-system path of a table file (of one to be written when `forCreate`).
  std::string DiskPath(const std::string& fileName, bool forCreate) const;

  std::string name_;
  std::string fileName_;
  const TContentPathResolver* contentPaths_ = &GameContentPaths();
  std::string resolvedKey_;   // the resolver root and file name last resolved
  std::string resolvedPath_;  // and the file they gave
  std::string filter_;
  bool filtered_ = false;
  std::vector<std::unique_ptr<TField>> fields_;
  bool persistent_ = false;  // fields_ were declared with AddField
  std::shared_ptr<const TTableData> data_;
  std::shared_ptr<TTableData> own_;  // set once the dataset changed its table
  // The rows in view while filtered: a slice of the table's index, or an owned list once the
  // table changes (the change drops the index).
  const uint32_t* selection_ = nullptr;
  size_t selectionCount_ = 0;
  std::vector<uint32_t> ownSelection_;
  bool selecting_ = false;
  size_t position_ = 0;
};

}  // namespace kv
