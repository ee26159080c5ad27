// Files through the script functions: bytes round-trip, failures name the file, renames never
// replace, Windows-style names reach the same files, parts of names; dialogs logged and answered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/windows_path.h"
#include "script_fixture.h"
#include "scriptlib/file_ops.h"

namespace kv {
namespace {
using namespace fileops;
using testing::RunWithLibraries;
namespace fs = std::filesystem;

// A fresh folder for the test, made the current directory while the test runs.
class FileFunctions : public ::testing::Test {
protected:
  // Each test gets a folder named after itself and emptied first, so files from another test or an
  // earlier run cannot change its result. The old current directory has to be read before the
  // switch, or TearDown would return to the test folder.
  void SetUp() override {
    dir_ = fs::path(KV_BINARY_DIR) / "file_functions_test" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    saved_ = fs::current_path();
    fs::current_path(dir_);
    windowsDir_ = NativeToWindowsPath(dir_.string());
  }
  // The current directory belongs to the whole process; left unchanged, it would carry over into
  // whatever test runs next.
  void TearDown() override { fs::current_path(saved_); }
  fs::path dir_, saved_;
  // The same folder as dir_ in its Windows spelling, the form in which the functions report names.
  std::string windowsDir_;
};

TEST_F(FileFunctions, EveryByteRoundTripsAndEmptyDataIsHandled) {
  std::string all;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int i = 0; i < 256; ++i) all += char(i);
  SaveStringToFile("bytes.bin", all);
  EXPECT_EQ(LoadStringFromFile("bytes.bin"), all);
  // The two bytes must come back unchanged, so neither writing nor reading may translate line
  // ends.
  AppendStringToFile("bytes.bin", "\r\n");
  EXPECT_EQ(LoadStringFromFile("bytes.bin"), all + "\r\n");
  // Saving empty data still opens and truncates the file, whereas appending empty data below does
  // nothing at all.
  SaveStringToFile("bytes.bin", "");
  EXPECT_EQ(fs::file_size(dir_ / "bytes.bin"), 0u);
  EXPECT_EQ(LoadStringFromFile("bytes.bin"), "");
  AppendStringToFile("missing.txt", "");  // nothing to append: the file is not even opened
  EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

TEST_F(FileFunctions, FailuresNameTheFullFileAndTheReason) {
  // Returns the text of the exception, or "no error" when nothing was thrown, so a silent success
  // fails the comparison instead of passing unnoticed.
  auto message = [](auto&& operation) {
    try {
      operation();
    } catch (const Exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // Messages give the full Windows name even when the call got a relative one, followed by the
  // system's reason.
  const std::string missing = "\"" + windowsDir_ + "\\missing.txt\". No such file or directory";
  EXPECT_EQ(message([] { AppendStringToFile("missing.txt", "x"); }), "Cannot open file " + missing);
  EXPECT_EQ(message([] { LoadStringFromFile("missing.txt"); }), "Cannot open file " + missing);
  EXPECT_EQ(message([] { SaveStringToFile("nodir\\f.txt", "x"); }),
            "Cannot create file \"" + windowsDir_ + "\\nodir\\f.txt\". No such file or directory");
  // Linux lets a directory be opened for reading, so this failure does not follow from a plain
  // open; it must still be reported as one.
  EXPECT_EQ(message([] { LoadStringFromFile("."); }), "Cannot open file \"" + windowsDir_ + "\\.\". Is a directory");
  // ChDir raises an error, whereas SetCurrentDir returns false for the same kind of failure. Its
  // message names neither the folder nor the reason.
  EXPECT_EQ(message([] { ChDir("nowhere"); }), "File not found");
  EXPECT_EQ(message([] { ChDir("Q:\\"); }), "File not found");
  // Scripts stop with the message (long names are cut in messages).
  EXPECT_EQ(RunWithLibraries("AppendStringToFile('missing.txt', 'x');").rfind("|Cannot open file \"C:", 0), 0u);
  // Opening /dev/full succeeds and only writing reports a full disk. With buffered output that may
  // show up as late as the flush or close, so those results count too.
  EXPECT_THROW(SaveStringToFile("/dev/full", "x"), Exception);  // a failed write is never success
}

TEST_F(FileFunctions, NamesFilesAndDirectories) {
  // Several conditions depend on being evaluated left to right: RemoveDir must first fail on the
  // full folder, then succeed once DeleteFile has emptied it. FileSearch skips the empty entry in
  // its list, and its failed search leaves the empty field between two commas in the expected
  // text.
  EXPECT_EQ(RunWithLibraries(R"(
    SaveStringToFile('a.txt', 'A'); SaveStringToFile('b.txt', 'B');
    if not RenameFile('a.txt', 'b.txt') then Print('kept,');
    Print(LoadStringFromFile('b.txt') + ',');
    if RenameFile('a.txt', 'c.txt') and FileExists('c.txt') and not FileExists('a.txt') then Print('moved,');
    if CreateDir('sub') and not FileExists('sub') and not CreateDir('sub') then Print('dir,');
    SaveStringToFile('sub\f.txt', 'F');
    Print(FileSearch('f.txt', 'nowhere;;sub') + ',' + FileSearch('f.txt', 'nowhere') + ',');
    if SetCurrentDir('sub') then Print(LoadStringFromFile('f.txt') + ',');
    ChDir('..');
    if not RemoveDir('sub') and DeleteFile('sub\f.txt') and RemoveDir('sub') then Print('removed,');
    if not DeleteFile('sub') and not SetCurrentDir('sub') then Print('gone');
  )"), "kept,B,moved,dir,sub\\f.txt,,F,removed,gone");
  // A drive-letter name and a relative backslash name reach the same file.
  SaveStringToFile(windowsDir_ + "\\same.txt", "same");
  EXPECT_EQ(LoadStringFromFile(".\\same.txt"), "same");
  // The current directory is reported in Windows form, although it was set through a native path.
  EXPECT_EQ(GetCurrentDir(), windowsDir_);
}

TEST_F(FileFunctions, NamesWithoutANativeFileFailAndCreateNothing) {
  // Q: has no mount here, and a network name has no native file: each operation fails as for a
  // missing file and leaves the current directory as it was.
  SaveStringToFile("here.txt", "kept");
  // Functions that return a result answer false here, while saving, which has no result, throws.
  for (std::string name : {"Q:\\x", "\\\\server\\share\\x"}) {
    EXPECT_THROW(SaveStringToFile(name, "x"), Exception) << name;
    EXPECT_FALSE(CreateDir(name)) << name;
    // The source must survive a rename whose target cannot exist; its content is read again at the
    // end.
    EXPECT_FALSE(RenameFile("here.txt", name)) << name;
    // Each function returns false, so the chain runs to its end and any single true fails the
    // test.
    EXPECT_FALSE(DeleteFile(name) || RemoveDir(name) || SetCurrentDir(name) || FileExists(name)) << name;
  }
  // Linux allows colons and backslashes in file names, so a name passed through unconverted would
  // create a file literally called "Q:\x" in this folder. Listing the folder catches that.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"here.txt"});
  EXPECT_EQ(LoadStringFromFile("here.txt"), "kept");
}

TEST(FileNames, Parts) {
  // The expected parts stand in the order drive, folder, file name, path and extension. The path
  // keeps its final backslash, and the folder drops it except at a drive's root.
  struct Case { const char* name; const char* drive; const char* dir; const char* file; const char* path; const char* ext; };
  // "C:\" keeps its backslash because "C:" alone means the current folder of that drive. A network
  // name counts server and share as its drive, a colon ends the path in "D:x.y", and the dot in
  // "dir.d\file" belongs to the folder, so there is no extension.
  for (auto c : {Case{"C:\\dir\\file.txt", "C:", "C:\\dir", "file.txt", "C:\\dir\\", ".txt"},
                 {"C:\\file.txt", "C:", "C:\\", "file.txt", "C:\\", ".txt"},
                 {"C:\\dir\\", "C:", "C:\\dir", "", "C:\\dir\\", ""},
                 {"archive.tar.gz", "", "", "archive.tar.gz", "", ".gz"},
                 {"dir.d\\file", "", "dir.d", "file", "dir.d\\", ""},
                 {"\\\\srv\\shr\\dir\\f", "\\\\srv\\shr", "\\\\srv\\shr\\dir", "f", "\\\\srv\\shr\\dir\\", ""},
                 {"rel\\f", "", "rel", "f", "rel\\", ""},
                 {"D:x.y", "D:", "D:", "x.y", "D:", ".y"},
                 {"", "", "", "", "", ""}}) {
    EXPECT_EQ(ExtractFileDrive(c.name), c.drive) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
  }
  // Only the last extension of the file name is replaced, and a name without one gets it appended.
  // The dot in "d.x\a" is in the folder, hence "d.x\a.bak".
  EXPECT_EQ(ChangeFileExt("a.txt", ".bak"), "a.bak");
  EXPECT_EQ(ChangeFileExt("a", ".bak"), "a.bak");
  EXPECT_EQ(ChangeFileExt("d.x\\a", ".bak"), "d.x\\a.bak");
}

TEST(DialogFunctions, BoxesAreLoggedAndAnsweredAsScripted) {
  const fs::path log = fs::path(KV_BINARY_DIR) / "file_functions_test" / "boxes.log";
  fs::create_directories(log.parent_path());
  // The whole log is compared below, so lines from an earlier run must not be left in it.
  fs::remove(log);
  // The dialog script is shared state that outlives this test, so the old one is kept and put back
  // after the run.
  const TDialogScript saved = DialogScript();
  // The answers are used up in the order the boxes appear, one each: yes for the question, ok for
  // the error and information boxes, cancel for the confirmation, ok for the input box. That last
  // ok returns the default text, Player.
  SetDialogScript({false, log.string(), {"yes", "ok", "ok", "cancel", "ok"}});
  EXPECT_EQ(RunWithLibraries(R"(
    if QuestionDlg('Sure?') then Print('yes,');
    ErrorDlg('bad'); InformationDlg('info');
    if not OkCancelDlg('Go?') then Print('cancelled,');
    Print(InputBox('Name', 'Your name:', 'Player'));
  )"), "yes,cancelled,Player");
  SetDialogScript(saved);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  // Each box leaves one line, in order; the answers given are not part of it.
  EXPECT_EQ(text.str(), "Question|262180|Sure?\nError|262160|bad\nInformation|262208|info\nConfirmation|262177|Go?\n"
                        "Name|InputBox|Your name:\n");
}

}  // namespace
}  // namespace kv
