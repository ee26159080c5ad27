// Unit ADO run by scripts against a real SQLite file in a scratch folder: tables made and filled
// through SQL, rows walked, fields of every storage class read as each type, nulls, field
// addressing by position and by name, the option list, transactions, errors with SQLite's message,
// and components that outlive their script objects or go before them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host_fixture.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class AdoTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_ado_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Db() const { return (dir_ / "game.db").string(); }
  // Runs `body` with `db` connected to the scratch database holding table t(a..e) of three rows.
  std::string Run(const std::string& body) {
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

TEST_F(AdoTest, IndexByPositionOrByName) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select name as \"0\", id from t order by id');\r\n"
                "Print(ds.GetFieldAsString(0)); Print(' '); Print(ds.GetFieldAsString('0')); Print(' '); PrintLn(ds.GetFieldAsString(1));\r\n"
                "ds.GetFieldAsString('nothing');"),
            "a a 1\r\n|Database \"" + Db() + "\": Field 'nothing' not found");
}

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
  std::string missing = (dir_ / "no" / "such.db").string();
  EXPECT_EQ(testing::RunWithHostUnits("var db: TADOConnection; db := TADOConnection.Create('" + missing + "');"),
            "|Cannot open database \"" + missing +
                "\": unable to open database file");
  EXPECT_EQ(testing::RunWithHostUnits("var db: TADOConnection; db := TADOConnection.Create('Provider=SQLOLEDB;Password=hunter2');"),
            "|Provider \"SQLOLEDB\" is not supported: only SQLite databases can be opened"
            "");
}

TEST_F(AdoTest, EmptyConnectionStringStaysClosedUntilOpened) {
  EXPECT_EQ(Run("var late: TADOConnection; late := TADOConnection.Create('');\r\n"
                "Print(late.State); Print(' '); PrintLn(Copy(late.Version, 1, 7));\r\n"
                "late.ConnectionString := '" + Db() + "';\r\n"
                "late.Open;\r\n"
                "Print(late.State); Print(' '); PrintLn(late.Execute('select count(*) from t').GetFieldAsInteger(0))"),
            "0 SQLite \r\n1 3\r\n");
}

TEST_F(AdoTest, FreeingAConnectionFreesItsDatasetsAndFields) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select id from t');\r\n"
                "var f: TDBField; f := ds.Fields[0];\r\n"
                "db.Free;\r\n"
                "try ds.Next; except on E: Exception do PrintLn(E.Message); end;\r\n"
                "f.AsInteger;"),
            "Invalid external object.\r\n|Invalid external object.");
}

TEST_F(AdoTest, EditingIsBufferedAndPostRefuses) {
  EXPECT_EQ(Run("var ds: TADODataset; ds := db.GetDataset('select id, name from t order by id');\r\n"
                "try ds.FieldAsString['name'] := 'z'; except on E: Exception do PrintLn(E.Message); end;\r\n"
                "ds.Edit;\r\n"
                "ds.FieldAsString['name'] := 'z';\r\n"
                "ds.SetField(0, ds.Fields[0]);\r\n"
                "PrintLn(ds.FieldAsString['name']);\r\n"
                "try ds.Post; except on E: Exception do PrintLn(E.Message); end;\r\n"
                "ds.Cancel;\r\n"
                "PrintLn(ds.FieldAsString['name']);"),
            "Database \"" + Db() + "\": field \"name\": dataset not in edit or insert mode\r\nz\r\n"
            "Database \"" + Db() + "\": the dataset is read-only: change the database with SQL\r\na\r\n");
}

}  // namespace
}  // namespace kv
