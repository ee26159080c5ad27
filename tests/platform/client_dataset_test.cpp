// The client dataset over real table files: the open-filter-read-close protocol, null reads, field
// errors, the cache keyed by file stamp, and atomic writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/client_dataset.h"
#include "platform/datapacket.h"
#include "platform/filter_expression.h"
#include "platform/table_cache.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Gives each test a game folder of its own holding one small material table, written through the
// dataset class itself. SetUp points the global game folder there, so tests open the table by its
// content path, while diskPath_ lets them replace, move or parse the same file behind the
// dataset's back. The expected values in the tests all come from the four rows written here, so a
// change to a row must be followed through them.
class ClientDataSetTest : public testing::Test {
protected:
  void SetUp() override {
    // The running test's name is part of the path, which keeps the tests' folders apart.
    dir_ = fs::path(KV_BINARY_DIR) / "client_dataset_test" /
           testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data");
    // Set before the first save, because path_ is resolved against the game folder.
    SetGameFolder(dir_.string());
    path_ = "Data\\Material.zrd";
    diskPath_ = (dir_ / "Data" / "Material.zrd").string();
    // A material table: codes, names (one with a quote) and a memo.
    TClientDataSet t;
    t.AddField("Cod", TFieldType::ftInteger);
    t.AddField("Nome", TFieldType::ftString, 50);
    t.AddField("Peso", TFieldType::ftFloat);
    t.AddField("Ativo", TFieldType::ftBoolean);
    t.AddField("Script", TFieldType::ftMemo);
    // The fields are declared first, as they give the new empty table its columns.
    t.CreateDataSet();
    const char* names[] = {"Stone", "O'Neil", "Grass", "Stone"};
    // Row i holds Cod 10 + i and Peso i + 0.5, and Ativo is true for odd i. Row 2 is thus 12,
    // Grass, 2.5, False, "Print(2);".
    for (int i = 0; i < 4; ++i) {
      t.Append();
      t.FieldByName("Cod").SetAsInteger(10 + i);
      t.FieldByName("Nome").SetAsString(names[i]);
      t.FieldByName("Peso").SetAsFloat(i + 0.5);
      t.FieldByName("Ativo").SetAsBoolean(i % 2 == 1);
      t.FieldByName("Script").SetAsString("Print(" + std::to_string(i) + ");");
    }
    t.SaveToFile(path_);
  }

  fs::path dir_;
  std::string path_;      // the game content path
  std::string diskPath_;  // the file it names
};

TEST_F(ClientDataSetTest, EachFilterFormFindsItsRowAndRowsKeepFileOrder) {
  TClientDataSet t("CDSMaterial");
  t.SetFileName(path_);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 4u);
  EXPECT_EQ(t.FieldByName("nome").AsString(), "Stone");  // first row, name in any case
  struct Case {
    std::string filter;
    // The codes expected, in file order: 'Stone' stands in rows 0 and 3, hence 10 and 13.
    std::vector<int> codes;
  } cases[] = {
      {"Cod = 12", {12}},
      {"Nome = " + QuotedStr("O'Neil"), {11}},
      {"Nome = 'Stone'", {10, 13}},
      {"Nome='stone'", {}},  // exact, case-sensitive
      {"  Peso =  2.5 ", {12}},
      {"Cod = 99", {}},
  };
  for (const Case& c : cases) {
    t.SetFilter(c.filter);
    t.SetFiltered(true);
    std::vector<int> codes;
    // With the filter on, First, Next and Eof step over matching rows only, and RecordCount below
    // counts the same rows.
    for (t.First(); !t.Eof(); t.Next()) codes.push_back(t.FieldByName("Cod").AsInteger());
    EXPECT_EQ(codes, c.codes) << c.filter;
    EXPECT_EQ(t.RecordCount(), c.codes.size());
    // Filtering goes off before the text is cleared, so each case starts from the whole table.
    t.SetFiltered(false);
    t.SetFilter("");
  }
  t.Close();
}

TEST_F(ClientDataSetTest, EmptyResultReadsAsNullValues) {
  TClientDataSet t;
  t.SetFileName(path_);
  // A filter may be set and switched on before Open, and it then applies from the first row read.
  t.SetFilter("Cod = 4711");
  t.SetFiltered(true);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 0u);
  EXPECT_TRUE(t.Eof());
  // With no current row, a read gives the type's zero or empty value instead of raising an error.
  // IsNull tells this apart from a stored zero.
  EXPECT_EQ(t.FieldByName("Cod").AsInteger(), 0);
  EXPECT_EQ(t.FieldByName("Peso").AsFloat(), 0.0);
  EXPECT_EQ(t.FieldByName("Nome").AsString(), "");
  EXPECT_FALSE(t.FieldByName("Ativo").AsBoolean());
  EXPECT_EQ(t.FieldByName("Script").AsBytes(), "");
  EXPECT_TRUE(t.FieldByName("Nome").IsNull());
}

TEST_F(ClientDataSetTest, MissingOrMistypedPersistentFieldRaisesTheFieldError) {
  struct Case {
    const char* name;
    TFieldType type;
    const char* message;
  } cases[] = {
      {"Height", TFieldType::ftFloat, "Field 'Height' not found"},
      {"Nome", TFieldType::ftInteger, "Type mismatch for field 'Nome', expecting: Integer actual: String"},
  };
  for (const Case& c : cases) {
    TClientDataSet t("CDSMainCamera");
    // Fields added before Open are checked against the file's columns. Cod agrees with the file,
    // so the second field alone makes the open fail.
    t.AddField("Cod", TFieldType::ftInteger);
    t.AddField(c.name, c.type);
    t.SetFileName(path_);
    try {
      t.Open();
      ADD_FAILURE() << c.name;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
      // The message also carries the table's path, so a bad field can be traced to its file.
      EXPECT_NE(e.Message().find(path_), std::string::npos) << e.Message();
    }
    // A failed open leaves the dataset closed, not half open.
    EXPECT_FALSE(t.Active());
  }
}

TEST_F(ClientDataSetTest, BadFiltersAndUnknownFieldsAreRefused) {
  TClientDataSet t;
  t.SetFileName(path_);
  t.Open();
  // The first five do not parse. The last three do, but name an unknown field or compare a field
  // with a literal of another type.
  for (const char* filter : {"Cod = ", "Cod 5", "Nome = 'open", "Cod = 1 and Nome = 'x'", "= 3",
                             "Missing = 1", "Nome = 5", "Cod = 'x'"}) {
    t.SetFilter(filter);
    // SetFilter only takes the text. The error comes when filtering is switched on, so callers
    // must expect it there.
    EXPECT_THROW(t.SetFiltered(true), EDatabaseError) << filter;
    t.SetFiltered(false);
  }
  EXPECT_THROW(t.FieldByName("Nothing"), EDatabaseError);
}

TEST_F(ClientDataSetTest, FieldConversionsFollowThePlatform) {
  TClientDataSet t;
  t.SetFileName(path_);
  t.Open();
  t.Next();  // Cod 11, O'Neil, 1.5, true
  EXPECT_EQ(t.FieldByName("Peso").AsInteger(), 2);  // 1.5 rounds to even
  EXPECT_EQ(t.FieldByName("Peso").AsString(), "1.5");
  EXPECT_EQ(t.FieldByName("Ativo").AsString(), "True");
  EXPECT_EQ(t.FieldByName("Cod").AsString(), "11");
  // O'Neil is no number, and that raises a conversion error instead of reading as 0.
  EXPECT_THROW(t.FieldByName("Nome").AsInteger(), EConvertError);
  // A number beyond the integers: the error names the table and the field.
  t.FieldByName("Peso").SetAsFloat(1e30);
  try {
    t.FieldByName("Peso").AsInteger();
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), path_ + ": Field 'Peso': 1e+30 is not a valid integer value");
  }
  // A memo's content can also be read as a stream. Row 1 holds "Print(1);".
  auto blob = t.CreateBlobStream(t.FieldByName("Script"));
  EXPECT_EQ(blob->ReadAll(), "Print(1);");
}

TEST_F(ClientDataSetTest, CacheReusesAnUnchangedFileAndRereadsAChangedOne) {
  // Emptied so that the first open below must parse, whatever earlier tests left in this shared
  // cache.
  TTableCache::Global().Clear();
  // The counter is shared by the whole program, so only its growth from here is compared.
  uint64_t parses = TTableCache::Global().ParseCount();
  for (int i = 0; i < 3; ++i) {
    TClientDataSet t;
    t.SetFileName(path_);
    t.SetFilter("Cod = 12");
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(t.FieldByName("Nome").AsString(), "Grass");
    t.Close();
  }
  // Three separate datasets opened the file, but it was parsed once.
  EXPECT_EQ(TTableCache::Global().ParseCount(), parses + 1);

  // Another program replaces the file: the next open sees the new contents.
  TTableData other({{"Cod", TFieldType::ftInteger}, {"Nome", TFieldType::ftString, 50}});
  other.AddRow();
  // The arguments are column, row, value: column 0 is Cod and column 1 is Nome.
  other.SetNumber(0, 0, 12);
  other.SetText(1, 0, "Sand");
  { std::ofstream(diskPath_, std::ios::binary | std::ios::trunc) << WriteDataPacket(other); }
  TClientDataSet t;
  t.SetFileName(path_);
  t.SetFilter("Cod = 12");
  t.SetFiltered(true);
  t.Open();
  EXPECT_EQ(t.FieldByName("Nome").AsString(), "Sand");
  // One parse for the old contents and one for the new.
  EXPECT_EQ(TTableCache::Global().ParseCount(), parses + 2);
}

TEST_F(ClientDataSetTest, ChangesStayPrivateUntilSavedAndSaveIsAtomic) {
  TClientDataSet writer;
  writer.SetFileName(path_);
  writer.SetFilter("Nome = 'Grass'");
  writer.SetFiltered(true);
  writer.Open();
  writer.FieldByName("Peso").SetAsFloat(9.25);
  // The row no longer matches the filter 'Grass', yet it stays the current row, as the next read
  // shows.
  writer.FieldByName("Nome").SetAsString(std::string(80, 'x'));  // cut to the width, 50
  EXPECT_EQ(writer.FieldByName("Nome").AsString(), std::string(50, 'x'));

  TClientDataSet reader;  // shares the cached table, which the writer did not touch
  reader.SetFileName(path_);
  reader.SetFilter("Cod = 12");
  reader.SetFiltered(true);
  reader.Open();
  EXPECT_EQ(reader.FieldByName("Peso").AsFloat(), 2.5);
  // The reader must open the table again to see what the writer saves.
  reader.Close();

  // Without an argument the table goes back to the file it was opened from.
  writer.SaveToFile();
  for (const auto& entry : fs::directory_iterator(dir_ / "Data"))
    EXPECT_EQ(entry.path().filename(), "Material.zrd");  // no temporary file left
  reader.Open();
  EXPECT_EQ(reader.FieldByName("Peso").AsFloat(), 9.25);
  // Rows cannot be appended while a filter is on.
  EXPECT_THROW(writer.Append(), EDatabaseError);  // filtered

  // A failed save (the target is a folder) leaves the old file whole and no temporary file.
  writer.SetFiltered(false);
  writer.FieldByName("Nome").SetAsString("ok");
  // A folder with the target's name stops the save from putting a file there.
  fs::create_directories(dir_ / "Data" / "Folder.zrd");
  EXPECT_THROW(writer.SaveToFile("Data\\Folder.zrd"), EWriteError);
  // The two entries are Material.zrd and the folder, so a leftover temporary file would make
  // three.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "Data"), fs::directory_iterator()), 2);
  EXPECT_NO_THROW(LoadDataPacketFile(diskPath_));
}

TEST_F(ClientDataSetTest, FileNamesAreGameContentPathsInsideTheGameFolder) {
  TClientDataSet t;
  t.SetFileName("\\data/MATERIAL.zrd");  // leading separator, other case, other separator
  t.Open();
  EXPECT_EQ(t.RecordCount(), 4u);
  t.Close();
  // Opening again after the file went away fails, though the path was resolved before.
  fs::rename(diskPath_, diskPath_ + ".away");
  // A remembered path does not stand in for the file: the open must still find it on disk.
  EXPECT_THROW(t.Open(), EFOpenError);
  // Put back because the last open in this test reads it by its disk path.
  fs::rename(diskPath_ + ".away", diskPath_);
  t.SetFileName("Data\\Nope.zrd");
  try {
    t.Open();
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("Nope.zrd"), std::string::npos);
  }
  // This climbs out of the game folder and is refused with an error type of its own, not as a file
  // that was not found.
  t.SetFileName("..\\client_dataset_test\\x.zrd");
  EXPECT_THROW(t.Open(), EInvalidContentPath);
  // Tools open plain file-system paths.
  t.SetContentPaths(nullptr);
  t.SetFileName(diskPath_);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 4u);
}

}  // namespace
}  // namespace kv
