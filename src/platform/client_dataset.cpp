/*
 * Gives row-by-row, typed access to a table that is shared through TTableCache until the first
 * change. Open loads the table, binds each field to a column and applies the filter; from then on
 * every field access goes through CurrentRow, which turns position_ into a table row, by way of
 * the filter's selection if there is one. data_ is the table being read, while own_ is either null
 * or the same table, held privately. Changes must go through Writable, which makes the private
 * copy, and SaveToFile hands that copy to the cache and gives up the right to change it.
 */
#include "platform/client_dataset.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/datapacket.h"
#include "platform/filter_expression.h"
#include "platform/table_cache.h"
#include "platform/text_utils.h"
#include "platform/scope_exit.h"

namespace kv {

namespace {
// Whole text as a number of type T, or nothing.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  // The casts to uint8_t keep bytes from 0x80 up from counting as negative chars, which would be
  // trimmed as blanks.
  std::string_view s = text;
  while (!s.empty() && uint8_t(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && uint8_t(s.back()) <= ' ') s.remove_suffix(1);
  if (s.empty()) return false;
  // std::from_chars takes a leading minus but no plus.
  if (s[0] == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The end test refuses trailing text, so "12abc" fails instead of giving 12; a value outside T's
  // range fails through ec.
  return ec == std::errc() && end == s.data() + s.size();
}

double TextToFloat(const std::string& text) {
  double v;
  if (!ParseNumber(text, v)) throw EConvertError("'" + text + "' is not a valid floating point value");
  return v;
}

int32_t TextToInteger(const std::string& text) {
  int32_t v;
  if (!ParseNumber(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
  return v;
}

// Takes the two words first, then any number: "0.5" is true and "0" is false. Other text, the
// empty string included, raises EConvertError.
bool TextToBoolean(const std::string& text) {
  if (SameText(text, "True")) return true;
  if (SameText(text, "False")) return false;
  double v;
  if (ParseNumber(text, v)) return v != 0;
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

std::string FloatToStr(double value) {
  char text[32];
  // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 gives "0.3"; the text may
  // therefore not read back as the identical double.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}
}  // namespace

// ---- TField

bool TField::Locate(size_t& column, size_t& row) const {
  // Fails when the field is unbound (column_ is -1 while the dataset is closed) or when there is
  // no current row. The getters answer that with an empty value, the setters with an exception.
  if (column_ < 0 || !dataSet_.CurrentRow(row)) return false;
  column = size_t(column_);
  return true;
}

bool TField::IsNull() const {
  size_t c, r;
  return !Locate(c, r) || dataSet_.data_->IsNull(c, r);
}

void TField::Mismatch(const char* wanted) const {
  throw EDatabaseError(dataSet_.Where() + ": Field '" + def_.Name + "' of type " +
                       FieldTypeName(def_.DataType) + " cannot be used as " + wanted);
}

std::string_view TField::AsBytes() const {
  size_t c, r;
  // The type is checked before the row, so a wrong field type raises even on an empty dataset.
  if (!IsTextType(def_.DataType)) Mismatch("bytes");
  return Locate(c, r) ? dataSet_.data_->Text(c, r) : std::string_view();
}

std::string TField::AsString() const {
  size_t c, r;
  if (!Locate(c, r) || dataSet_.data_->IsNull(c, r)) return {};
  const TTableData& data = *dataSet_.data_;
  switch (def_.DataType) {
    case TFieldType::ftInteger: return std::to_string(int32_t(data.Number(c, r)));
    case TFieldType::ftFloat: return FloatToStr(data.Number(c, r));
    case TFieldType::ftBoolean: return data.Number(c, r) != 0 ? "True" : "False";
    case TFieldType::ftDateTime: return DateTimeToIso(data.Number(c, r));
    default: return std::string(data.Text(c, r));
  }
}

// Null, a missing row and an empty string all read as 0. Text must be a whole integer: "2.5" in a
// string field raises, while 2.5 in a float field is rounded.
int32_t TField::AsInteger() const {
  size_t c, r;
  if (!Locate(c, r) || dataSet_.data_->IsNull(c, r)) return 0;
  switch (def_.DataType) {
    case TFieldType::ftString: return dataSet_.data_->Text(c, r).empty() ? 0 : TextToInteger(AsString());
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: Mismatch("Integer");
    default: {
      // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
      double v = std::nearbyint(dataSet_.data_->Number(c, r));
      // Tested after rounding, so 2147483647.4 still fits. The negated form also catches NaN, for
      // which both comparisons are false; converting such a value to int32_t would be undefined.
      if (!(v >= INT32_MIN && v <= INT32_MAX))
        throw EConvertError(dataSet_.Where() + ": Field '" + def_.Name + "': " + FloatToStr(v) + " is not a valid integer value");
      return int32_t(v);
    }
  }
}

double TField::AsFloat() const {
  size_t c, r;
  if (!Locate(c, r) || dataSet_.data_->IsNull(c, r)) return 0;
  switch (def_.DataType) {
    case TFieldType::ftString: return dataSet_.data_->Text(c, r).empty() ? 0 : TextToFloat(AsString());
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: Mismatch("Float");
    default: return dataSet_.data_->Number(c, r);
  }
}

bool TField::AsBoolean() const {
  size_t c, r;
  if (!Locate(c, r) || dataSet_.data_->IsNull(c, r)) return false;
  switch (def_.DataType) {
    case TFieldType::ftString: return dataSet_.data_->Text(c, r).empty() ? false : TextToBoolean(AsString());
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: Mismatch("Boolean");
    default: return dataSet_.data_->Number(c, r) != 0;
  }
}

TDateTime TField::AsDateTime() const {
  // Text is not parsed here, so a string field raises even if SetAsDateTime wrote a date into it.
  if (def_.DataType != TFieldType::ftDateTime && def_.DataType != TFieldType::ftFloat) Mismatch("DateTime");
  size_t c, r;
  if (!Locate(c, r) || dataSet_.data_->IsNull(c, r)) return 0;
  return dataSet_.data_->Number(c, r);
}

// Common end of the numeric setters. Only integer columns are rounded and range-checked; other
// columns get the value as it is, so SetAsInteger(5) on a boolean field stores 5, which AsBoolean
// reads as true.
void TField::SetNumber(double value) {
  size_t row;
  if (column_ < 0 || !dataSet_.CurrentRow(row))
    throw EDatabaseError(dataSet_.Where() + ": no current row to change");
  if (def_.DataType == TFieldType::ftInteger) {
    value = std::nearbyint(value);
    if (!(value >= INT32_MIN && value <= INT32_MAX))
      throw EConvertError(FloatToStr(value) + " is not a valid integer value");
  }
  // The row number found above stays valid if Writable copies the table, since the copy has the
  // same rows.
  dataSet_.Writable().SetNumber(size_t(column_), row, value);
}

// Numeric, boolean and date columns parse the text and pass it to SetNumber. Empty text raises for
// integer, float and boolean columns instead of storing null; Clear is the way to null.
void TField::SetAsString(std::string_view value) {
  switch (def_.DataType) {
    case TFieldType::ftInteger: return SetNumber(TextToInteger(std::string(value)));
    case TFieldType::ftFloat: return SetNumber(TextToFloat(std::string(value)));
    case TFieldType::ftBoolean: return SetNumber(TextToBoolean(std::string(value)) ? 1 : 0);
    case TFieldType::ftDateTime: {
      auto date = IsoToDateTime(value);
      if (!date) throw EConvertError("'" + std::string(value) + "' is not a valid date and time");
      return SetNumber(*date);
    }
    default: break;
  }
  size_t row;
  if (column_ < 0 || !dataSet_.CurrentRow(row))
    throw EDatabaseError(dataSet_.Where() + ": no current row to change");
  // Only ftString is cut to the column's width, counted in bytes: with Size 3, "abcd" is stored as
  // "abc". Other text types are stored whole.
  if (def_.DataType == TFieldType::ftString && value.size() > size_t(def_.Size))
    value = value.substr(0, size_t(def_.Size));
  dataSet_.Writable().SetText(size_t(column_), row, value);
}

void TField::SetAsInteger(int32_t value) {
  if (IsTextType(def_.DataType)) return SetAsString(std::to_string(value));
  SetNumber(value);
}

void TField::SetAsFloat(double value) {
  if (IsTextType(def_.DataType)) return SetAsString(FloatToStr(value));
  SetNumber(value);
}

void TField::SetAsBoolean(bool value) {
  if (IsTextType(def_.DataType)) return SetAsString(value ? "True" : "False");
  SetNumber(value ? 1 : 0);
}

void TField::SetAsDateTime(TDateTime value) {
  if (IsTextType(def_.DataType)) return SetAsString(DateTimeToIso(value));
  SetNumber(value);
}

void TField::Clear() {
  size_t row;
  if (column_ < 0 || !dataSet_.CurrentRow(row))
    throw EDatabaseError(dataSet_.Where() + ": no current row to change");
  dataSet_.Writable().SetNull(size_t(column_), row);
}

// ---- TClientDataSet

std::string TClientDataSet::Where() const {
  // Prefix for error messages: a dataset named "Units" on "units.xml" gives "Units (units.xml)",
  // and one with neither name nor file gives "Dataset".
  if (name_.empty()) return fileName_.empty() ? "Dataset" : fileName_;
  return fileName_.empty() ? name_ : name_ + " (" + fileName_ + ")";
}

std::string TClientDataSet::DiskPath(const std::string& fileName, bool forCreate) const {
  if (!contentPaths_) return fileName;
  // Game code forms paths as folder + "\Data\..." or folder + "Data\...": both are relative.
  std::string_view relative = fileName;
  while (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) relative.remove_prefix(1);
  return forCreate ? contentPaths_->PathForCreate(relative) : contentPaths_->Resolve(relative);
}

void TClientDataSet::CheckActive() const {
  if (!data_) throw EDatabaseError(Where() + ": Cannot perform this operation on a closed dataset");
}

TField& TClientDataSet::AddField(std::string name, TFieldType type, int size) {
  if (Active()) throw EDatabaseError(Where() + ": Cannot add a field to an open dataset");
  // Makes the field list outlast Close and has BindFields check it against the table instead of
  // rebuilding it. The returned reference survives later additions because the list holds
  // pointers.
  persistent_ = true;
  fields_.push_back(std::make_unique<TField>(*this, TFieldDef{std::move(name), type, size}));
  return *fields_.back();
}

void TClientDataSet::Open() {
  if (Active()) return;
  if (fileName_.empty()) throw EDatabaseError(Where() + ": Missing data provider or data packet");
  // The path resolved at the last open is tried first: resolving walks the folders again, while
  // the cache's stat of the file tells whether it is still there.
  std::string key = contentPaths_ ? contentPaths_->Root() + '\n' + fileName_ : fileName_;
  // The key includes the content root, so a changed root or file name forces a new resolve. Only
  // EFOpenError leads on to the slow path below; other load errors reach the caller.
  if (key == resolvedKey_) {
    try {
      data_ = TTableCache::Global().Load(resolvedPath_);
    } catch (const EFOpenError&) {
    }
  }
  if (!data_) {
    // Cleared before resolving, so that a failed load cannot leave the old key paired with a new
    // path.
    resolvedKey_.clear();
    resolvedPath_ = DiskPath(fileName_, false);
    data_ = TTableCache::Global().Load(resolvedPath_);
    resolvedKey_ = key;
  }
  // If binding or filtering throws, the dataset is closed again rather than left half open.
  TScopeExit close([this] { Close(); });
  BindFields();
  ApplyFilter();
  close.Dismiss();
}

void TClientDataSet::CreateDataSet() {
  // Closing also drops fields that came from a table, so only those added by AddField shape the
  // new one.
  if (Active()) Close();
  std::vector<TFieldDef> defs;
  for (const auto& field : fields_) defs.push_back(field->def_);
  // The new table is private from the start, so Writable has no need to copy it.
  own_ = std::make_shared<TTableData>(std::move(defs));
  data_ = own_;
  BindFields();
  ApplyFilter();
}

void TClientDataSet::BindFields() {
  const TTableData& data = *data_;
  // Without persistent fields the list is rebuilt from the table; with them, each must exist there
  // with the same type, but the table may have further columns.
  if (!persistent_) {
    fields_.clear();
    for (const TFieldDef& def : data.Fields()) fields_.push_back(std::make_unique<TField>(*this, def));
  }
  for (auto& field : fields_) {
    int column = data.FieldIndex(field->def_.Name);
    if (column < 0) throw EDatabaseError(Where() + ": Field '" + field->def_.Name + "' not found");
    const TFieldDef& actual = data.Fields()[size_t(column)];
    if (actual.DataType != field->def_.DataType)
      throw EDatabaseError(Where() + ": Type mismatch for field '" + field->def_.Name +
                           "', expecting: " + FieldTypeName(field->def_.DataType) +
                           " actual: " + FieldTypeName(actual.DataType));
    field->column_ = column;
    field->def_.Size = actual.Size;  // the file's width is the one that holds
  }
}

void TClientDataSet::Close() {
  for (auto& field : fields_) field->column_ = -1;
  // Fields made by BindFields are destroyed here, so pointers and references to them must not be
  // kept across a close. Persistent ones stay, unbound.
  if (!persistent_) fields_.clear();
  data_.reset();
  own_.reset();
  selection_ = nullptr;
  selectionCount_ = 0;
  ownSelection_.clear();
  selecting_ = false;
  position_ = 0;
}

void TClientDataSet::SetFilter(std::string text) {
  filter_ = std::move(text);
  if (Active()) ApplyFilter();
}

void TClientDataSet::SetFiltered(bool on) {
  filtered_ = on;
  if (Active()) ApplyFilter();
}

// Returns to the first row and selects the matching rows once. Later edits do not run it again, so
// a row changed to no longer match stays in view until the filter is next applied.
void TClientDataSet::ApplyFilter() {
  position_ = 0;
  ownSelection_.clear();
  selecting_ = filtered_ && !Trim(filter_).empty();
  if (!selecting_) return;
  TFilterExpression filter = ParseFilter(filter_);
  int column = data_->FieldIndex(filter.Column);
  if (column < 0) throw EDatabaseError(Where() + ": Field '" + filter.Column + "' not found");
  TFieldType type = data_->Fields()[size_t(column)].DataType;
  // Blob columns cannot be filtered, and a text column needs a text value, a numeric one a number.
  if (type == TFieldType::ftBlob || IsTextType(type) != filter.Value.IsText)
    throw EDatabaseError(Where() + ": Type mismatch in expression \"" + filter_ + "\"");
  std::span<const uint32_t> rows = data_->FindRows(size_t(column), filter.Value);
  selection_ = rows.data();
  selectionCount_ = rows.size();
}

size_t TClientDataSet::RecordCount() const {
  if (!data_) return 0;
  return selecting_ ? selectionCount_ : data_->RowCount();
}

void TClientDataSet::Next() {
  if (!Eof()) ++position_;
}

bool TClientDataSet::CurrentRow(size_t& row) const {
  if (!data_ || position_ >= RecordCount()) return false;
  // With a selection of rows 4 and 9, position 1 means table row 9, and position 2 is past the
  // end.
  row = selecting_ ? selection_[position_] : position_;
  return true;
}

TField* TClientDataSet::FindField(std::string_view name) {
  for (auto& field : fields_)
    if (SameText(field->def_.Name, name)) return field.get();
  return nullptr;
}

TField& TClientDataSet::FieldByName(std::string_view name) {
  if (TField* field = FindField(name)) return *field;
  throw EDatabaseError(Where() + ": Field '" + std::string(name) + "' not found");
}

std::unique_ptr<TMemoryStream> TClientDataSet::CreateBlobStream(TField& field) {
  // The bytes are copied into a string, so the stream does not depend on the table afterwards.
  return std::make_unique<TMemoryStream>(std::string(field.AsBytes()));
}

// Every change to the table goes through here. The first one copies the shared table, so that
// other users of the cached one do not see the edit; later ones reuse own_.
TTableData& TClientDataSet::Writable() {
  CheckActive();
  if (!own_) {
    // The view may point into the shared table's index, which the copy does not have.
    if (selecting_) {
      ownSelection_.assign(selection_, selection_ + selectionCount_);
      selection_ = ownSelection_.data();
    }
    own_ = std::make_shared<TTableData>(*data_);
    data_ = own_;
  } else if (selecting_ && selection_ != ownSelection_.data()) {
    // The table is already private but the selection still comes from FindRows on it. It is copied
    // before the caller's change, so that the view does not rest on the table's own index.
    ownSelection_.assign(selection_, selection_ + selectionCount_);
    selection_ = ownSelection_.data();
  }
  return *own_;
}

void TClientDataSet::Append() {
  CheckActive();
  if (selecting_) throw EDatabaseError(Where() + ": Cannot append to a filtered dataset");
  // position_ becomes the new row's table index. Under a filter it would index selection_ instead,
  // which is why filtered datasets are refused.
  position_ = Writable().AddRow();
}

void TClientDataSet::Delete() {
  CheckActive();
  if (selecting_) throw EDatabaseError(Where() + ": Cannot delete from a filtered dataset");
  if (Eof()) throw EDatabaseError(Where() + ": Cannot perform this operation on an empty dataset");
  // position_ is not moved; if it is then past the last row, the dataset is at its end.
  Writable().DeleteRow(position_);
}

void TClientDataSet::SaveToFile(const std::string& path) {
  CheckActive();
  // An empty path saves under the dataset's own file name. Saving elsewhere leaves fileName_
  // unchanged.
  const std::string& target = path.empty() ? fileName_ : path;
  if (target.empty()) throw EDatabaseError(Where() + ": no file name to save to");
  std::string disk = DiskPath(target, true);
  SaveDataPacketFile(*data_, disk);
  TTableCache::Global().Store(disk, data_);
  own_.reset();  // the cache shares the table from now on; the next change copies it again
}

const TTableData& TClientDataSet::Data() const {
  CheckActive();
  return *data_;
}

}  // namespace kv
