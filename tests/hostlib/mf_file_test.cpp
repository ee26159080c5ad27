// MFFile on real files in a scratch folder: listings, path text, sizes, dates, checksums, moves,
// the writable-folder probe and file descriptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host_fixture.h"
#include "hostlib/file_descriptions.h"
#include "hostlib/script_path_text.h"
#include "platform/dialogs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh tree of files and loses it afterwards, so tests may change, move or
// delete what they like. C++ code names files relative to root_, scripts through the constant R.
class MFFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kv_mffile_" + std::to_string(getpid()));
    // A run that was cut short may have left a folder of the same name; its files would spoil the
    // listings and counts.
    fs::remove_all(root_);
    // The parents are made along with Deep, so Data and Data/Sub exist before the files are
    // written into them.
    fs::create_directories(root_ / "Data" / "Sub" / "Deep");
    fs::create_directories(root_ / "Data" / ".hidden");
    // The mixed case of the extension lets the tests show that names are matched without regard to
    // case. These nine digits are also the usual check input for CRC-32.
    Write("Data/b.TXT", "123456789");
    Write("Data/a.txt", "");
    Write("Data/notes.doc", "x");
    Write("Data/Sub/c.txt", "cc");
    Write("Data/.secret.txt", "s");
    Write("Data/.hidden/d.txt", "d");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The temporary stream is closed when the statement ends, so the bytes can be read at once. An
  // existing file is emptied first, and the folder must already exist.
  void Write(const std::string& rel, const std::string& bytes) { std::ofstream(root_ / rel, std::ios::binary) << bytes; }
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::string Read(const std::string& rel) {
    std::ifstream in(root_ / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The script path of `rel` in Windows form: C:\tmp\...\Data\...
  std::string Win(const std::string& rel) {
    // Drive C: stands for the root folder, so the Unix path only needs the prefix and turned
    // slashes: /tmp/x/Data becomes C:\tmp\x\Data.
    std::string p = "C:" + (root_ / rel).string();
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  std::string Run(const std::string& text) {
    // Joining an empty name to a path leaves a separator at its end, so R ends in a backslash and
    // scripts can append 'Data\a.txt' directly.
    std::string script = "const R = '" + Win("") + "';\n" + text;
    return testing::RunWithHostUnits(script);
  }
  fs::path root_;
};

TEST_F(MFFileTest, FileListMatchesMasksIgnoringCaseAndSorts) {
  // Show cuts R off each entry, since the scratch folder's name changes from run to run, and
  // destroys the list, which belongs to the caller. The missing folder must therefore give an
  // empty list and not nil.
  std::string out = Run(R"(
    procedure Show(l: TStringList);
    var i: Integer;
    begin
      for i := 0 to l.Count - 1 do Print(Copy(l[i], Length(R) + 1, 1000) + ' ');
      PrintLn(''); l.Destroy;
    end;
    Show(MFFile.FileList(R + 'data\*.txt', False, False, False));
    Show(MFFile.FileList(R + 'Data\*.txt', True, False, True));
    Show(MFFile.FileList(R + 'Data\', False, True, False));
    Show(MFFile.FileList(R + 'Nowhere\*', True, True, True));
    Show(MFFile.DirectoryList(R + 'Data', True, False));
    Show(MFFile.DirectoryList(R + 'Data', False, True));)");
  // Results keep the folder as the caller spelled it, here "data" in lower case. In the second
  // listing the mask filters files only: Sub and Deep appear although they do not match *.txt.
  // Names with a leading dot show up only where the hidden flag, the third argument, is set.
  EXPECT_EQ(out,
            "data\\a.txt data\\b.TXT \r\n"
            "Data\\a.txt Data\\b.TXT Data\\Sub Data\\Sub\\c.txt Data\\Sub\\Deep \r\n"
            "Data\\.secret.txt Data\\a.txt Data\\b.TXT Data\\notes.doc \r\n"
            "\r\n"
            "Data\\Sub Data\\Sub\\Deep \r\n"
            "Data\\.hidden Data\\Sub \r\n");
}

TEST(ScriptPathText, MakeAndSplitPaths) {
  // Separators and the dot of the extension are added only where they are missing; this call and
  // the next reach the same path from opposite spellings.
  EXPECT_EQ(MakePath("C:", "\\Games\\", "level", "zrd"), "C:\\Games\\level.zrd");
  EXPECT_EQ(MakePath("C:\\", "\\Games", "level", ".zrd"), "C:\\Games\\level.zrd");
  // The backslash before the name is added even when drive and folder are both empty.
  EXPECT_EQ(MakePath("", "", "level", ""), "\\level");
  // No backslash goes between drive and folder, so "D:" with "x" stays relative to the drive's
  // current folder.
  EXPECT_EQ(MakePath("D:", "x", "n", ""), "D:x\\n");
  EXPECT_EQ(ExtractFileDir("C:\\Games\\Data\\level1.zrd"), "C:\\Games\\Data");
  // In the root the backslash is kept, because "C:" alone would mean the current folder of that
  // drive.
  EXPECT_EQ(ExtractFileDir("C:\\x.txt"), "C:\\");
  // For a network path, server and share together take the place of the drive.
  EXPECT_EQ(ExtractFileDrive("\\\\server\\share\\dir\\f"), "\\\\server\\share");
  std::string out = testing::RunWithHostUnits(R"(
    var d, p, n, e: String;
    MFFile.SplitPath('C:\Games\Data\level1.zrd', d, p, n, e); PrintLn(d + '|' + p + '|' + n + '|' + e);
    MFFile.SplitPath('C:\x.txt', d, p, n, e); PrintLn(d + '|' + p + '|' + n + '|' + e);
    MFFile.SplitPath('level.zrd', d, p, n, e); PrintLn(d + '|' + p + '|' + n + '|' + e);
    PrintLn(IntToStr(MFFile.GetDriveNum('d:')) + IntToStr(MFFile.GetDriveNum('d')) + IntToStr(MFFile.GetDriveNum('dx')));)");
  // SplitPath leaves the backslash off the end of the folder, except for the root, and keeps the
  // dot with the extension. Drive numbers count from A = 1, so 'd:' and 'd' give 4, and 'dx' is no
  // drive and gives -1; printed together they read 44-1.
  EXPECT_EQ(out, "C:|\\Games\\Data|level1|.zrd\r\nC:|\\|x|.txt\r\n||level|.zrd\r\n44-1\r\n");
}

TEST_F(MFFileTest, SizesChecksumsDatesAndFolders) {
  // FileSize accepts a mask: *.doc finds notes.doc with its 1 byte. A folder or a missing file
  // gives -1, which sets them apart from the empty file's 0. FileDate answers with the zero date
  // for a missing file and for the selector 4.
  std::string out = Run(R"(
    PrintLn(IntToStr(MFFile.FileSize(R + 'Data\B.txt')) + ' ' + IntToStr(MFFile.FileSize(R + 'Data\a.txt')) + ' ' +
            IntToStr(MFFile.FileSize(R + 'Data')) + ' ' + IntToStr(MFFile.FileSize(R + 'Data\*.doc')) + ' ' +
            IntToStr(MFFile.FileSize(R + 'none')));
    PrintLn(IntToStr(MFFile.GetCRC32FromFile(R + 'Data\b.txt')) + ' ' + IntToStr(MFFile.GetCRC32FromFile(R + 'Data\a.txt')) +
            ' ' + IntToStr(MFFile.GetCRC32FromFile(R + 'none')));
    Print(MFFile.DirectoryExists(R + 'data\sub')); Print(MFFile.DirectoryExists(R + 'Data\a.txt'));
    Print(MFFile.SubdirectoryExists(R + 'Data')); PrintLn(MFFile.SubdirectoryExists(R + 'Data\Sub\Deep'));
    var zero, written: DateTime;
    zero := MFFile.FileDate(R + 'none', 3); written := MFFile.FileDate(R + 'Data\a.txt', 3);
    Print(written <> zero); Print(' '); Print(MFFile.FileDate(R + 'Data\a.txt', 4) = zero);
    Print(' '); PrintLn(MFFile.FileDate(R + 'Data\*.TXT', 2) <> zero);
    Print(MFFile.ReadOnlyPath(R + 'Data')); PrintLn(MFFile.ReadOnlyPath(R + 'Nowhere'));)");
  // The CRC-32 of "123456789" is CBF43926 in hex, which as a signed 32-bit Integer is -873187034.
  // An empty file and a missing one both give 0. A folder that does not exist counts as read-only.
  EXPECT_EQ(out, "9 0 -1 1 -1\r\n-873187034 0 0\r\nTrueFalseTrueFalse\r\nTrue True True\r\nFalseTrue\r\n");
  // The six are Sub, .hidden, b.TXT, a.txt, notes.doc and .secret.txt; the iterator shows dot
  // names and does not go into subfolders.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "Data"), fs::directory_iterator()), 6);  // no probe left
}

TEST_F(MFFileTest, FileSizeIsTrueUpToTheIntegersRangeAndAnErrorPastIt) {
  // Sparse files: their size costs no disk.
  for (auto [name, size] : {std::pair{"Data/edge.bin", uintmax_t(2147483647)}, {"Data/big.bin", uintmax_t(3) << 30},
                            {"Data/wraps.bin", (uintmax_t(4) << 30) + 5}}) {
    // resize_file needs an existing file, so an empty one is made first.
    Write(name, "");
    fs::resize_file(root_ / name, size);
  }
  // 2147483647 is the largest Integer and must still come back as a plain number.
  EXPECT_EQ(Run("PrintLn(IntToStr(MFFile.FileSize(R + 'Data\\edge.bin')));"), "2147483647\r\n");
  // Cut to 32 bits, the 3 GiB size would turn negative and 4 GiB + 5 would look like a believable
  // 5.
  for (const char* name : {"big.bin", "wraps.bin"}) {
    std::string out = Run(std::string("PrintLn('before');\nPrintLn(IntToStr(MFFile.FileSize(R + 'Data\\") + name + "')));");
    // Messages follow the printed text, each after a "|", so the part before the first one is what
    // the script printed.
    EXPECT_EQ(out.substr(0, out.find('|')), "before\r\n") << name;  // no number at all, wrapped or not
    EXPECT_NE(out.find("|FileSize: \"" + Win(std::string("Data/") + name) + "\" holds " +
                       std::to_string(fs::file_size(root_ / "Data" / name)) + " bytes, more than an Integer can count"),
              std::string::npos)
        << out;
  }
}

TEST_F(MFFileTest, CopiesAndMoves) {
  // The third argument of CopyFile makes it refuse an existing target. MoveFile refuses one as
  // well, and MoveFileEx does so with 0 but replaces it with 1.
  std::string out = Run(R"(
    Print(MFFile.CopyFile(R + 'Data\b.txt', R + 'Data\copy.txt', True));
    Print(MFFile.CopyFile(R + 'Data\a.txt', R + 'Data\copy.txt', True));
    Print(MFFile.CopyFile(R + 'Data\a.txt', R + 'Data\copy.txt', False));
    Print(MFFile.MoveFile(R + 'Data\notes.doc', R + 'Data\b.txt'));
    Print(MFFile.MoveFile(R + 'Data\notes.doc', R + 'Data\Sub\moved.doc'));
    Print(MFFile.MoveFileEx(R + 'Data\b.txt', R + 'Data\copy.txt', 0));
    Print(MFFile.MoveFileEx(R + 'Data\b.txt', R + 'Data\copy.txt', 1));
    Print(MFFile.MoveFileEx(R + 'Data\copy.txt', '', 4));)");
  EXPECT_EQ(out, "TrueFalseTrueFalseTrueFalseTrueFalse");
  // The third copy had emptied copy.txt by putting a.txt over it, so the nine digits prove that
  // the move with 1 replaced the file.
  EXPECT_EQ(Read("Data/copy.txt"), "123456789");
  EXPECT_EQ(Read("Data/Sub/moved.doc"), "x");
}

TEST_F(MFFileTest, DescriptionsLiveInTheFolderFile) {
  std::string brief = Win("Data/brief.txt");
  // brief.txt itself is never created: a description needs only the folder to exist.
  EXPECT_TRUE(DescWrite(brief, "Letter to Anna"));
  EXPECT_EQ(Read("Data/DESCRIPT.ION"), "BRIEF.TXT Letter to Anna\r\n");
  EXPECT_EQ(DescRead(Win("DATA/Brief.TXT")), "Letter to Anna");
  // The whole name has to match; neither a shorter nor a longer one finds the entry.
  EXPECT_EQ(DescRead(Win("Data/brief.tx")), "");
  EXPECT_EQ(DescRead(Win("Data/brief.txt2")), "");
  // The literal is split because a hex escape takes every hex digit that follows, and the "e"
  // would become part of it.
  EXPECT_TRUE(DescWrite(Win("Data/my file.txt"), "Gr\xFC\xDF" "e"));
  // A name with a blank is quoted. The text is stored in the DOS character set: FC and DF become
  // 81 and E1, and reading turns them back.
  EXPECT_EQ(Read("Data/DESCRIPT.ION"), "BRIEF.TXT Letter to Anna\r\n\"MY FILE.TXT\" Gr\x81\xE1" "e\r\n");
  EXPECT_EQ(DescRead(Win("Data/My File.txt")), "Gr\xFC\xDF" "e");
  auto list = DescListCreate(Win("Data"));
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(DescListRead(*list, "my file.txt"), "Gr\xFC\xDF" "e");
  // An empty text removes the entry. The file goes with its last entry, and removing from a folder
  // that has no such file still counts as success.
  EXPECT_TRUE(DescWrite(brief, ""));
  EXPECT_TRUE(DescWrite(Win("Data/my file.txt"), ""));
  EXPECT_TRUE(DescWrite(Win("Data/other.txt"), ""));
  EXPECT_FALSE(fs::exists(root_ / "Data" / "DESCRIPT.ION"));
  EXPECT_TRUE(DescWrite(Win("Data/Sub/x.txt"), ""));  // nothing to remove: no file is made
  EXPECT_FALSE(fs::exists(root_ / "Data" / "Sub" / "DESCRIPT.ION"));
  EXPECT_FALSE(DescWrite(Win("Nowhere/x.txt"), "text"));
  // Reading skips blanks before each line and stops at Ctrl-Z.
  Write("Data/Sub/DESCRIPT.ION", "  \r\n   brief.txt indented\r\n\x1A" "after.txt gone\r\n");
  // This entry follows a line of blanks only and is itself indented, and must be found all the
  // same.
  EXPECT_EQ(DescRead(Win("Data/Sub/brief.txt")), "indented");
  EXPECT_EQ(DescRead(Win("Data/Sub/after.txt")), "");
  // The description file is gone from Data by now, so the list at the end holds just what these
  // calls made.
  std::string out = Run(R"(
    PrintLn(MFFile.DescWrite(R + 'Data\a.txt', 'first'));
    PrintLn(MFFile.DescCopy(R + 'Data\a.txt', R + 'Data\b.txt'));
    PrintLn(MFFile.DescMove(R + 'Data\b.txt', R + 'Data\c.txt'));
    PrintLn(MFFile.DescRead(R + 'Data\b.txt') + '|' + MFFile.DescRead(R + 'Data\c.txt'));
    var l: TStringList; l := MFFile.DescListCreate(R + 'Data\');
    PrintLn(l.Text + MFFile.DescListRead(l, 'A.TXT') + MFFile.DescListRead(nil, 'a.txt'));)");
  // After the move b.txt has no description, hence the empty text before "|". The nil list adds
  // nothing after the last "first".
  EXPECT_EQ(out, "True\r\nTrue\r\nTrue\r\n|first\r\nA.TXT first\r\nC.TXT first\r\nfirst\r\n");
}

TEST_F(MFFileTest, FileDialogsGoThroughThePlatformDialogs) {
  std::string log = (root_ / "boxes.log").string();
  TDialogScript before = DialogScript();
  // With no prepared answers each dialog is only logged and comes back as cancelled: an empty
  // string, or nil for the multiple choice.
  SetDialogScript({false, log, {}});
  std::string out = Run(R"(
    Print('[' + MFFile.OpenDialog('a.txt', R, 'Pick', 'txt', 'Text|*.txt', 1) + ']');
    Print('[' + MFFile.SaveDialog('b.txt', R, 'Keep', 'txt', 'Text|*.txt', 1) + ']');
    Print(MFFile.OpenDialogMulti('', R, 'Many', '', 'All|*.*', 1) = nil);)");
  // The dialog settings are global, so they are put back before the checks.
  SetDialogScript(before);
  EXPECT_EQ(out, "[][]True");  // nothing chooses a file without a person
  // Each line holds the title, the function and the filter; the filter brings a "|" of its own.
  EXPECT_EQ(Read("boxes.log"), "Pick|OpenDialog|Text|*.txt\nKeep|SaveDialog|Text|*.txt\nMany|OpenDialogMulti|All|*.*\n");
}

TEST_F(MFFileTest, DrivesComeFromTheMountTable) {
  // C: is the root; A: and B: never have a mount; drive 0 is the current folder's.
  fs::path before = fs::current_path();
  // With "/" as the current folder, drive 0 and drive 3 are the same place, so the difference of
  // their types must be 0.
  fs::current_path("/");
  std::string out = Run(R"(
    PrintLn(IntToStr(MFFile.GetDriveType(1)) + ' ' + IntToStr(MFFile.GetDriveType(0) - MFFile.GetDriveType(3)));
    Print(MFFile.GetDriveReady(1)); Print(MFFile.GetDriveReady(3)); Print(MFFile.GetDriveReady(0));
    Print(MFFile.CDOpen(3)); PrintLn(MFFile.CDClose(1));
    PrintLn('[' + MFFile.GetDriveName(1) + '|' + MFFile.GetDriveSerial(1) + ']' + MFFile.GetDriveSerial(3));)");
  // The folder is restored before the first ASSERT, which may leave the test and would otherwise
  // strand later tests in "/".
  fs::current_path(before);
  const std::string fixed = "1 0\r\nFalseTrueTrueFalseFalse\r\n[|]";
  // An ASSERT is needed here: with a shorter output the next substr would throw.
  ASSERT_EQ(out.substr(0, fixed.size()), fixed);
  // The 2 taken off the end is the CR LF of PrintLn.
  std::string serial = out.substr(fixed.size(), out.size() - fixed.size() - 2);  // 1A2B-3C4D
  ASSERT_EQ(serial.size(), 9u) << serial;
  // Position 4 holds the dash and the other eight are hex digits, with letters in upper case only.
  for (size_t i = 0; i < serial.size(); ++i)
    EXPECT_TRUE(i == 4 ? serial[i] == '-' : std::isxdigit(static_cast<unsigned char>(serial[i])) && !std::islower(serial[i]))
        << serial;
  EXPECT_EQ(Run("Print(MFFile.GetDriveSerial(0));"), serial);
}

}  // namespace
}  // namespace kv
