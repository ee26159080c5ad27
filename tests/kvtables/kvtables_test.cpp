// kvtables: the text form round trip, its errors, the command line, and the checks of a game folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>

#include "game/table_presets.h"
#include "platform/datapacket.h"
#include "run_command.h"
#include "support/wait_for.h"
#include "table_check.h"
#include "table_text.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

fs::path TestDir() {
  fs::path dir = fs::path(KV_BINARY_DIR) / "kvtables_test" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the tool; returns its exit code and leaves its standard output in `out`.
int RunTool(const std::string& args, std::string& out) {
  // `timeout` turns a hang of the tool into a failure instead of a stuck run.
  return RunCommand("timeout " + std::to_string(int(test::Scaled(60))) + " " + std::string(KVTABLES_EXE) + " " +
                        args + " 2>&1",
                    out);
}

TEST(KvTables, BuildDumpBuildGivesIdenticalFilesAndKeepsEveryValue) {
  fs::path dir = TestDir();
  std::string blob(1 << 20, '\0');
  std::mt19937 random(3);
  for (char& c : blob) c = char(random());
  WriteText(dir / "models" / "cube.bin", blob);
  WriteText(dir / "map.txt",
            "# a map with one of everything\n"
            "table CDSMapa\n"
            "\n"
            "[row]\n"
            "Cod = 1\n"
            "Nome = Door\n"
            "Tipo = Cube\n"
            "PositionX = -0.1\n"
            "Visible = TRUE\n"
            "Caption = \"  say \"\"hi\"\"  \"\n"
            "ScriptOnLoop = <<END\r\n"
            "begin\r\n"
            "  Print('ação');\r\n"
            "end;\r\n"
            "END\r\n"
            "EfectList = Torch&Fire#\n"
            "[row]\n"
            "Nome = @literal\n"  // not a special form: only @file: and @base64: are
            "ChildList = @base64: AAEC\n");
  // The preset's map table has no blob: use explicit columns for the 1 MiB blob.
  WriteText(dir / "obj.txt",
            "column Cod integer\ncolumn Modelo blob\ncolumn Nome string 10\n"
            "[row]\nCod = 7\nModelo = @file: models/cube.bin\nNome = \"\"\n");
  std::string out;
  for (const char* name : {"map", "obj"}) {
    SCOPED_TRACE(name);
    std::string n = (dir / name).string();
    ASSERT_EQ(RunTool("build " + n + ".txt " + n + ".zrd", out), 0) << out;
    ASSERT_EQ(RunTool("dump " + n + ".zrd -o " + n + "_dump.txt --blobs " + n + "_blobs", out), 0) << out;
    ASSERT_EQ(RunTool("build " + n + "_dump.txt " + n + "2.zrd", out), 0) << out;
    EXPECT_EQ(ReadBytes(n + ".zrd"), ReadBytes(n + "2.zrd"));
  }
  auto map = LoadDataPacketFile((dir / "map.zrd").string());
  EXPECT_EQ(map->Text(22, 0), "  say \"hi\"  ");
  EXPECT_EQ(map->Text(20, 0), "begin\r\n  Print('a\xE7\xE3o');\r\nend;\r");
  EXPECT_EQ(map->Text(1, 1), "@literal");
  EXPECT_EQ(map->Text(16, 1), std::string("\0\1\2", 3));
  EXPECT_EQ(map->Number(5, 0), -0.1);
  auto obj = LoadDataPacketFile((dir / "obj.zrd").string());
  EXPECT_EQ(obj->Text(1, 0), blob);
  EXPECT_FALSE(obj->IsNull(2, 0));
  // Inline base64 dump (no --blobs) builds the same file too.
  ASSERT_EQ(RunTool("dump " + (dir / "obj.zrd").string() + " -o " + (dir / "inline.txt").string(), out), 0);
  ASSERT_EQ(RunTool("build " + (dir / "inline.txt").string() + " " + (dir / "obj3.zrd").string(), out), 0);
  EXPECT_EQ(ReadBytes(dir / "obj.zrd"), ReadBytes(dir / "obj3.zrd"));
}

TEST(KvTables, DumpOfAProjectListsThePresetColumnsInOrder) {
  fs::path dir = TestDir();
  WriteText(dir / "p.txt", "table CDSProjeto\n[row]\nNome = Demo\nFontSize = 12\n");
  std::string out;
  ASSERT_EQ(RunTool("build " + (dir / "p.txt").string() + " " + (dir / "Game.zrp").string(), out), 0) << out;
  ASSERT_EQ(RunTool("dump " + (dir / "Game.zrp").string(), out), 0) << out;
  std::string header;
  for (const TColumnPreset& c : FindTablePreset("CDSProjeto")->Columns)
    header += "column " + std::string(c.Name) + " " + FieldTypeText({c.Name, c.Type, c.Size}) + "\n";
  EXPECT_EQ(out.substr(0, header.size()), header);
  EXPECT_NE(header.find("column Nome string 30\ncolumn Versao float\n"), std::string::npos);
  EXPECT_NE(out.find("[row]\nNome = Demo\nFontSize = 12\n"), std::string::npos);
}

TEST(KvTables, FindPrintsMatchingRowsAndFailsWhenNoneMatch) {
  fs::path dir = TestDir();
  WriteText(dir / "m.txt",
            "table CDSMaterial\n[row]\nCod = 1\nNome = Stone\n[row]\nCod = 2\nNome = O'Neil\n");
  std::string out, table = (dir / "m.zrd").string();
  ASSERT_EQ(RunTool("build " + (dir / "m.txt").string() + " " + table, out), 0) << out;
  EXPECT_EQ(RunTool("find " + table + " Nome \"O'Neil\"", out), 0);
  EXPECT_EQ(out, "[row]\nCod = 2\nNome = O'Neil\n");
  EXPECT_EQ(RunTool("find " + table + " cod 1", out), 0);
  EXPECT_EQ(out, "[row]\nCod = 1\nNome = Stone\n");
  EXPECT_EQ(RunTool("find " + table + " Cod 3", out), 1);
  // An unknown column is named with the table's nearest ones, as validate names them.
  EXPECT_EQ(RunTool("find " + table + " Nothing 3", out), 1);
  EXPECT_NE(out.find("has no column named 'Nothing'\n"), std::string::npos) << out;
  EXPECT_EQ(RunTool("find " + table + " Nme Stone", out), 1);
  EXPECT_NE(out.find("has no column named 'Nme'; did you mean 'Nome'?"), std::string::npos) << out;
}

TEST(KvTables, TextFormErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[row]\n", "t.txt:1: no columns"},
      {"table CDSNothing\n", "t.txt:1: no table preset"},
      {"column A integer\ncolumn a float\n", "t.txt:2: column 'a' is given twice"},
      {"column A text\n", "unknown type 'text'"},
      {"column A string\n", "needs a width"},
      {"column A string 0\n", "is not from 1 to"},
      {"column A integer\nA = 1\n", "t.txt:2: expected 'table PRESET'"},
      {"column A integer\n[row]\nB = 1\n", "t.txt:3: no column named 'B'"},
      {"column PositionY float\ncolumn PositionX float\n[row]\nPostionY = 1\n",
       "t.txt:4: no column named 'PostionY'; did you mean 'PositionY'?"},
      {"column A integer\n[row]\nA = 1\nA = 2\n", "given twice in this row"},
      {"column A integer\n[row]\nA = 1.5\n", "not a 32-bit integer"},
      {"column A boolean\n[row]\nA = yes\n", "not true or false"},
      {"column A datetime\n[row]\nA = 31/01/2026\n", "not a date-time"},
      {"column A string 2\n[row]\nA = abc\n", "wider than 2"},
      {"column A memo\n[row]\nA = <<END\nx\n", "t.txt:3: the block is not closed"},
      {"column A blob\n[row]\nA = @base64: QQ=\n", "bad base64"},
      {"column A blob\n[row]\nA = @file: nope.bin\n", "nope.bin"},
      {"column A string 9\n[row]\nA = \"open\n", "not closed"},
      {"column A float\n[row]\nA = nan\n", "t.txt:3: 'nan' is not a number"},
      {"column A float\n[row]\nA = -inf\n", "'-inf' is not a number"},
      {"column A string 9\n[row]\nA = ab\xFF\n", "t.txt:3: the value of 'A' is not valid UTF-8"},
      {"column A memo\n[row]\nA = \xC0\xAF\n", "not valid UTF-8"},  // an overlong '/'
      {"column A blob\n[row]\nA = @file: .\n", "t.txt:3: @file: ./. is not a regular file"},
  };
  for (const Case& c : cases) {
    try {
      ParseTableText(c.text, "t.txt", ".");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    }
  }
}

// Only regular files are read (a FIFO would block, a folder is no table), and dump makes its blob
// folder only once the table has loaded.
TEST(KvTables, BuildAndDumpReadRegularFilesOnlyAndMakeNothingOnFailure) {
  fs::path dir = TestDir();
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string out;
  EXPECT_EQ(RunTool("build " + fifo + " " + (dir / "t.zrd").string(), out), 1) << out;
  EXPECT_NE(out.find("Not a regular file"), std::string::npos) << out;
  for (const std::string& table : {fifo, dir.string()}) {
    const fs::path blobs = dir / "blobs";
    EXPECT_EQ(RunTool("dump " + table + " --blobs " + blobs.string(), out), 1) << out;
    EXPECT_NE(out.find("Not a regular file"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(blobs));
  }
}

// A small game folder with one fault of each kind the folder check looks for.
// The test's folder with the empty Data and Mapas folders of a game.
fs::path GameDir() {
  const fs::path game = TestDir();
  fs::create_directories(game / "Data");
  fs::create_directories(game / "Mapas");
  return game;
}

// Writes the table of text form `text` as `file` in `game`.
void BuildTable(const fs::path& game, const std::string& file, const std::string& text) {
  SaveDataPacketFile(*ParseTableText(text, file, game.string()), (game / file).string());
}

// Project cells the game start converts, filled as it needs them.
const std::string kStartableProject =
    "KeyUp = 38\nKeyDown = 40\nKeyLeft = 37\nKeyRight = 39\nKeyJump = 32\nKeyAction = 17\nFontColor = clWhite\n";

// The colour texts of a material row.
const std::string kMaterialColours =
    "BPAmbienteColor = clGray\nBPDifuseColor = clGray\nBPEmissionColor = clBlack\nBPSpecularColor = clBlack\n"
    "FPAmbienteColor = clGray\nFPDifuseColor = $00FF00\nFPEmissionColor = clBlack\nFPSpecularColor = clBlack\n";

// A 2 x 2 grey bitmap, 24 bits per pixel.
std::string PlainBitmap() {
  return std::string("BM") + std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12) +
         std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0", 24) +
         std::string(16, '\0') + std::string(16, '\x7f');
}

TEST(KvTables, ValidateFindsBrokenReferencesBadNamesAndWrongColumns) {
  fs::path game = TestDir();
  auto build = [&](const std::string& file, const std::string& text) {
    WriteText(game / (file + ".txt"), text);
    SaveDataPacketFile(*ParseTableText(text, file, game.string()), (game / file).string());
    fs::remove(game / (file + ".txt"));
  };
  build("Game.zrp", "table CDSProjeto\n[row]\nMapaInicial = start.MAP\n" + kStartableProject);
  build("Data/MainChar.zrd", "table CDSMainChar\n[row]\nNome = Hero\n");
  WriteText(game / "Data" / "DefaultSkin.bmp", PlainBitmap());
  build("Data/Material.zrd",
        "table CDSMaterial\n[row]\nCod = 1\nNome = Stone\nShader = Toon\nShaderType = Cel Shader\n" + kMaterialColours);
  build("Data/Objeto.zrd", "table CDSObjeto\n[row]\nCod = 5\nNome = Barrel\n");
  build("Data/FireEfects.zrd", "table CDSFireEfect\n[row]\nCodigo = 1\nNome = Torch\n");
  // The light table has a mistyped and a missing column.
  build("Data/Light.zrd", "column Cod string 10\ncolumn Nome string 50\n[row]\nCod = 1\n");
  build("Data/MapIndex.zri", "table CDSMapList\n[row]\nNome = Start.map\n[row]\nNome = Gone.map\n");
  build("Mapas/Start.map",
        "table CDSMapa\n"
        "[row]\nNome = Box1\nTipo = Cube\nCodMaterial = 1\nEfectList = Torch&Fire#Smoke&Fire#\n"
        "[row]\nNome = Box 2\nTipo = Cube\nCodMaterial = 9\n"
        "[row]\nNome = Barrel1\nTipo = FreeForm\nCodObjeto = 5\nCodMaterial = 9\n"
        "[row]\nNome = Barrel2\nTipo = FreeForm\nCodObjeto = 6\n"
        "[row]\nNome = Ghost\nTipo = PointerCube\nReference = Box9\nChildList = Box1#Nobody#\n"
        "[row]\nNome = Lamp\nTipo = Light\nCodObjeto = 1\n");
  TTableChecker checker;
  checker.CheckGameFolder(game.string());
  std::vector<std::string> found;
  for (const TFinding& f : checker.Findings())
    found.push_back(std::string(f.IsError ? "E " : "W ") + fs::path(f.File).filename().string() + ": " + f.Text);
  std::vector<std::string> expected = {
      "E Light.zrd: column 'Cod' is String; CDSLight has it Integer",
      "E Light.zrd: column 'ConstAttenuation' of CDSLight is missing",
      // The game says in a box that it has no camera table.
      "E MainCamera.zrd: File \"" + (game / "Data" / "MainCamera.zrd").string() +
          "\" not found! (table CDSMainCamera); the game shows it in a box and keeps its own view",
      "W MapIndex.zri: row 2: the map 'Gone.map' is not in Mapas",
      "E Material.zrd: row 1: the shader 'Toon' is not in CDSCelShader",
      "E Start.map: row 1: the Fire effect 'Smoke' is not in Data\\FireEfects.zrd",
      "W Start.map: row 2: the object name 'Box 2' is not an identifier",
      "E Start.map: row 2: 'Box 2': no material with Cod = 9",
      // Barrel1's object row has no model: the object would show nothing.
      "E Objeto.zrd: table CDSObjeto, row 1, column Modelo: no model: the object shows nothing",
      "E Start.map: row \"Barrel2\": FreeForm: no row with Cod = 6 in Data\\Objeto.zrd; its settings read as 0, empty or false",
      "E Start.map: row 5: 'Ghost' refers to 'Box9', which is no object of this map",
      "W Start.map: row 5: the child 'Nobody' is no object of this map",
      // The light table's code column is text, so no light code can be found in it.
      "E Start.map: row \"Lamp\": Light: no row with Cod = 1 in Data\\Light.zrd; its settings read as 0, empty or false",
  };
  // Light.zrd misses 22 columns; keep the first of them.
  std::vector<std::string> shown;
  for (const std::string& f : found)
    if (f.find("Light.zrd: column") == std::string::npos || f.find("ConstAttenuation") != std::string::npos ||
        f.find("'Cod'") != std::string::npos)
      shown.push_back(f);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(checker.ErrorCount(), 10 + 21);
  // The command line reports the same and fails.
  std::string out;
  EXPECT_EQ(RunTool("validate " + game.string(), out), 1);
  EXPECT_NE(out.find("31 error(s), 3 warning(s)"), std::string::npos) << out;
}

// Map names that climb out of the game folder are findings naming file, row and column; the
// checks after them still run.
TEST(KvTables, ValidateReportsMapPathsLeavingTheFolderAndGoesOn) {
  const fs::path game = GameDir();
  auto build = [&](const std::string& file, const std::string& text) { BuildTable(game, file, text); };
  build("Game.zrp", "table CDSProjeto\n[row]\nMapaInicial = ../../outside.map\n");
  build("Data/MapIndex.zri", "table CDSMapList\n[row]\nNome = Start.map\n[row]\nNome = ../../secret.map\n");
  build("Mapas/Start.map", "table CDSMapa\n[row]\nNome = Box 1\nTipo = Cube\n");
  TTableChecker checker;
  checker.CheckGameFolder(game.string());
  std::vector<std::string> found;
  for (const TFinding& f : checker.Findings())
    if (f.Text.find("Invalid path") != std::string::npos || f.Text.find("identifier") != std::string::npos)
      found.push_back(fs::path(f.File).filename().string() + ": " + f.Text.substr(0, f.Text.find(" \"")));
  EXPECT_EQ(found, (std::vector<std::string>{"Game.zrp: row 1: 'MapaInicial': Invalid path",
                                             "MapIndex.zri: row 2: 'Nome': Invalid path",
                                             "Start.map: row 1: the object name 'Box 1' is not an identifier"}));
}

// Kind columns the runtime compares exactly: unknown kinds and near misses of known words are
// warnings naming file, row and column; the start-up faults are errors listed first.
TEST(KvTables, ValidateWarnsOfKindTextsTheRuntimeDoesNotKnowAndListsErrorsFirst) {
  const fs::path game = GameDir();
  auto build = [&](const std::string& file, const std::string& text) { BuildTable(game, file, text); };
  build("Game.zrp", "table CDSProjeto\n[row]\nMapaInicial = Start.map\nProjectType = third person dynamic\n" +
                        kStartableProject);
  build("Data/Material.zrd", "table CDSMaterial\n");
  build("Data/AnimObjects.zrd", "table CDSAnimObject\n[row]\nCod = 1\nAnimationMode = Looping\n");
  build("Mapas/Start.map",
        "table CDSMapa\n[row]\nNome = Box\nTipo = Cubo\n[row]\nNome = Ball\nTipo = Sphere\nCollisionType = static\n"
        "SlideOrBounce = Slide\n[row]\nNome = Hud\nTipo = GUIPanel\n[row]\nNome = Oak\nTipo = Tree\n");
  TTableChecker checker;
  checker.CheckGameFolder(game.string());
  std::vector<std::string> found;
  for (const TFinding& f : ErrorsFirst(checker.Findings()))
    if (f.Text.find("column 'Tree") == std::string::npos && f.Text.find("in Data\\Tree.zrd") == std::string::npos)
      found.push_back(std::string(f.IsError ? "E " : "W ") + fs::path(f.File).filename().string() + ": " + f.Text);
  const std::vector<std::string> expected = {
      "E DefaultSkin.bmp: the GUI skin picture is missing; the game cannot start without it",
      "E MainChar.zrd: File \"" + (game / "Data" / "MainChar.zrd").string() +
          "\" not found! (table CDSMainChar); the game cannot start without it",
      "E MainCamera.zrd: File \"" + (game / "Data" / "MainCamera.zrd").string() +
          "\" not found! (table CDSMainCamera); the game shows it in a box and keeps its own view",
      "W Game.zrp: row 1: 'ProjectType' is 'third person dynamic'; only 'Third Person Dynamic' selects the "
      "third-person camera (exact case)",
      "W Start.map: row \"Box\": the kind 'Cubo' is no kind the map loader builds; the row is skipped",
      "W Start.map: row 2: 'CollisionType' is 'static'; only 'Static' selects that collision body (exact case)",
      "W AnimObjects.zrd: row 1: the animation mode 'Looping' is unknown; the model keeps its mode",
  };
  EXPECT_EQ(found, expected);
}

// Tables the game needs a row of, there but empty: each is an error on its file, the camera's
// with the text of the box the game shows.
TEST(KvTables, ValidateReportsThePlayerAndCameraTablesWithoutARow) {
  const fs::path game = GameDir();
  auto build = [&](const std::string& file, const std::string& text) { BuildTable(game, file, text); };
  build("Game.zrp", "table CDSProjeto\n[row]\nMapaInicial = Start.map\n" + kStartableProject);
  build("Data/MainChar.zrd", "table CDSMainChar\n");
  build("Data/MainCamera.zrd", "table CDSMainCamera\n");
  build("Mapas/Start.map", "table CDSMapa\n");
  TTableChecker checker;
  checker.CheckGameFolder(game.string());
  std::vector<std::string> found;
  for (const TFinding& f : checker.Findings())
    if (f.Text.find("has no row") != std::string::npos)
      found.push_back(std::string(f.IsError ? "E " : "W ") + fs::path(f.File).filename().string() + ": " + f.Text);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{
                       "E MainCamera.zrd: table CDSMainCamera has no row: ERROR: Main Camera not found!",
                       "E MainChar.zrd: table CDSMainChar has no row: the game cannot start without its row"}));
}

// A column the preset lacks is shown with the preset's nearest names (none when nothing is near),
// and a missing column with the table's own column nearest to it.
TEST(KvTables, ValidateNamesTheNearestColumnsOfAMisspeltColumn) {
  const fs::path game = GameDir();
  BuildTable(game, "Mapas/Start.map",
             "column Cod integer\ncolumn Nome string 50\ncolumn Tpo string 20\ncolumn ScriptOnCollision memo\n"
             "column Xyzzy integer\n");
  TTableChecker checker;
  checker.CheckFile((game / "Mapas" / "Start.map").string(), nullptr);
  std::vector<std::string> found;
  for (const TFinding& f : checker.Findings())
    if (f.Text.find("'Tipo'") != std::string::npos || f.Text.find("ScriptOnCoillision") != std::string::npos ||
        f.Text.find("Xyzzy") != std::string::npos)
      found.push_back(f.Text);
  EXPECT_EQ(found, (std::vector<std::string>{
                       "column 'Tipo' of CDSMapa is missing; the table has 'Tpo'",
                       "column 'ScriptOnCoillision' of CDSMapa is missing; the table has 'ScriptOnCollision'",
                       "column 'Tpo' is not a column of CDSMapa; did you mean 'Tipo'?",
                       "column 'ScriptOnCollision' is not a column of CDSMapa; did you mean 'ScriptOnCoillision'?",
                       "column 'Xyzzy' is not a column of CDSMapa",
                   }));
}

}  // namespace
}  // namespace kv
