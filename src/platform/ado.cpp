/*
 * Runs SQL on a SQLite file and presents the rows as an editable, in-memory dataset. A connection
 * opens its database on demand, steps statements to their end and returns a recordset, which a
 * dataset exposes through a current record and typed fields. While reading, each query is traced
 * back to a single table where possible and a key is kept beside each row; Post and Delete turn
 * edits into statements on those keys. Rows and Keys must therefore stay parallel. Errors surface
 * as EDatabaseError, and an exception thrown by the poll callback is held until SQLite has
 * returned.
 */
#include "platform/ado.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/text_utils.h"

namespace kv {

namespace {

// The value of `key` in a "Key=Value;Key=Value" string; empty when absent.
std::string ConnectionValue(const std::string& text, std::string_view key) {
  // Splits at each ';' and then at the first '=' of a part, so a value may itself contain '='. In
  // "Provider=SQLite;Data Source=a.db" the first part ends at 15 and the second starts at 16. When
  // a key occurs twice, the first one wins.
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

// Matches fragments of the declared type, so the order of the tests decides: DATETIME is caught by
// DATE, VARCHAR(20) by CHAR. An empty declaration, as an expression column has, gives ftUnknown,
// and SetRecordset then looks at the values.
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

// Used for columns whose declaration tells nothing. Integers become ftLargeint here because SQLite
// hands them over as 64-bit values.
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
      // The text pointer is fetched before the byte count, so that the count is of the UTF-8 form.
      // Taking the length from SQLite rather than from a terminator keeps zero bytes inside the
      // text.
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return TADOValue::OfText(std::string(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
      // SQLite returns a null pointer for a blob of length zero, which std::string must not be
      // given.
      auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      return {TADOValue::Blob, 0, 0, std::string(data ? data : "", sqlite3_column_bytes(stmt, column))};
    }
    default: return {};
  }
}

// Fifteen significant digits give 0.1 as "0.1" and 1.0 as "1". The longest result, such as
// "-1.23456789012345e-308", has 22 characters and fits the buffer.
std::string FloatText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// A name for SQL: in double quotes, with its own double quotes doubled.
std::string QuoteName(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// Binds `v` as the statement's parameter `index` (from 1).
void Bind(sqlite3_stmt* stmt, int index, const TADOValue& v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `v` need not outlive the call. An empty text
  // or blob is bound with a non-null pointer and stays distinct from null.
  switch (v.Kind) {
    case TADOValue::Integer: sqlite3_bind_int64(stmt, index, v.Int); break;
    case TADOValue::Float: sqlite3_bind_double(stmt, index, v.Real); break;
    case TADOValue::Text: sqlite3_bind_text(stmt, index, v.Bytes.data(), int(v.Bytes.size()), SQLITE_TRANSIENT); break;
    case TADOValue::Blob: sqlite3_bind_blob(stmt, index, v.Bytes.data(), int(v.Bytes.size()), SQLITE_TRANSIENT); break;
    default: sqlite3_bind_null(stmt, index); break;
  }
}

// Finalizes a statement when it goes out of scope.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  // sqlite3_finalize accepts null, so a statement that failed to prepare needs no special case.
  ~Statement() { sqlite3_finalize(stmt); }
};

// The tables a statement reads, as SQLite's authorizer reports them while it is prepared.
struct ReadLog {
  std::vector<std::pair<std::string, std::string>> Tables;  // schema, table
  std::string View;                                          // a view it reads through
};

// Authorizer callback that denies nothing: it answers SQLITE_OK throughout and merely takes notes.
// SQLite reports a read per column, so a table is entered once however many of its columns are
// used; a join of a table with itself also leaves one entry, which is why TraceSource asks
// TableWalks as well.
int LogRead(void* context, int action, const char* table, const char*, const char* schema, const char* view) {
  if (action != SQLITE_READ || !table) return SQLITE_OK;
  auto& log = *static_cast<ReadLog*>(context);
  std::pair<std::string, std::string> entry(schema ? schema : "", table);
  if (std::find(log.Tables.begin(), log.Tables.end(), entry) == log.Tables.end()) log.Tables.push_back(entry);
  if (view && log.View.empty()) log.View = view;
  return SQLITE_OK;
}

// The words of a statement, upper-cased, outside literals, quoted names and comments, each with the
// offset just past it.
std::vector<std::pair<std::string, size_t>> Words(const std::string& sql) {
  // For SELECT "group" FROM t the result is SELECT with offset 6, FROM with 19 and T with 21. The
  // quoted name leaves no word, so a column called "group" is not mistaken for a GROUP BY.
  std::vector<std::pair<std::string, size_t>> words;
  size_t i = 0, n = sql.size();
  // Moves i past the next `close`, or to the end of the text when it is missing, so an
  // unterminated literal or comment ends the scan.
  auto skipTo = [&](std::string_view close) {
    size_t end = sql.find(close, i);
    i = end == std::string::npos ? n : end + close.size();
  };
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      ++i;
      skipTo(std::string_view(&c, 1));  // a doubled quote reads as two literals, which is all the same here
    } else if (c == '[') {
      skipTo("]");
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      skipTo("\n");
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      i += 2;
      skipTo("*/");
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
      size_t start = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' || sql[i] == '$')) ++i;
      words.emplace_back(UpperCase(std::string_view(sql).substr(start, i - start)), i);
    } else {
      ++i;
    }
  }
  return words;
}

// How many times the statement's query plan walks a table (the branches of an OR over several
// indexes walk one table once).
int TableWalks(sqlite3* db, const std::string& sql) {
  Statement plan;
  std::string text = "EXPLAIN QUERY PLAN " + sql;
  // The caller accepts a result of 1 and nothing else, so -1 makes a query whose plan cannot be
  // had read-only.
  if (sqlite3_prepare_v2(db, text.c_str(), int(text.size()), &plan.stmt, nullptr) != SQLITE_OK) return -1;
  std::vector<std::pair<int, std::string>> nodes;  // id, detail
  int walks = 0;
  while (sqlite3_step(plan.stmt) == SQLITE_ROW) {
    int parent = sqlite3_column_int(plan.stmt, 1);
    std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(plan.stmt, 3));
    bool underIndex = false;
    for (const auto& [id, text] : nodes)
      if (id == parent) underIndex = text.starts_with("INDEX ");
    // A table scanned or searched gives a node of its own: a join of t with itself counts 2,
    // although the read log lists t once.
    if ((detail.starts_with("SCAN ") || detail.starts_with("SEARCH ")) && !underIndex) ++walks;
    nodes.emplace_back(sqlite3_column_int(plan.stmt, 0), std::move(detail));
  }
  return walks;
}

struct TableShape {
  bool WithoutRowid = false;
  std::vector<std::string> Columns;
  std::vector<std::string> PrimaryKey;  // in key order
};

TableShape ShapeOf(sqlite3* db, const std::string& schema, const std::string& table) {
  TableShape shape;
  Statement info;
  // pk is a column's place in the primary key, counted from 1, or 0 outside it. For columns a, b,
  // c with PRIMARY KEY (b, a) the rows come as c, b, a: PrimaryKey becomes b, a, while Columns is
  // not in declaration order and serves for name lookups alone.
  sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info(?1, ?2) ORDER BY pk", -1, &info.stmt, nullptr);
  sqlite3_bind_text(info.stmt, 1, table.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(info.stmt, 2, schema.c_str(), -1, SQLITE_STATIC);
  while (sqlite3_step(info.stmt) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 0));
    // Copied here before the next line moves `name` away.
    if (sqlite3_column_int(info.stmt, 1) > 0) shape.PrimaryKey.push_back(name);
    shape.Columns.push_back(std::move(name));
  }
  Statement list;
  sqlite3_prepare_v2(db, "SELECT wr FROM pragma_table_list WHERE name = ?1 AND schema = ?2", -1, &list.stmt, nullptr);
  sqlite3_bind_text(list.stmt, 1, table.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(list.stmt, 2, schema.c_str(), -1, SQLITE_STATIC);
  shape.WithoutRowid = sqlite3_step(list.stmt) == SQLITE_ROW && sqlite3_column_int(list.stmt, 0) != 0;
  return shape;
}

// Why the rows of a prepared query are not rows of one table (empty when they are, with `source`
// filled in: the table, the column behind each field and how rows are keyed).
std::string TraceSource(sqlite3* db, sqlite3_stmt* stmt, const ReadLog& log, TADOSourceTable& source) {
  // The tests run from cheap to costly, and the first that fails gives the reason. `source` may be
  // partly filled by then, so callers have to look at the reason before using it.
  int columns = sqlite3_column_count(stmt);
  for (int c = 0; c < columns; ++c) {
    const char* table = sqlite3_column_table_name(stmt, c);
    const char* schema = sqlite3_column_database_name(stmt, c);
    // SQLite has no table name to give for an expression such as count(*) or a + 1, and there
    // would be no column to write such a field back to.
    if (!table || !schema) return "column \"" + std::string(sqlite3_column_name(stmt, c)) + "\" is not a column of a table";
    if (c == 0) {
      source.Schema = schema;
      source.Table = table;
    } else if (source.Schema != schema || source.Table != table) {
      return "its columns come from more than one table";
    }
    // Columns[c] is the real column behind field c, even under an alias; UpdateRow, InsertRow and
    // ReadBack rely on the two having the same index.
    source.Columns.emplace_back(sqlite3_column_origin_name(stmt, c));
  }
  if (!log.View.empty()) return "it reads the view \"" + log.View + "\"";
  if (log.Tables.size() != 1) return "it reads more than one table";
  // Column origins alone do not show grouping: SELECT DISTINCT name FROM t names a real column,
  // yet one of its rows may stand for many rows of the table.
  auto words = Words(sqlite3_sql(stmt));
  if (words.empty() || words[0].first != "SELECT") return "it is not a plain SELECT";
  for (const auto& [word, end] : words)
    for (const char* grouping : {"GROUP", "DISTINCT", "UNION", "INTERSECT", "EXCEPT", "HAVING", "WITH", "VALUES"})
      if (word == grouping) return std::string("its rows are not single rows of the table (") + grouping + ")";
  if (TableWalks(db, sqlite3_sql(stmt)) != 1) return "it reads its table more than once";
  TableShape shape = ShapeOf(db, source.Schema, source.Table);
  // A real column called rowid hides the built-in one, so the first alias that no column of the
  // table uses is taken. With a column named _rowid_ the choice falls on rowid; with all three
  // taken the primary key has to serve.
  if (!shape.WithoutRowid)
    for (const char* alias : {"_rowid_", "rowid", "oid"})
      if (std::none_of(shape.Columns.begin(), shape.Columns.end(), [&](const std::string& c) { return SameText(c, alias); })) {
        source.RowidName = alias;
        return {};
      }
  if (shape.PrimaryKey.empty()) return "table \"" + source.Table + "\" has no key to find its rows by";
  // KeyFields holds field indexes in key order. For SELECT c, b FROM t with primary key b it
  // becomes {1}. A key column absent from the query leaves its rows without a complete key, so the
  // query is refused.
  for (const std::string& key : shape.PrimaryKey) {
    auto it = std::find_if(source.Columns.begin(), source.Columns.end(), [&](const std::string& c) { return SameText(c, key); });
    if (it == source.Columns.end()) return "it lacks column \"" + key + "\" of table \"" + source.Table + "\"'s primary key";
    source.KeyFields.push_back(int(it - source.Columns.begin()));
  }
  return {};
}

// The same query with the rowid read first, so that each row keeps it; null when it will not prepare
// as that or its first column is not the table's rowid.
sqlite3_stmt* WithRowid(sqlite3* db, sqlite3_stmt* stmt, const TADOSourceTable& source) {
  // Turns SELECT name FROM t into SELECT _rowid_, name FROM t by inserting at offset 6.
  // TraceSource must have accepted the query first: that guarantees a first word, and that it is
  // SELECT.
  std::string sql = sqlite3_sql(stmt);
  size_t afterSelect = Words(sql)[0].second;
  sql.insert(afterSelect, " " + source.RowidName + ",");
  sqlite3_stmt* keyed = nullptr;
  // Inserting text can break a query: SELECT ALL name would become SELECT _rowid_, ALL name, which
  // does not prepare. The caller then treats the rows as read-only.
  if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &keyed, nullptr) != SQLITE_OK ||
      sqlite3_column_count(keyed) != sqlite3_column_count(stmt) + 1 || !sqlite3_column_table_name(keyed, 0) ||
      source.Table != sqlite3_column_table_name(keyed, 0)) {
    sqlite3_finalize(keyed);
    return nullptr;
  }
  return keyed;
}

// The heap a row's values take, with the allocator's own share of each block, and text and blobs
// too long to sit inside their value. (Its place in the list of rows is counted with the list.)
int64_t RowBytes(const std::vector<TADOValue>& row) {
  // The 16 bytes are an estimate of the allocator's share. A row with room for 3 values, one
  // holding text of capacity 100, counts 3 * sizeof(TADOValue) + 16 for the row and 100 + 1 + 16
  // for the text; short strings stored inside their value add nothing.
  constexpr int64_t kBlockOverhead = 16;
  int64_t bytes = int64_t(row.capacity() * sizeof(TADOValue)) + kBlockOverhead;
  for (const TADOValue& v : row)
    if (v.Bytes.capacity() > std::string().capacity()) bytes += int64_t(v.Bytes.capacity()) + 1 + kBlockOverhead;
  return bytes;
}

// How a statement's rows were read: SQLite's code for the last step, and whether the rows passed
// the budget (the reading then stopped).
struct RowsRead {
  std::shared_ptr<TADORecordset> Rows;
  int Rc = SQLITE_DONE;
  bool OverBudget = false;
};

// Steps a prepared statement through: its rows (none kept without `keep`), with each row's key
// when they can be written back, while they take at most `budget` bytes.
RowsRead ReadRows(sqlite3* db, sqlite3_stmt* stmt, const ReadLog& log, bool keep, int64_t budget) {
  auto rows = std::make_shared<TADORecordset>();
  int columns = sqlite3_column_count(stmt);
  // Names and types come from the statement as written, before the keyed one may take its place,
  // so the added rowid never shows up as a field.
  for (int c = 0; c < columns; ++c) {
    rows->Names.emplace_back(sqlite3_column_name(stmt, c));
    const char* declared = sqlite3_column_decltype(stmt, c);
    rows->DeclaredTypes.emplace_back(declared ? declared : "");
  }
  rows->Sql = Trim(sqlite3_sql(stmt));
  // INSERT ... RETURNING has columns too but is not read-only to SQLite, so it is kept from being
  // traced and written back.
  if (columns > 0 && sqlite3_stmt_readonly(stmt)) rows->ReadOnlyReason = TraceSource(db, stmt, log, rows->Source);
  else rows->ReadOnlyReason = "it is not a query";
  // Owns the second statement alone; the one passed in is still finalized by the caller. When the
  // keyed query is used, the original is not stepped at all.
  Statement keyed;
  if (rows->ReadOnlyReason.empty() && !rows->Source.RowidName.empty()) {
    keyed.stmt = WithRowid(db, stmt, rows->Source);
    if (keyed.stmt) stmt = keyed.stmt;
    else rows->ReadOnlyReason = "its rows cannot be read with their rowid";
  }
  int first = stmt == keyed.stmt ? 1 : 0;  // the rowid column that leads the keyed query
  RowsRead read{rows};
  int64_t taken = 0;
  while ((read.Rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // The loop goes on even when rows are not wanted, since the statement does its work as it is
    // stepped.
    if (!keep) continue;
    auto& row = rows->Rows.emplace_back();
    row.reserve(size_t(columns));
    for (int c = 0; c < columns; ++c) row.push_back(ColumnValue(stmt, c + first));
    taken += RowBytes(row);
    // A key is added for each kept row when the rows are writable and for none otherwise, so Keys
    // is either parallel to Rows or empty.
    if (first) rows->Keys.push_back({ColumnValue(stmt, 0)});
    else if (rows->ReadOnlyReason.empty()) {
      auto& key = rows->Keys.emplace_back();
      for (int f : rows->Source.KeyFields) key.push_back(row[f]);
    }
    if (!rows->Keys.empty()) taken += RowBytes(rows->Keys.back());
    // Vectors grow in leaps, so the room for both lists is taken from their present capacity at
    // each row instead of being summed up.
    const int64_t lists = int64_t((rows->Rows.capacity() + rows->Keys.capacity()) * sizeof(std::vector<TADOValue>));
    if (taken + lists > budget) {
      // Rc is still SQLITE_ROW at this point, which is why Run tests OverBudget before it compares
      // Rc with SQLITE_DONE.
      read.OverBudget = true;
      break;
    }
  }
  return read;
}

}  // namespace

// ---- TADOConnection ----

TADOConnection::TADOConnection(TComponent* owner) : TComponent(owner) {}

TADOConnection::~TADOConnection() {
  DestroyComponents();  // the datasets made for this connection go with it
  // Walks a copy, because SetConnection erases the dataset from dataSets_ during the loop.
  for (TADODataSet* ds : std::vector<TADODataSet*>(dataSets_)) ds->SetConnection(nullptr);
  Close();
}

// Closing first also closes the attached datasets, so no rows from the old database stay on show
// under the new string.
void TADOConnection::SetConnectionString(const std::string& value) {
  Close();
  connectionString_ = value;
}

std::string TADOConnection::DatabaseFile() const {
  // Without any '=' the whole string is the file name. Otherwise Provider may be left out, and
  // Data Source is preferred to Database.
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
    // SQLite usually returns a handle even when opening fails; it carries the message and still
    // has to be closed. The text is copied before that, and errstr serves when there is no handle.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw EDatabaseError("Cannot open database \"" + file + "\": " + message);
  }
  db_ = db;
  // The timeout and the progress handler belong to the handle, so they are set again at each
  // opening. The timeout is kept in seconds, SQLite wants milliseconds: 30 becomes 30000.
  sqlite3_busy_timeout(db_, commandTimeout_ * 1000);
  sqlite3_progress_handler(db_, kPollSteps, Progress, this);
}

// SQLite calls this every kPollSteps or so steps of its virtual machine. A nonzero result makes
// the running call fail as interrupted, after which Run, Write or ReadBack raises the stored
// exception.
int TADOConnection::Progress(void* connection) {
  auto& self = *static_cast<TADOConnection*>(connection);
  if (!self.OnPoll) return 0;
  try {
    self.OnPoll();
    return 0;
  } catch (...) {
    self.interruption_ = std::current_exception();  // SQLite is C: the exception waits for its return
    return 1;
  }
}

void TADOConnection::RaiseInterruption() {
  // The exchange empties interruption_ before throwing, so one exception is raised once. Callers
  // do this before testing SQLite's code, so that the callback's own exception is seen rather than
  // a plain "interrupted" error.
  if (std::exception_ptr interruption = std::exchange(interruption_, nullptr)) std::rethrow_exception(interruption);
}

void TADOConnection::Close() {
  // The datasets stay attached and keep their command text, so each can be opened again; reopening
  // it opens the database too.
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

std::shared_ptr<TADORecordset> TADOConnection::Execute(const std::string& sql) { return Run(sql, true); }

int TADOConnection::ExecuteNoRecords(const std::string& sql) {
  Run(sql, false);
  // SQLite's count is that of the last INSERT, UPDATE or DELETE completed on the connection; other
  // statements leave it unchanged.
  return sqlite3_changes(db_);
}

// Runs the statements of `sql` one after another and returns the rows of the last one that has
// columns: CREATE, SELECT, INSERT gives the SELECT's. Without any such statement the result is an
// empty recordset. A failure ends the run, but nothing here undoes the statements before it.
std::shared_ptr<TADORecordset> TADOConnection::Run(const std::string& sql, bool keepRows) {
  sqlite3* db = Handle();
  interruption_ = nullptr;
  auto result = std::make_shared<TADORecordset>();
  const char* tail = sql.c_str();
  const char* end = tail + sql.size();
  while (tail < end) {
    Statement statement;
    ReadLog log;
    // `log` lives for one round of the loop, so the authorizer is removed right after preparing.
    // This also keeps the helper queries of ReadRows out of the log.
    sqlite3_set_authorizer(db, LogRead, &log);
    int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &statement.stmt, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    RaiseInterruption();
    if (rc != SQLITE_OK) Fail(sqlite3_errmsg(db));
    if (!statement.stmt) break;  // only white space or comments left
    RowsRead read = ReadRows(db, statement.stmt, log, keepRows, MaxResultBytes);
    RaiseInterruption();
    if (read.OverBudget)
      Fail(Format("the rows of \"%s\" take more than %lld bytes", read.Rows->Sql.c_str(),
                  static_cast<long long>(MaxResultBytes)));
    if (read.Rc != SQLITE_DONE) Fail(sqlite3_errmsg(db));
    if (!read.Rows->Names.empty()) result = std::move(read.Rows);
  }
  return result;
}

// These go through Run like other statements, so a failure, such as BEGIN inside an open
// transaction, is thrown.
void TADOConnection::BeginTrans() { ExecuteNoRecords("BEGIN"); }
void TADOConnection::CommitTrans() { ExecuteNoRecords("COMMIT"); }
void TADOConnection::RollbackTrans() { ExecuteNoRecords("ROLLBACK"); }

void TADOConnection::SetCommandTimeout(int seconds) {
  // This is how long SQLite waits for a lock, not a limit on running time. Negative values count
  // as 0, which means no waiting.
  commandTimeout_ = std::max(seconds, 0);
  if (db_) sqlite3_busy_timeout(db_, commandTimeout_ * 1000);
}

// ---- TADOField ----

void TADOField::Fail(const std::string& what) const { dataSet_.Fail("field \"" + name_ + "\": " + what); }

// While editing or inserting, the pending value is read, otherwise the one in the current row. An
// empty or closed dataset gives the shared null. The reference points into the buffer or the row,
// so it lasts no longer than they do.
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
  // The mark is what makes UpdateRow and InsertRow send the column; a field set to null is sent,
  // one left alone is not.
  dataSet_.changed_[index_] = true;
}

int TADOField::DataSize() const {
  switch (type_) {
    case ftInteger: return 4;
    case ftBoolean: return 2;
    case ftFloat: case ftDateTime: case ftLargeint: return 8;
    default: break;
  }
  // Other types have no fixed size, so all rows are searched for the longest value on each call.
  // Texts "ab" and "abcd" give 5 for a string field, blobs of those lengths give 4.
  size_t longest = 0;
  if (dataSet_.recordset_)
    for (const auto& row : dataSet_.recordset_->Rows) longest = std::max(longest, row[index_].Bytes.size());
  return int(longest) + (type_ == ftString ? 1 : 0);
}

std::string TADOField::AsString() const {
  const TADOValue& v = Value();
  switch (v.Kind) {
    case TADOValue::Integer: return std::to_string(v.Int);
    // In a date column a float is a TDateTime and is written in ISO form; integers there still
    // print as plain numbers.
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
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    case TADOValue::Float: result = std::llround(v.Real); break;
    case TADOValue::Text: {
      std::string text = Trim(v.Bytes);
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
      // The whole trimmed text must be a number: " 12 " gives 12, while "12a" and an empty text
      // fail.
      if (ec != std::errc() || p != text.data() + text.size()) Fail("'" + v.Bytes + "' is not a valid integer value");
      break;
    }
    case TADOValue::Blob: Fail("a blob is not an integer");
    default: return 0;
  }
  // Values are held in 64 bits up to here, so 3000000000 is reported instead of being cut down to
  // 32.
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
      // from_chars ignores the locale, so the decimal sign is a point and "1,5" fails.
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
  // Numbers are taken as TDateTime values as they stand, and null gives 0.
  if (v.Kind != TADOValue::Text) return AsFloat();
  std::string text = Trim(v.Bytes);
  // The date part of "2024-01-31 10:00:00" fills places 0 to 9, so a blank at 10 is turned into
  // the T that ISO form has.
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  if (auto date = IsoToDateTime(text)) return *date;
  Fail("'" + v.Bytes + "' is not a valid date and time");
}

// ---- TADODataSet ----

TADODataSet::TADODataSet(TComponent* owner) : TComponent(owner) {}

TADODataSet::~TADODataSet() { SetConnection(nullptr); }

void TADODataSet::SetConnection(TADOConnection* connection) {
  if (connection == connection_) return;
  // Rows and keys belong to the old database, so they go before the switch. Leaving the old list
  // and joining the new one keeps dataSets_ free of pointers to datasets that have moved or been
  // destroyed.
  Close();
  if (connection_) std::erase(connection_->dataSets_, this);
  connection_ = connection;
  if (connection_) connection_->dataSets_.push_back(this);
}

std::string TADODataSet::Where() const {
  if (!connection_) return "Dataset";
  // DatabaseFile throws for an unsupported provider. As this text is built for error messages,
  // that must not replace the error being reported.
  try {
    return "Database \"" + connection_->DatabaseFile() + "\"";
  } catch (const EDatabaseError&) {
    return "Dataset";
  }
}

void TADODataSet::Fail(const std::string& what) const { throw EDatabaseError(Where() + ": " + what); }

// The recordset is shared, not copied, so later edits change it for other holders as well. It must
// not be null.
void TADODataSet::SetRecordset(std::shared_ptr<TADORecordset> recordset) {
  Close();
  recordset_ = std::move(recordset);
  for (size_t c = 0; c < recordset_->Names.size(); ++c) {
    TFieldType type = TypeOfDeclaration(recordset_->DeclaredTypes[c]);
    // An undeclared column takes the type of its first non-null value: count(*) becomes
    // ftLargeint. A column of nulls alone ends up as ftString.
    if (type == ftUnknown)
      for (const auto& row : recordset_->Rows)
        if (row[c].Kind != TADOValue::Null) { type = TypeOfValue(row[c]); break; }
    if (type == ftUnknown) type = ftString;
    fields_.push_back(std::make_shared<TADOField>(*this, int(c), recordset_->Names[c], type));
  }
  // First insists on browse state, so the state is set before it.
  state_ = dsBrowse;
  First();
}

void TADODataSet::Open() {
  if (Active()) return;
  if (!connection_) Fail("no connection");
  if (commandText_.empty()) Fail("no command text");
  SetRecordset(connection_->Execute(commandText_));
}

// A pending edit is dropped, not posted.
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

// On the last row recNo_ stays and eof_ is set. With two rows the calls go from 0 to 1, then stay
// at 1 with eof_ true, so a loop until eof_ visits each row once.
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
  // Being at the end makes a following insert append its row.
  eof_ = true;
}

int TADODataSet::RecordCount() const {
  CheckActive();
  return int(recordset_->Rows.size());
}

void TADODataSet::Edit() {
  CheckBrowse();
  if (recordset_->Rows.empty()) Fail("no record to edit");
  // The edit works on a copy, so Cancel has only to drop it. Whether the rows can be written is
  // not tested before Post.
  buffer_ = recordset_->Rows[recNo_];
  changed_.assign(fields_.size(), false);
  state_ = dsEdit;
}

void TADODataSet::Insert() {
  CheckBrowse();
  // recNo_ is left alone: it marks where the new row will go, and Cancel returns to the same
  // record.
  buffer_.assign(fields_.size(), TADOValue{});
  changed_.assign(fields_.size(), false);
  state_ = dsInsert;
}

void TADODataSet::Post() {
  CheckActive();
  if (state_ == dsBrowse) return;
  CheckWritable();
  // If the check or the write throws, the state and buffer are kept, so the caller can correct the
  // values and post again, or cancel.
  if (state_ == dsEdit) UpdateRow();
  else InsertRow();
  state_ = dsBrowse;
  buffer_.clear();
}

void TADODataSet::Cancel() {
  if (state_ == dsEdit || state_ == dsInsert) state_ = dsBrowse;
  buffer_.clear();
}

void TADODataSet::Delete() {
  CheckBrowse();
  if (recordset_->Rows.empty()) Fail("no record to delete");
  CheckWritable();
  std::vector<TADOValue> params;
  std::string where = KeyCondition(params, recordset_->Keys[recNo_]);
  const TADOSourceTable& source = recordset_->Source;
  // Anything but one deleted row means that the key no longer finds the record; the lists are then
  // left as they were.
  if (Write("DELETE FROM " + QuoteName(source.Schema) + "." + QuoteName(source.Table) + " WHERE " + where, params) != 1)
    Fail("the record is no longer in table \"" + source.Table + "\"");
  recordset_->Rows.erase(recordset_->Rows.begin() + recNo_);
  recordset_->Keys.erase(recordset_->Keys.begin() + recNo_);
  // Deleting the last of three rows leaves recNo_ at 2 with two rows, so it drops to 1. Elsewhere
  // the following row moves into the current place.
  if (recNo_ >= int(recordset_->Rows.size())) recNo_ = std::max(0, int(recordset_->Rows.size()) - 1);
  eof_ = recordset_->Rows.empty();
}

void TADODataSet::CheckWritable() const {
  if (!connection_) Fail("no connection");
  std::string reason = recordset_->ReadOnlyReason;
  // A recordset that was not traced has neither a reason nor a table name, and no keys either.
  if (reason.empty() && recordset_->Source.Table.empty()) reason = "its rows did not come from a table";
  if (reason.empty()) return;
  const std::string& sql = commandText_.empty() ? recordset_->Sql : commandText_;
  Fail("the dataset \"" + sql + "\" is read-only: " + reason);
}

std::string TADODataSet::KeyCondition(std::vector<TADOValue>& params, const std::vector<TADOValue>& key) const {
  const TADOSourceTable& source = recordset_->Source;
  // Key values are appended, so their condition has to be the last part of the SQL with
  // parameters. KeyFields {1, 0} over columns a, b gives "b" = ? AND "a" = ?, in the order of the
  // key.
  params.insert(params.end(), key.begin(), key.end());
  if (!source.RowidName.empty()) return source.RowidName + " = ?";
  std::string where;
  for (int f : source.KeyFields) where += (where.empty() ? "" : " AND ") + QuoteName(source.Columns[f]) + " = ?";
  return where;
}

void TADODataSet::UpdateRow() {
  const TADOSourceTable& source = recordset_->Source;
  std::vector<TADOValue> params;
  std::string set;
  for (size_t f = 0; f < buffer_.size(); ++f)
    if (changed_[f]) {
      set += (set.empty() ? "" : ", ") + QuoteName(source.Columns[f]) + " = ?";
      params.push_back(buffer_[f]);
    }
  // Posting an edit that set nothing sends no statement.
  if (set.empty()) return;
  // A reference into Keys: the new key is written in place. The old value was already copied into
  // params, so the WHERE still uses it. For a rowid table the parameters are the new values
  // followed by the old rowid.
  std::vector<TADOValue>& key = recordset_->Keys[recNo_];
  std::string sql = "UPDATE " + QuoteName(source.Schema) + "." + QuoteName(source.Table) + " SET " + set +
                    " WHERE " + KeyCondition(params, key);
  // An edited INTEGER PRIMARY KEY moves the rowid: the statement tells where the row went.
  if (!source.RowidName.empty()) sql += " RETURNING " + source.RowidName;
  if (Write(sql, params, source.RowidName.empty() ? nullptr : &key[0]) != 1)
    Fail("the record is no longer in table \"" + source.Table + "\"");
  if (source.RowidName.empty())  // an edited primary key finds the row from now on
    for (size_t k = 0; k < source.KeyFields.size(); ++k) key[k] = buffer_[source.KeyFields[k]];
  // Read again by the new key, because the table may store something else than was sent: text "5"
  // in an INTEGER column comes back as the number 5, and triggers may have changed other columns.
  recordset_->Rows[recNo_] = ReadBack(key);
}

void TADODataSet::InsertRow() {
  const TADOSourceTable& source = recordset_->Source;
  std::vector<TADOValue> params;
  std::string names, marks;
  for (size_t f = 0; f < buffer_.size(); ++f)
    if (changed_[f]) {
      names += (names.empty() ? "" : ", ") + QuoteName(source.Columns[f]);
      marks += marks.empty() ? "?" : ", ?";
      params.push_back(buffer_[f]);
    }
  std::string table = QuoteName(source.Schema) + "." + QuoteName(source.Table);
  // Leaving out unset fields lets the table's defaults apply to them; SQL has no empty column
  // list, hence DEFAULT VALUES when nothing was set.
  Write(names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                      : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")",
        params);
  std::vector<TADOValue> key;
  // Tables without a rowid do not update last_insert_rowid, so their key is taken from the values
  // entered.
  if (!source.RowidName.empty()) key.push_back(TADOValue::OfInt(sqlite3_last_insert_rowid(connection_->db_)));
  else for (int f : source.KeyFields) key.push_back(buffer_[f]);
  // The new row goes before the current one, or last when the dataset is past its end.
  recNo_ = eof_ ? int(recordset_->Rows.size()) : std::min(recNo_, int(recordset_->Rows.size()));
  // Both lists get their entry at the same index, after the database has accepted the row; a
  // failed insert leaves them untouched.
  recordset_->Rows.insert(recordset_->Rows.begin() + recNo_, ReadBack(key));
  recordset_->Keys.insert(recordset_->Keys.begin() + recNo_, std::move(key));
  eof_ = false;
}

int TADODataSet::Write(const std::string& sql, const std::vector<TADOValue>& params, TADOValue* returned) {
  sqlite3* db = connection_->Handle();
  Statement write;
  connection_->interruption_ = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &write.stmt, nullptr);
  connection_->RaiseInterruption();
  if (rc != SQLITE_OK) Fail(sqlite3_errmsg(db));
  for (size_t p = 0; p < params.size(); ++p) Bind(write.stmt, int(p + 1), params[p]);
  // Stepping goes on to the end even after a RETURNING row, because the statement is finished, and
  // its count valid, at SQLITE_DONE.
  while ((rc = sqlite3_step(write.stmt)) == SQLITE_ROW)
    if (returned) *returned = ColumnValue(write.stmt, 0);
  connection_->RaiseInterruption();
  if (rc != SQLITE_DONE) Fail(sqlite3_errmsg(db));
  // Rows changed by triggers or foreign key actions are not counted, so callers can compare the
  // result with 1.
  return sqlite3_changes(db);
}

std::vector<TADOValue> TADODataSet::ReadBack(const std::vector<TADOValue>& key) {
  const TADOSourceTable& source = recordset_->Source;
  std::string columns;
  for (const std::string& c : source.Columns) columns += (columns.empty() ? "" : ", ") + QuoteName(c);
  std::vector<TADOValue> params;
  std::string sql = "SELECT " + columns + " FROM " + QuoteName(source.Schema) + "." + QuoteName(source.Table) +
                    " WHERE " + KeyCondition(params, key);
  sqlite3* db = connection_->Handle();
  Statement read;
  // The write has already succeeded here, so a row that cannot be read back is shown as it was
  // entered.
  if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &read.stmt, nullptr) != SQLITE_OK) return buffer_;
  for (size_t p = 0; p < params.size(); ++p) Bind(read.stmt, int(p + 1), params[p]);
  if (sqlite3_step(read.stmt) != SQLITE_ROW) {
    connection_->RaiseInterruption();
    return buffer_;
  }
  std::vector<TADOValue> row;
  // The columns were selected in the order of source.Columns, so the values land under their own
  // fields.
  for (size_t c = 0; c < source.Columns.size(); ++c) row.push_back(ColumnValue(read.stmt, int(c)));
  return row;
}

const std::shared_ptr<TADOField>& TADODataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) Fail("List index out of bounds (" + std::to_string(index) + ")");
  return fields_[index];
}

std::shared_ptr<TADOField> TADODataSet::FindField(const std::string& name) const {
  // Names compare without regard to case, and the first of two equal names is found. FieldByName
  // searches the same way but throws where this returns null.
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
