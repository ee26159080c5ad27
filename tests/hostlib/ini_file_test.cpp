// INI files from scripts: typed entries read back, sections listed into string lists, removal,
// and the file as other programs see it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host_fixture.h"

namespace kv {
namespace {

// One script does all the reading, writing and removing, so its steps depend on their order: the
// lists are taken before the removals, and the file is checked after UpdateFile.
TEST(IniFiles, TypedEntriesReadBackAndSectionsFillLists) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs at the same time apart.
  fs::path file = fs::temp_directory_path() / ("kv_ini_" + std::to_string(getpid()) + ".ini");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the script opens it. Blanks around "Level = 3 " and the 0x form are there to be read as 3 and
  // 31.
  std::ofstream(file) << "; made by hand\r\n[Game]\r\nLevel = 3 \r\nHex=0x1F\r\nOdd=2\r\nBad=x\r\n[Empty]\r\n";
  std::string out = testing::RunWithHostUnits("const F = '" + file.string() + "';\n" + R"(
    var ini: TIniFile; var sl: TStringList; var when: DateTime;
    ini := TIniFile.Create(F);
    PrintLn(IntToStr(ini.ReadInteger('game', 'LEVEL', 0)) + ' ' + IntToStr(ini.ReadInteger('Game', 'Hex', 0)) + ' ' +
            IntToStr(ini.ReadInteger('Game', 'Bad', -1)) + ' ' + IntToStr(ini.ReadInteger('Game', 'None', -2)));
    Print(ini.ReadBool('Game', 'Odd', False)); Print(ini.ReadBool('Game', 'None', True));
    ini.WriteBool('Game', 'Flag', True); PrintLn(IntToStr(ini.ReadInteger('Game', 'Flag', 0)));
    ini.WriteFloat('New', 'F', 2.5); ini.WriteString('New', 'S', 'text'); ini.WriteInteger('Game', 'Level', 4);
    PrintLn(FloatToStr(ini.ReadFloat('New', 'F', 0)) + ' ' + ini.ReadString('New', 'S', '') + ' ' + ini.ReadString('New', 'X', 'dflt'));
    var none: DateTime;
    ini.WriteString('New', 'Text', '2024-02-29T13:45:30.500'); when := ini.ReadDateTime('New', 'Text', none);
    ini.WriteDateTime('New', 'When', when); ini.WriteDate('New', 'Day', when); ini.WriteTime('New', 'At', when);
    PrintLn(ini.ReadString('New', 'When', '') + ' ' + ini.ReadString('New', 'Day', '') + ' ' + ini.ReadString('New', 'At', ''));
    Print(ini.ReadDateTime('New', 'When', none) = when); Print(ini.ReadDate('New', 'Day', none) <> none);
    Print(ini.ReadTime('New', 'At', none) <> none); PrintLn(ini.ReadDate('New', 'At', none) = none);
    sl := TStringList.Create; sl.Sorted := True;
    ini.ReadSection('Game', sl); PrintLn(sl.CommaText);
    ini.ReadSections(sl); PrintLn(sl.CommaText);
    ini.ReadSectionValues('New', sl); PrintLn(sl[0]);
    Print(ini.SectionExists('Game')); Print(ini.SectionExists('Empty')); Print(ini.ValueExists('game', 'hex'));
    ini.DeleteKey('Game', 'Hex'); ini.EraseSection('New'); PrintLn(ini.ValueExists('Game', 'Hex'));
    PrintLn(ini.FileName = F);
    ini.UpdateFile; ini.Destroy; sl.Destroy;)");
  // Unreadable and missing numbers give the caller's default, and 2 counts as True. Each list call
  // replaces the former content of the list. An empty section is listed by ReadSections, yet
  // SectionExists answers False for it. A time without a date does not read as a date, so the
  // default comes back.
  EXPECT_EQ(out,
            "3 31 -1 -2\r\nTrueTrue1\r\n2.5 text dflt\r\n2024-02-29T13:45:30.500 2024-02-29 13:45:30.500\r\n"
            "TrueTrueTrueTrue\r\nBad,Flag,Hex,Level,Odd\r\nEmpty,Game,New\r\nAt=13:45:30.500\r\nTrueFalseTrueFalse\r\nTrue\r\n");
  // Binary mode keeps the CR LF pairs, so the line ends are compared too.
  std::ifstream in(file, std::ios::binary);
  // Level keeps its place but loses its blanks when rewritten, and the new Flag goes to the end of
  // its own section, before [Empty]. The comment line and the empty section survive, while Hex and
  // the whole of [New] are gone.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "; made by hand\r\n[Game]\r\nLevel=4\r\nOdd=2\r\nBad=x\r\nFlag=1\r\n[Empty]\r\n");
  fs::remove(file);
}

}  // namespace
}  // namespace kv
