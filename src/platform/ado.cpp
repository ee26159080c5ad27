#include "platform/ado.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/text_utils.h"

namespace kv {

namespace {

// The value of `key` in a "Key=Value;Key=Value" string; empty when absent.
std::string ConnectionValue(const std::string& text, std::string_view key) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view part(text.data() + pos, end - pos);
    size_t eq = part.find('=');
    if (eq != std::string_view::npos && SameText(Trim(part.substr(0, eq)), key)) return Trim(part.substr(eq + 1));
    pos = end + 1;
  }
  return {};
}

TFieldType TypeOfDeclaration(std::string declared) {
  for (char& c : declared) c = char(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&](const char* word) { return declared.find(word) != std::string::npos; };
  if (has("BOOL")) return ftBoolean;
  if (has("DATE") || has("TIME")) return ftDateTime;
  if (has("INT")) return ftInteger;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return ftString;
  if (has("BLOB")) return ftBlob;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC")) return ftFloat;
  return ftUnknown;
}

TFieldType TypeOfValue(const TADOValue& v) {
  switch (v.Kind) {
    case TADOValue::Integer: return ftLargeint;
    case TADOValue::Float: return ftFloat;
    case TADOValue::Text: return ftString;
    case TADOValue::Blob: return ftBlob;
    default: return ftUnknown;
  }
}

TADOValue ColumnValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return TADOValue::OfInt(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return TADOValue::OfFloat(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return TADOValue::OfText(std::string(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
      auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      return {TADOValue::Blob, 0, 0, std::string(data ? data : "", sqlite3_column_bytes(stmt, column))};
    }
    default: return {};
  }
}

std::string FloatText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

// ---- TADOConnection ----

TADOConnection::TADOConnection(TComponent* owner) : TComponent(owner) {}

TADOConnection::~TADOConnection() {
  DestroyComponents();  // the datasets made for this connection go with it
  for (TADODataSet* ds : std::vector<TADODataSet*>(dataSets_)) ds->SetConnection(nullptr);
  Close();
}

void TADOConnection::SetConnectionString(const std::string& value) {
  Close();
  connectionString_ = value;
}

std::string TADOConnection::DatabaseFile() const {
  if (connectionString_.find('=') == std::string::npos) return Trim(connectionString_);
  std::string provider = ConnectionValue(connectionString_, "Provider");
  if (!provider.empty() && !SameText(provider, "SQLite") && !SameText(provider, "SQLite3"))
    throw EDatabaseError("Provider \"" + provider + "\" is not supported: only SQLite databases can be opened");
  std::string file = ConnectionValue(connectionString_, "Data Source");
  if (file.empty()) file = ConnectionValue(connectionString_, "Database");
  return file;
}

void TADOConnection::Open() {
  if (db_) return;
  std::string file = DatabaseFile();
  if (file.empty()) throw EDatabaseError("The connection string names no database file");
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw EDatabaseError("Cannot open database \"" + file + "\": " + message);
  }
  db_ = db;
  sqlite3_busy_timeout(db_, commandTimeout_ * 1000);
}

void TADOConnection::Close() {
  for (TADODataSet* ds : dataSets_) ds->Close();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::string TADOConnection::Version() const { return std::string("SQLite ") + sqlite3_libversion(); }

sqlite3* TADOConnection::Handle() {
  Open();
  return db_;
}

void TADOConnection::Fail(const std::string& what) const {
  throw EDatabaseError("Database \"" + DatabaseFile() + "\": " + what);
}

std::shared_ptr<TADORecordset> TADOConnection::Execute(const std::string& sql) {
  sqlite3* db = Handle();
  auto result = std::make_shared<TADORecordset>();
  const char* tail = sql.c_str();
  const char* end = tail + sql.size();
  while (tail < end) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, tail, int(end - tail), &stmt, &tail) != SQLITE_OK) Fail(sqlite3_errmsg(db));
    if (!stmt) break;  // only white space or comments left
    auto rows = std::make_shared<TADORecordset>();
    int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      rows->Names.emplace_back(sqlite3_column_name(stmt, c));
      const char* declared = sqlite3_column_decltype(stmt, c);
      rows->DeclaredTypes.emplace_back(declared ? declared : "");
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      auto& row = rows->Rows.emplace_back();
      for (int c = 0; c < columns; ++c) row.push_back(ColumnValue(stmt, c));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) Fail(sqlite3_errmsg(db));
    if (columns > 0) result = std::move(rows);
  }
  return result;
}

int TADOConnection::ExecuteNoRecords(const std::string& sql) {
  Execute(sql);
  return sqlite3_changes(db_);
}

void TADOConnection::BeginTrans() { ExecuteNoRecords("BEGIN"); }
void TADOConnection::CommitTrans() { ExecuteNoRecords("COMMIT"); }
void TADOConnection::RollbackTrans() { ExecuteNoRecords("ROLLBACK"); }

void TADOConnection::SetCommandTimeout(int seconds) {
  commandTimeout_ = std::max(seconds, 0);
  if (db_) sqlite3_busy_timeout(db_, commandTimeout_ * 1000);
}

// ---- TADOField ----

void TADOField::Fail(const std::string& what) const { dataSet_.Fail("field \"" + name_ + "\": " + what); }

const TADOValue& TADOField::Value() const {
  static const TADOValue null;
  const TADODataSet& ds = dataSet_;
  if (ds.state_ == dsEdit || ds.state_ == dsInsert) return ds.buffer_[index_];
  if (!ds.recordset_ || ds.recNo_ >= int(ds.recordset_->Rows.size())) return null;
  return ds.recordset_->Rows[ds.recNo_][index_];
}

void TADOField::SetValue(TADOValue value) {
  if (dataSet_.state_ != dsEdit && dataSet_.state_ != dsInsert) Fail("dataset not in edit or insert mode");
  dataSet_.buffer_[index_] = std::move(value);
}

int TADOField::DataSize() const {
  switch (type_) {
    case ftInteger: return 4;
    case ftBoolean: return 2;
    case ftFloat: case ftDateTime: case ftLargeint: return 8;
    default: break;
  }
  size_t longest = 0;
  if (dataSet_.recordset_)
    for (const auto& row : dataSet_.recordset_->Rows) longest = std::max(longest, row[index_].Bytes.size());
  return int(longest) + (type_ == ftString ? 1 : 0);
}

std::string TADOField::AsString() const {
  const TADOValue& v = Value();
  switch (v.Kind) {
    case TADOValue::Integer: return std::to_string(v.Int);
    case TADOValue::Float: return type_ == ftDateTime ? DateTimeToIso(v.Real) : FloatText(v.Real);
    case TADOValue::Text: case TADOValue::Blob: return v.Bytes;
    default: return {};
  }
}

int32_t TADOField::AsInteger() const {
  const TADOValue& v = Value();
  int64_t result = 0;
  switch (v.Kind) {
    case TADOValue::Integer: result = v.Int; break;
    case TADOValue::Float: result = std::llround(v.Real); break;
    case TADOValue::Text: {
      std::string text = Trim(v.Bytes);
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
      if (ec != std::errc() || p != text.data() + text.size()) Fail("'" + v.Bytes + "' is not a valid integer value");
      break;
    }
    case TADOValue::Blob: Fail("a blob is not an integer");
    default: return 0;
  }
  if (result < INT32_MIN || result > INT32_MAX) Fail(std::to_string(result) + " does not fit an Integer");
  return int32_t(result);
}

double TADOField::AsFloat() const {
  const TADOValue& v = Value();
  switch (v.Kind) {
    case TADOValue::Integer: return double(v.Int);
    case TADOValue::Float: return v.Real;
    case TADOValue::Text: {
      std::string text = Trim(v.Bytes);
      double result = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
      if (ec != std::errc() || p != text.data() + text.size()) Fail("'" + v.Bytes + "' is not a valid floating point value");
      return result;
    }
    case TADOValue::Blob: Fail("a blob is not a number");
    default: return 0;
  }
}

TDateTime TADOField::AsDateTime() const {
  const TADOValue& v = Value();
  if (v.Kind != TADOValue::Text) return AsFloat();
  std::string text = Trim(v.Bytes);
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  if (auto date = IsoToDateTime(text)) return *date;
  Fail("'" + v.Bytes + "' is not a valid date and time");
}

// ---- TADODataSet ----

TADODataSet::TADODataSet(TComponent* owner) : TComponent(owner) {}

TADODataSet::~TADODataSet() { SetConnection(nullptr); }

void TADODataSet::SetConnection(TADOConnection* connection) {
  if (connection == connection_) return;
  Close();
  if (connection_) std::erase(connection_->dataSets_, this);
  connection_ = connection;
  if (connection_) connection_->dataSets_.push_back(this);
}

std::string TADODataSet::Where() const {
  if (!connection_) return "Dataset";
  try {
    return "Database \"" + connection_->DatabaseFile() + "\"";
  } catch (const EDatabaseError&) {
    return "Dataset";
  }
}

void TADODataSet::Fail(const std::string& what) const { throw EDatabaseError(Where() + ": " + what); }

void TADODataSet::SetRecordset(std::shared_ptr<TADORecordset> recordset) {
  Close();
  recordset_ = std::move(recordset);
  for (size_t c = 0; c < recordset_->Names.size(); ++c) {
    TFieldType type = TypeOfDeclaration(recordset_->DeclaredTypes[c]);
    if (type == ftUnknown)
      for (const auto& row : recordset_->Rows)
        if (row[c].Kind != TADOValue::Null) { type = TypeOfValue(row[c]); break; }
    if (type == ftUnknown) type = ftString;
    fields_.push_back(std::make_shared<TADOField>(*this, int(c), recordset_->Names[c], type));
  }
  state_ = dsBrowse;
  First();
}

void TADODataSet::Open() {
  if (Active()) return;
  if (!connection_) Fail("no connection");
  if (commandText_.empty()) Fail("no command text");
  SetRecordset(connection_->Execute(commandText_));
}

void TADODataSet::Close() {
  recordset_.reset();
  fields_.clear();  // fields that scripts still hold report that they are gone
  buffer_.clear();
  state_ = dsInactive;
  recNo_ = 0;
  eof_ = true;
}

void TADODataSet::CheckActive() const {
  if (!Active()) Fail("cannot perform this operation on a closed dataset");
}

void TADODataSet::CheckBrowse() const {
  CheckActive();
  if (state_ != dsBrowse) Fail("dataset in edit or insert mode");
}

void TADODataSet::First() {
  CheckBrowse();
  recNo_ = 0;
  eof_ = recordset_->Rows.empty();
}

void TADODataSet::Next() {
  CheckBrowse();
  if (recNo_ + 1 < int(recordset_->Rows.size()))
    ++recNo_;
  else
    eof_ = true;
}

void TADODataSet::Last() {
  CheckBrowse();
  recNo_ = std::max(0, int(recordset_->Rows.size()) - 1);
  eof_ = true;
}

int TADODataSet::RecordCount() const {
  CheckActive();
  return int(recordset_->Rows.size());
}

void TADODataSet::Edit() {
  CheckBrowse();
  if (recordset_->Rows.empty()) Fail("no record to edit");
  buffer_ = recordset_->Rows[recNo_];
  state_ = dsEdit;
}

void TADODataSet::Insert() {
  CheckBrowse();
  buffer_.assign(fields_.size(), TADOValue{});
  state_ = dsInsert;
}

void TADODataSet::Post() {
  CheckActive();
  if (state_ == dsBrowse) return;
  Fail("the dataset is read-only: change the database with SQL");
}

void TADODataSet::Cancel() {
  if (state_ == dsEdit || state_ == dsInsert) state_ = dsBrowse;
  buffer_.clear();
}

void TADODataSet::Delete() {
  CheckBrowse();
  Fail("the dataset is read-only: change the database with SQL");
}

const std::shared_ptr<TADOField>& TADODataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) Fail("List index out of bounds (" + std::to_string(index) + ")");
  return fields_[index];
}

std::shared_ptr<TADOField> TADODataSet::FindField(const std::string& name) const {
  for (const auto& f : fields_)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

const std::shared_ptr<TADOField>& TADODataSet::FieldByName(const std::string& name) const {
  for (const auto& f : fields_)
    if (SameText(f->FieldName(), name)) return f;
  Fail("Field '" + name + "' not found");
}

}  // namespace kv
