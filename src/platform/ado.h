// ADO-shaped database components over SQLite 3: a connection names a database file, a dataset
// holds the rows of one query on the client side and walks them, a field reads and writes one
// column of the current row.
//
// Connection strings: "Provider=SQLite;Data Source=<file>" (keys in any case, the provider may be
// left out), or the bare file name. Any other provider fails with an error naming it. Errors name
// the database file and SQLite's message, never the connection string (it may hold a password).
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"

struct sqlite3;

namespace kv {

KV_EXCEPTION(EDatabaseError, Exception);

// One value of a row: SQLite's storage classes.
struct TADOValue {
  enum TKind : uint8_t { Null, Integer, Float, Text, Blob };
  TKind Kind = Null;
  int64_t Int = 0;
  double Real = 0;
  std::string Bytes;  // Text and Blob

  static TADOValue OfInt(int64_t v) { return {Integer, v, 0, {}}; }
  static TADOValue OfFloat(double v) { return {Float, 0, v, {}}; }
  static TADOValue OfText(std::string v) { return {Text, 0, 0, std::move(v)}; }
};

// The field types a dataset reports (the numbering scripts see).
enum TFieldType : int {
  ftUnknown = 0, ftString = 1, ftInteger = 3, ftBoolean = 5, ftFloat = 6, ftDateTime = 11,
  ftBlob = 15, ftLargeint = 25,
};

// The table a query's rows were read from, when each row is one row of it.
struct TADOSourceTable {
  std::string Schema;
  std::string Table;
  std::vector<std::string> Columns;  // the table column behind each field
  std::string RowidName;             // the rowid's name when rows are keyed by it (empty: by KeyFields)
  std::vector<int> KeyFields;        // the fields holding the primary key, when not keyed by the rowid
};

// The rows one statement returned, with its column names and declared types, and, when the rows can
// be written back, the table they came from and each row's key (Keys runs parallel to Rows).
struct TADORecordset {
  std::vector<std::string> Names;
  std::vector<std::string> DeclaredTypes;
  std::vector<std::vector<TADOValue>> Rows;
  std::string Sql;             // the statement's text
  std::string ReadOnlyReason;  // why the rows cannot be written back (empty: they can)
  TADOSourceTable Source;
  std::vector<std::vector<TADOValue>> Keys;
};

enum TObjectState { stClosed, stOpen, stConnecting, stExecuting, stFetching };
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TADODataSet;

class TADOConnection : public TComponent {
public:
  explicit TADOConnection(TComponent* owner = nullptr);
  ~TADOConnection() override;

  const std::string& ConnectionString() const { return connectionString_; }
  void SetConnectionString(const std::string& value);  // closes an open connection first
  // The database file the connection string names.
  std::string DatabaseFile() const;

  void Open();  // creates the file when it does not exist
  void Close();
  bool Connected() const { return db_ != nullptr; }
  // Bit set of TObjectState values.
  unsigned State() const { return Connected() ? 1u << stOpen : 1u << stClosed; }
  std::string Version() const;

  // Runs every statement of `sql`; the rows of the last one that returns columns. Rows past
  // MaxResultBytes end it with an error naming the query.
  std::shared_ptr<TADORecordset> Execute(const std::string& sql);
  // Runs every statement of `sql`, keeping no rows; the number of rows the last one changed.
  int ExecuteNoRecords(const std::string& sql);

  // Called every kPollSteps steps of SQLite's machine while a statement runs (the script host's
  // stop request and time limit); its exception interrupts the statement and reaches the caller.
  std::function<void()> OnPoll;
  static constexpr int kPollSteps = 4096;
  // The memory the rows of one query may take (as counted by ResultBytes); more fails.
  int64_t MaxResultBytes = int64_t(64) << 20;

  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  int CommandTimeout() const { return commandTimeout_; }  // seconds a statement waits for a lock
  void SetCommandTimeout(int seconds);

  int DataSetCount() const { return int(dataSets_.size()); }

private:
  friend class TADODataSet;
  sqlite3* Handle();  // opens on demand
  [[noreturn]] void Fail(const std::string& what) const;
  std::shared_ptr<TADORecordset> Run(const std::string& sql, bool keepRows);
  static int Progress(void* connection);
  // An exception OnPoll raised inside SQLite, which interrupted the statement: raised again here.
  void RaiseInterruption();

  std::string connectionString_;
  int commandTimeout_ = 30;
  sqlite3* db_ = nullptr;
  std::vector<TADODataSet*> dataSets_;
  std::exception_ptr interruption_;
};

// A column of a dataset; the dataset holds it (shared, so that others can tell when it is gone).
class TADOField {
public:
  TADOField(TADODataSet& dataSet, int index, std::string name, TFieldType type)
      : dataSet_(dataSet), index_(index), name_(std::move(name)), type_(type) {}

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int DataSize() const;

  // The value in the current record (Null with none).
  const TADOValue& Value() const;
  void SetValue(TADOValue value);  // only while editing or inserting
  bool IsNull() const { return Value().Kind == TADOValue::Null; }
  std::string AsString() const;
  void SetAsString(const std::string& value) { SetValue(TADOValue::OfText(value)); }
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value) { SetValue(TADOValue::OfInt(value)); }
  double AsFloat() const;
  void SetAsFloat(double value) { SetValue(TADOValue::OfFloat(value)); }
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value) { SetValue(TADOValue::OfFloat(value)); }

private:
  [[noreturn]] void Fail(const std::string& what) const;

  TADODataSet& dataSet_;
  int index_;
  std::string name_;
  TFieldType type_;
};

// A client-side dataset over the rows of one query. Rows are read whole when it opens (within the
// connection's MaxResultBytes). When every
// column comes from one table and each row carries its key (the rowid, or the primary key of a table
// without rowid), Post writes an edited or inserted row and Delete removes one, each as one
// parameterised statement on the connection (part of its transaction when one is open). Other
// datasets refuse both with the reason.
class TADODataSet : public TComponent {
public:
  explicit TADODataSet(TComponent* owner = nullptr);
  ~TADODataSet() override;

  TADOConnection* Connection() const { return connection_; }
  void SetConnection(TADOConnection* connection);
  const std::string& CommandText() const { return commandText_; }
  void SetCommandText(const std::string& sql) { commandText_ = sql; }
  int CommandTimeout() const { return commandTimeout_; }
  void SetCommandTimeout(int seconds) { commandTimeout_ = seconds; }

  // Takes over rows already fetched (as a connection's Execute gives them); the dataset opens.
  void SetRecordset(std::shared_ptr<TADORecordset> recordset);
  void Open();  // runs the command text on the connection
  void Close();
  bool Active() const { return recordset_ != nullptr; }
  TDataSetState State() const { return state_; }

  void First();
  void Next();
  void Last();
  bool Eof() const { return eof_; }
  int RecordCount() const;

  void Edit();
  void Insert();
  void Post();  // writes the edited or inserted record to its table
  void Cancel();
  void Delete();  // removes the current record from its table

  int FieldCount() const { return int(fields_.size()); }
  const std::shared_ptr<TADOField>& Fields(int index) const;
  std::shared_ptr<TADOField> FindField(const std::string& name) const;  // ignoring letter case
  const std::shared_ptr<TADOField>& FieldByName(const std::string& name) const;

private:
  friend class TADOField;
  void CheckActive() const;
  void CheckBrowse() const;
  [[noreturn]] void Fail(const std::string& what) const;
  std::string Where() const;
  void CheckWritable() const;  // fails naming the dataset and why its rows cannot be written back
  // The WHERE condition that finds the row with `key`; its values go onto `params`.
  std::string KeyCondition(std::vector<TADOValue>& params, const std::vector<TADOValue>& key) const;
  void UpdateRow();  // writes the assigned fields of the edited row
  void InsertRow();  // inserts the assigned fields as a new row before the current one
  // Runs one write on the connection; the number of rows it changed (and into `returned`, the first
  // column of what a RETURNING clause gave).
  int Write(const std::string& sql, const std::vector<TADOValue>& params, TADOValue* returned = nullptr);
  // The row of the table with `key`, in field order (the buffer when it cannot be read back).
  std::vector<TADOValue> ReadBack(const std::vector<TADOValue>& key);

  TADOConnection* connection_ = nullptr;
  std::string commandText_;
  int commandTimeout_ = 30;
  std::shared_ptr<TADORecordset> recordset_;
  std::vector<std::shared_ptr<TADOField>> fields_;
  int recNo_ = 0;
  bool eof_ = true;
  TDataSetState state_ = dsInactive;
  std::vector<TADOValue> buffer_;  // the record being edited or inserted
  std::vector<bool> changed_;      // the buffer's fields the script assigned
};

}  // namespace kv
