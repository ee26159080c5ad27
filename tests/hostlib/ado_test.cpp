// Unit ADO run by scripts against a real SQLite file in a scratch folder: tables made and filled
// through SQL, rows walked, fields of every storage class read as each type, nulls, field
// addressing by position and by name, the option list, transactions, errors with SQLite's message,
// components that outlive their script objects or go before them, rows written back by Post and
// Delete (or refused, naming why) inside or outside a transaction, and hostile queries: endless ones
// stopped at the run's time limit, and more rows than a dataset may hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Scripts run against a SQLite file in a scratch folder, and a test compares the whole output with
// one expected string. In that string, text after a "|" is the message of the error that ended the
// script; errors the script catches itself are printed as ordinary lines.
class AdoTest : public ::testing::Test {
protected:
  // The process id keeps parallel test processes apart. Tests of one process reuse the same path,
  // so leftovers are removed before the folder is made.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_ado_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Db() const { return (dir_ / "game.db").string(); }
  // Runs `body` with `db` connected to the scratch database holding table t(a..e) of three rows.
  std::string Run(const std::string& body) {
    // The table is created if absent and then emptied, so a second Run on the same file starts
    // from the same three rows. SQL quotes are doubled because the statements sit inside the
    // script's own quoted strings.
    return testing::RunWithHostUnits(
        "var db: TADOConnection; db := TADOConnection.Create('Provider=SQLite;Data Source=" + Db() + "');\r\n"
        "db.ExecuteSQL('create table if not exists t(id integer, name text, score real, pic blob, note text)');\r\n"
        "db.ExecuteSQL('delete from t');\r\n"
        "db.ExecuteSQL('insert into t values (1, ''a'', 1.5, x''00ff41'', null), (2, ''b'', 2.25, null, ''x''),"
        " (3, ''c'', -3, null, null)');\r\n" +
        body);
  }

  fs::path dir_;
};

// Column names match without regard to case ('ID' finds id). The blob x'00ff41' reads as a string
// of length 3, so its leading zero byte does not cut it short. The DataType numbers expected here
// are 15 for the blob, 3 for integer, 1 for text and 6 for real.
TEST_F(AdoTest, WalksRowsAndReadsFieldsOfEachType) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select * from t order by id');\r\n"
                "Print(ds.RecordCount); Print(' '); Print(ds.FieldCount); Print(' '); PrintLn(ds.Eof);\r\n"
                "while not ds.Eof do begin\r\n"
                "  Print(ds.FieldByName('ID').AsInteger); Print(':'); Print(ds.FieldAsString['name']); Print(':');"
                " Print(ds.FieldAsFloat[2]); Print(':'); Print(ds.FieldIsNull['note']); Print(':'); Print(ds.GetField(4).IsNull); Print(';');\r\n"
                "  ds.Next;\r\n"
                "end;\r\n"
                "PrintLn('');\r\n"
                "ds.First;\r\n"
                "var pic: TDBField; pic := ds.FieldByName('pic');\r\n"
                "Print(Length(pic.AsString)); Print(' '); Print(pic.DataType); Print(' '); Print(pic.DataSize); Print(' '); PrintLn(pic.FieldName);\r\n"
                "Print(ds.Fields[0].DataType); Print(' '); Print(ds.Fields[1].DataType); Print(' '); PrintLn(ds.Fields[2].DataType);\r\n"
                "Print(ds.FieldAsVariant[0] + 1); Print(' '); Print(ds.FieldAsVariant['score'] * 2); Print(' '); PrintLn(VarIsNull(ds.FieldAsVariant['note']))"),
            "3 5 False\r\n1:a:1.5:True:True;2:b:2.25:False:False;3:c:-3:True:True;\r\n"
            "3 15 3 pic\r\n3 1 6\r\n2 3 True\r\n");
}

// First and Last answer False on a dataset with rows, and First answers True on an empty one; Next
// answers True while it reaches a row. Three rows therefore give False, True, True, False, and
// then Eof is True. GetHTMLCombo walks from the current row to the end, so a second call without
// First returns an empty string.
TEST_F(AdoTest, MovesAsTheDatasetFlagsSay) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.Execute('select name from t order by id');\r\n"
                "Print(ds.First); Print(ds.Next); Print(ds.Next); Print(ds.Next); PrintLn(ds.Eof);\r\n"
                "ds := db.GetDataset('select name from t order by id');\r\n"
                "Print(ds.Last); Print(' '); PrintLn(ds.FieldAsString[0]);\r\n"
                "var empty: TADODataset; empty := db.GetDataset('select * from t where id > 9');\r\n"
                "Print(empty.First); Print(' '); Print(empty.RecordCount); Print(' '); PrintLn(empty.FieldIsNull[0]);\r\n"
                "ds := db.GetDataset('select name from t order by id');\r\n"
                "Print(ds.GetHTMLCombo('b')); Print(' '); Print(ds.Eof); Print(' ['); Print(ds.GetHTMLCombo('b')); PrintLn(']')"),
            "FalseTrueTrueFalseTrue\r\nFalse c\r\nTrue 0 True\r\n"
            "<OPTION>a</OPTION><OPTION SELECTED>b</OPTION><OPTION>c</OPTION> True []\r\n");
}

// A number addresses a column by position and a string by name. The first column is itself named
// "0", so 0 and '0' both read "a", while position 1 reads the id. An unknown name raises an error
// that ends the script.
TEST_F(AdoTest, IndexByPositionOrByName) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select name as \"0\", id from t order by id');\r\n"
                "Print(ds.GetFieldAsString(0)); Print(' '); Print(ds.GetFieldAsString('0')); Print(' '); PrintLn(ds.GetFieldAsString(1));\r\n"
                "ds.GetFieldAsString('nothing');"),
            "a a 1\r\n|Database \"" + Db() + "\": Field 'nothing' not found");
}

// The dataset counts towards the connection before it is opened. State goes from 1 to 0 on Close.
// After Free the script variable still exists, but using it raises an error instead of touching
// the freed object.
TEST_F(AdoTest, DatasetMadeByTheScriptOverAConnection) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := TADODataset.Create;\r\n"
                "ds.Connection := db;\r\n"
                "ds.sql := 'select count(*) as n from t';\r\n"
                "Print(ds.sql); Print(' '); PrintLn(db.DatasetCount);\r\n"
                "ds.Open;\r\n"
                "Print(ds.FieldByName('n').Value); Print(' '); Print(db.State); Print(' '); PrintLn(db.CommandTimeout);\r\n"
                "db.Close;\r\n"
                "PrintLn(db.State);\r\n"
                "ds.Free;\r\n"
                "ds.Open;"),
            "select count(*) as n from t 1\r\n3 1 30\r\n0\r\n|Invalid external object.");
}

// The rolled-back delete leaves row 1 in place and the committed one removes row 2, which leaves
// ids 1 and 3.
TEST_F(AdoTest, TransactionsCommitAndRollBack) {
  EXPECT_EQ(Run("db.BeginTrans;\r\n"
                "db.ExecuteSQL('delete from t where id = 1');\r\n"
                "db.RollbackTrans;\r\n"
                "db.BeginTrans;\r\n"
                "db.ExecuteSQL('delete from t where id = 2');\r\n"
                "db.CommitTrans;\r\n"
                "PrintLn(db.Execute('select group_concat(id) as ids from t').FieldAsString['ids']);"),
            "1,3\r\n");
}

TEST_F(AdoTest, ErrorsCarryTheFileAndSQLitesMessage) {
  EXPECT_EQ(Run("db.ExecuteSQL('selec 1');"),
            "|Database \"" + Db() + "\": near \"selec\": syntax error");
  // SQLite creates a missing file but not a missing folder, so a path below the absent "no" folder
  // makes opening fail. The string also has no Provider or Data Source key: a bare path is
  // accepted.
  std::string missing = (dir_ / "no" / "such.db").string();
  EXPECT_EQ(testing::RunWithHostUnits("var db: TADOConnection; db := TADOConnection.Create('" + missing + "');"),
            "|Cannot open database \"" + missing +
                "\": unable to open database file");
  // The message names the provider alone; the rest of the connection string, password included,
  // must not appear in it.
  EXPECT_EQ(testing::RunWithHostUnits("var db: TADOConnection; db := TADOConnection.Create('Provider=SQLOLEDB;Password=hunter2');"),
            "|Provider \"SQLOLEDB\" is not supported: only SQLite databases can be opened"
            "");
}

// Creating a connection from an empty string opens nothing, so State is 0, yet Version can already
// be read. Its first seven characters are compared, which keeps the test independent of the SQLite
// release.
TEST_F(AdoTest, EmptyConnectionStringStaysClosedUntilOpened) {
  EXPECT_EQ(Run("var late: TADOConnection; late := TADOConnection.Create('');\r\n"
                "Print(late.State); Print(' '); PrintLn(Copy(late.Version, 1, 7));\r\n"
                "late.ConnectionString := '" + Db() + "';\r\n"
                "late.Open;\r\n"
                "Print(late.State); Print(' '); PrintLn(late.Execute('select count(*) from t').GetFieldAsInteger(0))"),
            "0 SQLite \r\n1 3\r\n");
}

// Freeing the connection invalidates both the dataset and the field taken from it. The first error
// is caught and printed; the second ends the script and so follows the bar.
TEST_F(AdoTest, FreeingAConnectionFreesItsDatasetsAndFields) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select id from t');\r\n"
                "var f: TDBField; f := ds.Fields[0];\r\n"
                "db.Free;\r\n"
                "try ds.Next; except on E: Exception do PrintLn(E.Message); end;\r\n"
                "f.AsInteger;"),
            "Invalid external object.\r\n|Invalid external object.");
}

// Assigning a field outside edit mode raises an error. After Edit the new value is visible through
// the dataset, and Cancel restores the old one. Post after Cancel writes nothing and raises
// nothing, so the dataset and the table both still give "a", printed together as "aa".
TEST_F(AdoTest, EditingIsBufferedUntilPostOrCancel) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select id, name from t order by id');\r\n"
                "try ds.FieldAsString['name'] := 'z'; except on E: Exception do PrintLn(E.Message); end;\r\n"
                "ds.Edit;\r\n"
                "ds.FieldAsString['name'] := 'z';\r\n"
                "ds.SetField(0, ds.Fields[0]);\r\n"
                "PrintLn(ds.FieldAsString['name']);\r\n"
                "ds.Cancel;\r\n"
                "ds.Post;\r\n"
                "PrintLn(ds.FieldAsString['name'] + db.Execute('select name from t where id = 1').FieldAsString[0]);"),
            "Database \"" + Db() + "\": field \"name\": dataset not in edit or insert mode\r\nz\r\naa\r\n");
}

// Script that prints the scratch table's rows as "id:name;" in id order, read through a connection of
// its own (`n` tells its variables apart from another listing's in the same script).
std::string ListRows(int n = 0) {
  // A script cannot use one listing twice under the same variable names, so callers that list
  // twice pass different numbers.
  std::string check = "check" + std::to_string(n), rows = "rows" + std::to_string(n);
  // A separate connection sees committed changes alone, which lets a listing tell written rows
  // from pending ones. The surrounding script must have a connection named db.
  return "var " + check + ": TADOConnection; " + check + " := TADOConnection.Create(db.ConnectionString);\r\n"
         "var " + rows + ": TADODataset; " + rows + " := " + check + ".GetDataset('select id, name from t order by id');\r\n"
         "while not " + rows + ".Eof do begin Print(" + rows + ".FieldAsString['id'] + ':' + " + rows +
         ".FieldAsString['name'] + ';'); " + rows + ".Next; end;\r\n"
         "PrintLn('');\r\n";
}

// The rows arrive as 3, 2, 1. Row 3 gets a name with both kinds of quote, and deleting row 2 moves
// the dataset on to row 1 with 2 rows left. The new rows take rowids 4 and 5, and the second is
// read back through column r although nothing was assigned to it. Its null id sorts first in the
// listing, as ":;".
TEST_F(AdoTest, PostAndDeleteWriteRowsBackByRowid) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select name, id, rowid as r from t where id < 9 order by id desc');\r\n"
                "ds.Edit; ds.FieldAsString['name'] := 'c''s \"x\"'; ds.Post;\r\n"
                "ds.Next;\r\n"
                "ds.Delete;\r\n"
                "Print(ds.FieldAsString['name']); Print(' '); PrintLn(ds.RecordCount);\r\n"
                "ds.Insert; ds.FieldAsInteger['id'] := 7; ds.FieldAsString['name'] := 'n'; ds.Post;\r\n"
                "Print(ds.FieldAsString['name']); Print(' '); Print(ds.FieldIsNull['id']); Print(' '); PrintLn(ds.RecordCount);\r\n"
                "ds.Insert; ds.Post; Print(ds.FieldAsInteger['r']); Print(' ');\r\n" + ListRows() +
                "PrintLn(db.Execute('select count(*) from t where id is null and name is null').FieldAsInteger[0]);"),
            "a 2\r\nn False 3\r\n5 :;1:a;3:c's \"x\";7:n;\r\n1\r\n");
}

// Rows 1 and 2 vanish behind the dataset's back. Post on the first and Delete on the second must
// both raise, since a statement that matches no row is no error to SQLite itself. The failed
// Delete also leaves the dataset's own count at 3.
TEST_F(AdoTest, WritingARowThatIsGoneFailsInsteadOfPassingForDone) {
  std::string gone = "Database \"" + Db() + "\": the record is no longer in table \"t\"\r\n";
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select * from t order by id');\r\n"
                "db.ExecuteSQL('delete from t where id < 3');\r\n"
                "ds.Edit; ds.FieldAsString['name'] := 'z';\r\n"
                "try ds.Post; except on E: Exception do PrintLn(E.Message); end;\r\n"
                "ds.Cancel; ds.Next;\r\n"
                "try ds.Delete; except on E: Exception do PrintLn(E.Message); end;\r\n"
                "Print(ds.RecordCount); Print(' ');\r\n" + ListRows()),
            gone + gone + "3 3:c;\r\n");
}

// An integer primary key is the rowid itself, so changing id from 1 to 10 changes the key by which
// the row is found; the second Post must look for 10. The row inserted without an id gets 11, one
// above the largest, and the dataset reads it back. Deleting the first row then removes 10 and
// leaves 2 and 11.
TEST_F(AdoTest, EditingTheRowidAliasKeepsTrackOfTheRow) {
  EXPECT_EQ(Run("db.ExecuteSQL('create table p(id integer primary key, v text)');\r\n"
                "db.ExecuteSQL('insert into p values (1, ''x''), (2, ''y'')');\r\n"
                "var ds: TADODataset; ds := db.GetDataset('select v, id from p order by id');\r\n"
                "ds.Edit; ds.FieldAsInteger['id'] := 10; ds.Post;\r\n"
                "ds.Edit; ds.FieldAsString['v'] := 'z'; ds.Post;\r\n"
                "ds.Last; ds.Insert; ds.FieldAsString['v'] := 'w'; ds.Post;\r\n"
                "Print(ds.FieldAsInteger['id']); Print(' ');\r\n"
                "ds.First; ds.Delete;\r\n"
                "PrintLn(db.Execute('select group_concat(id || v) from (select * from p order by id)').FieldAsString[0]);"),
            "11 2y,11w\r\n");
}

// Such a table has no rowid, so rows are found by the key pair (k1, k2). After k2 goes from 1 to 5
// the next Post must look for ('a', 5). A query that leaves out key columns can still be read, but
// a write is refused with the first missing column named.
TEST_F(AdoTest, TablesWithoutRowidAreKeyedByTheirPrimaryKey) {
  EXPECT_EQ(Run("db.ExecuteSQL('create table u(k1 text, k2 integer, v text, primary key (k1, k2)) without rowid');\r\n"
                "db.ExecuteSQL('insert into u values (''a'', 1, ''x''), (''a'', 2, ''y'')');\r\n"
                "var ds: TADODataset; ds := db.GetDataset('select k2, v, k1 from u order by k2');\r\n"
                "ds.Edit; ds.FieldAsInteger['k2'] := 5; ds.Post;\r\n"
                "ds.Edit; ds.FieldAsString['v'] := 'z'; ds.Post;\r\n"
                "ds.Next; ds.Delete;\r\n"
                "ds.Insert; ds.FieldAsString['k1'] := 'b'; ds.FieldAsInteger['k2'] := 1; ds.Post;\r\n"
                "PrintLn(db.Execute('select group_concat(k1 || k2 || ifnull(v, ''-''), '','') from u').FieldAsString[0]);\r\n"
                "ds := db.GetDataset('select v from u');\r\n"
                "ds.Delete;"),
            "a5z,b1-\r\n|Database \"" + Db() +
                "\": the dataset \"select v from u\" is read-only: it lacks column \"k1\" of table \"u\"'s primary key");
}

TEST_F(AdoTest, DatasetsNotTracedToOneTableRefuseByName) {
  // The first query takes its columns from t alone and is still refused because it joins t2; the
  // fourth is refused for the columns themselves. Each reason is matched word for word.
  struct Case {
    const char* sql;
    const char* reason;
  } cases[] = {
      {"select t.id, t.name from t join t2 on t2.id = t.id", "it reads more than one table"},
      {"select a.id, b.name from t a join t b on a.id = b.id + 1", "it reads its table more than once"},
      {"select id, name || '!' as loud from t", "column \"loud\" is not a column of a table"},
      {"select t.id, t2.id from t, t2", "its columns come from more than one table"},
      {"select id, name from v", "it reads the view \"v\""},
      {"select distinct name from t", "its rows are not single rows of the table (DISTINCT)"},
      {"select id from t group by id", "its rows are not single rows of the table (GROUP)"},
      {"select id from t union all select id from t", "its rows are not single rows of the table (UNION)"},
  };
  // The row with id 1 in t2 gives the joins a match, so those datasets have a current row to edit
  // and delete.
  std::string setup = "db.ExecuteSQL('create table t2(id integer primary key); insert into t2 values (1)');\r\n"
                      "db.ExecuteSQL('create view v as select * from t');\r\n"
                      "var ds: TADODataset;\r\n";
  std::string script = setup, expected;
  for (const Case& c : cases) {
    std::string quoted;
    // The query goes into a quoted script string, so its single quotes are doubled: '!' becomes
    // ''!''. The expected message below uses the plain text.
    for (const char* p = c.sql; *p; ++p) quoted += *p == '\'' ? "''" : std::string(1, *p);
    // Edit stands outside the try because it is accepted even on a read-only dataset; the refusal
    // comes from Post. Cancel then leaves edit mode, so that Delete is tried from the normal
    // state.
    script += "ds := db.GetDataset('" + quoted + "');\r\n"
              "ds.Edit; try ds.Post; except on E: Exception do PrintLn(E.Message); end; ds.Cancel;\r\n"
              "try ds.Delete; except on E: Exception do PrintLn(E.Message); end;\r\n";
    std::string message = "Database \"" + Db() + "\": the dataset \"" + c.sql + "\" is read-only: " + c.reason + "\r\n";
    // Post and Delete must give the same message, hence twice per query.
    expected += message + message;
  }
  // The closing listing shows that none of the refused writes reached the table.
  EXPECT_EQ(Run(script + ListRows()), expected + "1:a;2:b;3:c;\r\n");
}

TEST_F(AdoTest, WritesInsideARolledBackTransactionLeaveTheFileUnchanged) {
  // The empty body just creates and fills the database file.
  ASSERT_EQ(Run(""), "");
  auto bytes = [&] {
    std::ifstream in(Db(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string before = bytes();
  // Edits row 1, deletes row 2 and inserts row 8, so all three kinds of write happen inside the
  // transaction.
  std::string changes =
      "var ds: TADODataset; ds := db.GetDataset('select * from t order by id');\r\n"
      "ds.Edit; ds.FieldAsString['name'] := 'z'; ds.Post;\r\n"
      "ds.Next; ds.Delete;\r\n"
      "ds.Insert; ds.FieldAsInteger['id'] := 8; ds.Post;\r\n";
  // Reads through the script's own connection, which sees its uncommitted changes; ListRows reads
  // through another, which does not.
  const char* kOwnIds = "PrintLn(db.Execute('select group_concat(id) from (select id from t order by id)').FieldAsString[0]);\r\n";
  // Run is not used from here on, because its setup statements would refill the table and change
  // the file being compared.
  std::string open = "var db: TADOConnection; db := TADOConnection.Create('" + Db() + "');\r\n";
  // Inside the transaction the own connection sees 1,3,8 while the other still sees the three old
  // rows. After the rollback both agree on the old rows.
  EXPECT_EQ(testing::RunWithHostUnits(open + "db.BeginTrans;\r\n" + changes + kOwnIds + ListRows(1) + "db.RollbackTrans;\r\n" + kOwnIds + ListRows(2)),
            "1,3,8\r\n1:a;2:b;3:c;\r\n1,2,3\r\n1:a;2:b;3:c;\r\n");
  // The comparison is byte for byte, so a write that was made and later undone with different file
  // contents would fail here too.
  EXPECT_EQ(bytes(), before);
  // The same changes followed by a commit do reach the file, which shows that the rollback above
  // had something to undo. Row 8 has a null name, printed as nothing.
  EXPECT_EQ(testing::RunWithHostUnits(open + "db.BeginTrans;\r\n" + changes + "db.CommitTrans;\r\n" + ListRows()),
            "1:z;3:c;8:;\r\n");
}

// The typeof list checks how SQLite stored the values, not just how they read back. The float 1e15
// becomes an integer through the column's affinity, the date is stored as a real because its time
// is a fraction of a day, and True is stored as an integer yet reads back as True. The blob is
// copied from another dataset's field and must keep its zero byte, as the hex 00FF41 shows.
TEST_F(AdoTest, ValuesOfEveryFieldTypeAndNullRoundTrip) {
  EXPECT_EQ(Run("db.ExecuteSQL('create table w(i integer, big integer, r real, s text, b blob, d datetime, f boolean, n text)');\r\n"
                "var ds: TADODataset; ds := db.GetDataset('select * from w');\r\n"
                "var pics: TADODataset; pics := db.GetDataset('select pic from t where id = 1');\r\n"
                "ds.Insert;\r\n"
                "ds.FieldAsInteger['i'] := -2147483647;\r\n"
                "ds.FieldAsVariant['big'] := 1e15;\r\n"
                "ds.FieldAsFloat['r'] := 0.1;\r\n"
                "ds.FieldAsString['s'] := 'it''s' + #9 + 'ok';\r\n"
                "ds.SetField(4, pics.Fields[0]);\r\n"
                "ds.FieldAsDateTime['d'] := EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0);\r\n"
                "ds.FieldAsVariant['f'] := True;\r\n"
                "ds.FieldAsVariant['n'] := Null;\r\n"
                "ds.Post;\r\n"
                "ds := db.GetDataset('select * from w');\r\n"
                "Print(ds.FieldAsInteger['i']); Print(' '); Print(ds.FieldAsFloat['big']); Print(' '); Print(ds.FieldAsFloat['r']); Print(' ');\r\n"
                "Print(ds.FieldAsString['s']); Print(' '); Print(Length(ds.FieldAsString['b'])); Print(' ');\r\n"
                "Print(ds.FieldByName('b').DataType); Print(' '); Print(DateTimeToStr(ds.FieldAsDateTime['d'])); Print(' ');\r\n"
                "Print(ds.FieldAsVariant['f']); Print(' '); PrintLn(ds.FieldIsNull['n']);\r\n"
                "PrintLn(db.Execute('select typeof(i) || typeof(big) || typeof(r) || typeof(s) || typeof(b) || typeof(d) || typeof(f) || typeof(n) || hex(b) from w').FieldAsString[0]);"),
            "-2147483647 1E15 0.1 it's\tok 3 15 2024-02-29 13:45:30 True True\r\n"
            "integerintegerrealtextblobrealintegernull00FF41\r\n");
}

TEST_F(AdoTest, AnEndlessQueryEndsAtTheRunsTimeLimit) {
  // The count can't produce its single row until the recursion ends, so the limit has to interrupt
  // SQLite while it is still working on the first step.
  const std::string endless = "'with recursive r(n) as (select 1 union all select n + 1 from r) select count(*) from r'";
  struct Case { std::string call; const char* stoppedAt; };
  for (const auto& [call, stoppedAt] : {Case{"db.ExecuteSQL(" + endless + ");", "[line: 2, column: 4]"},
                                        {"ds := db.GetDataset(" + endless + ");", "[line: 2, column: 10]"},
                                        {"db.Execute(" + endless + ").Free;", "[line: 2, column: 4]"}}) {
    // If the stop were taken for an ordinary failed statement and the script went on, the last
    // line would print and break the comparison.
    std::string out = testing::RunWithHostUnitsFor(
        1, "var db: TADOConnection; var ds: TADODataset; db := TADOConnection.Create('" + Db() + "');\r\n" + call +
               "\r\nPrintLn('not reached');");
    EXPECT_EQ(out, std::string("|Runtime Error: Script was stopped. ") + stoppedAt) << call;
  }
}

TEST_F(AdoTest, RowsPastADatasetsMemoryBudgetAreRefusedNamingTheQuery) {
  // A million rows of one number take about 100 MB as a dataset holds them. (A script's messages
  // cut quoted parts to 64 characters.)
  const std::string many = "with recursive r(n) as (select 1 union all select n + 1 from r limit 1000000) select n from r";
  // The same query passes through ExecuteSQL and prints "run", so the refusal comes from the rows
  // the dataset holds and not from the query. The limit in the message is 64 x 1024 x 1024 bytes.
  EXPECT_EQ(Run("db.ExecuteSQL('" + many + "');\r\n"  // keeps no rows
                "PrintLn('run');\r\n"
                "db.GetDataset('" + many + "');"),
            "run\r\n|Database \"" + Db() + "\": the rows of \"" + many.substr(0, 64) + "...\" take more than 67108864 bytes");
}

}  // namespace
}  // namespace kv
