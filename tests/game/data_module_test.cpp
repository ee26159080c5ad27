// The table reader protocol: the missing-file box, filters built by the quoting function, and the
// table left unfiltered and closed on every exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/data_module.h"
#include "platform/dialogs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Runs ReadTable on real files in a folder made for each test, and checks what it reports, what
// the callback sees and how it leaves the table. Setup writes a two-row audio table and points the
// game folder and the scripted dialogs at the test's folder; teardown must undo both, since they
// are set outside the fixture. Message boxes go to a log file that the tests read back. A separate
// test covers which map names are turned into paths.
class DataModule : public testing::Test {
protected:
  void SetUp() override {
    // One folder per test: ctest runs the cases of this suite side by side.
    root_ = fs::path(KV_BINARY_DIR) / "data_module_test" /
            testing::UnitTest::GetInstance()->current_test_info()->name();
    // A box log left by an earlier run would otherwise be read as this run's, and the check for no
    // boxes would fail.
    fs::remove_all(root_);
    fs::create_directories(root_ / "Data");
    SetGameFolder(root_.string() + "/");
    saved_ = DialogScript();
    SetDialogScript({false, (root_ / "boxes.log").string(), {"abort"}});
    // Data\Audio.zrd with the names O'Neil and Rain.
    TClientDataSet writer;
    writer.SetContentPaths(nullptr);
    // The fields come from the module's own audio table, so the file has the layout that the
    // reader expects.
    CopyFields(writer);
    writer.CreateDataSet();
    // O'Neil gets code 1 and Rain code 2; the filter test relies on these and on code 9 being
    // absent.
    int code = 1;
    for (const char* name : {"O'Neil", "Rain"}) {
      writer.Append();
      writer.FieldByName("Codigo").SetAsInteger(code++);
      writer.FieldByName("Nome").SetAsString(name);
    }
    writer.SaveToFile((root_ / "Data" / "Audio.zrd").string());
  }
  void TearDown() override {
    SetDialogScript(saved_);
    SetGameFolder(".");
  }
  void CopyFields(TClientDataSet& table) {
    for (int i = 0; i < module_.CDSAudio.FieldCount(); ++i) {
      TField& field = module_.CDSAudio.Fields(i);
      table.AddField(field.FieldName(), field.DataType(), field.Size());
    }
  }
  // When no box was shown and no log exists, the stream does not open and the result is empty
  // text.
  std::string Boxes() {
    std::ifstream in(root_ / "boxes.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // One table object serves several reads, so a filter left behind would hide rows from the next
  // one.
  void ExpectLeft(TClientDataSet& table) {
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.Filter(), "");
  }

  fs::path root_;
  TDialogScript saved_;
  TDataModule1 module_;
};

TEST_F(DataModule, MissingFileShowsItsBoxAndReadsNothing) {
  bool read = false;
  EXPECT_FALSE(ReadTable(module_.CDSLight, "\\Data\\Light.zrd", "", [&](TClientDataSet&) { read = true; }));
  EXPECT_FALSE(read);
  EXPECT_EQ(Boxes(), "|18|File \"" + root_.string() + "/Data/Light.zrd\" not found!\n");
  ExpectLeft(module_.CDSLight);
}

TEST_F(DataModule, FiltersFindQuotedNamesAndCodesWithoutARowReadAsNull) {
  // The quote inside the name is doubled; a single one would end the quoted text after the O.
  EXPECT_EQ(TextFilter("Nome", "O'Neil"), "Nome = 'O''Neil'");
  EXPECT_EQ(CodeFilter("Cod", -3), "Cod = -3");
  int code = 0;
  // The path differs in case from the file on disk, Data/Audio.zrd, and must still find it.
  EXPECT_TRUE(ReadTable(module_.CDSAudio, "data\\AUDIO.zrd", TextFilter("Nome", "O'Neil"),
                        [&](TClientDataSet& t) { code = t.FieldByName("Codigo").AsInteger(); }));
  EXPECT_EQ(code, 1);
  ExpectLeft(module_.CDSAudio);
  std::string name = "unread";
  // No row has code 9, yet the read succeeds and the callback runs. Both variables hold other
  // values beforehand (code is still 1), so the empty name and the zero must come from the reads.
  EXPECT_TRUE(ReadTable(module_.CDSAudio, "Data\\Audio.zrd", CodeFilter("Codigo", 9), [&](TClientDataSet& t) {
    EXPECT_EQ(t.RecordCount(), 0u);
    name = t.FieldByName("Nome").AsString();
    code = t.FieldByName("Codigo").AsInteger();
  }));
  EXPECT_EQ(name, "");
  EXPECT_EQ(code, 0);
  // Without a filter the first row is current.
  ReadTable(module_.CDSAudio, "Data\\Audio.zrd", "", [&](TClientDataSet& t) { name = t.FieldByName("Nome").AsString(); });
  EXPECT_EQ(name, "O'Neil");
  EXPECT_EQ(Boxes(), "");
}

TEST_F(DataModule, TableIsLeftClosedWhenTheReaderOrTheOpenFails) {
  // The reader's own exception must reach the caller unchanged in type, with the table already
  // unfiltered and closed.
  EXPECT_THROW(ReadTable(module_.CDSAudio, "Data\\Audio.zrd", TextFilter("Nome", "Rain"),
                         [](TClientDataSet&) { throw EConvertError("reader failed"); }),
               EConvertError);
  ExpectLeft(module_.CDSAudio);
  // A file that is not a table: the open fails, naming the file.
  std::ofstream(root_ / "Data" / "Light.zrd") << "not a table";
  try {
    ReadTable(module_.CDSLight, "Data\\Light.zrd", CodeFilter("Cod", 1), [](TClientDataSet&) {});
    ADD_FAILURE() << "opened";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message().find("Light.zrd"), std::string::npos) << error.Message();
  }
  ExpectLeft(module_.CDSLight);
}

// A name may climb with ".." as long as it never leaves the map folder: "sub\..\Two.zrm" goes down
// one and back up, and is returned without being shortened. "sub/../../x.zrm" climbs one level too
// far, and "sub\.." ends on the folder itself, so both give no path.
TEST(MapFilePath, MapNamesStayInsideTheMapFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"Start.zrm", "Mapas\\Start.zrm"}, {"sub\\Two.zrm", "Mapas\\sub\\Two.zrm"},
      {"sub\\..\\Two.zrm", "Mapas\\sub\\..\\Two.zrm"}, {"..\\x.zrm", nullptr}, {"sub/../../x.zrm", nullptr},
      {"\\x.zrm", nullptr}, {"/etc/passwd", nullptr}, {"C:\\x.zrm", nullptr}, {"", nullptr}, {"sub\\..", nullptr},
  };
  for (auto [name, path] : cases) {
    const std::optional<std::string> found = MapFilePath(name);
    EXPECT_EQ(found.has_value(), path != nullptr) << name;
    // The check above does not stop the test on a mismatch, so this guard keeps an empty result
    // from being dereferenced.
    if (path && found) {
      EXPECT_EQ(*found, path);
    }
  }
}

}  // namespace
}  // namespace kv
