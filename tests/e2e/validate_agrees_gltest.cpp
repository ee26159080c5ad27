// kvtables validate keeps its promise: for each fault a game maker meets in a first game of their
// own, validate names it where the runtime, playing the same folder, refuses or reports it; a
// copy of the runtime in a folder without its game names the missing project table first.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "game/table_presets.h"
#include "game_fixture.h"
#include "material_fixture.h"
#include "platform/client_dataset.h"
#include "../run_command.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// kvtables validate's output for a folder (stdout and stderr).
std::string ValidateOutput(const fs::path& game) {
  std::string out;
  // The single quotes keep a path with spaces whole in the shell, and 2>&1 folds stderr into the
  // one string RunCommand fills. The command's exit status is dropped, so the callers judge
  // validate by its text alone.
  RunCommand("'" + std::string(KV_BINARY_DIR) + "/tools/kvtables/kvtables' validate '" + game.string() + "' 2>&1", out);
  return out;
}

// The lines of `text` that hold every one of `parts`.
std::vector<std::string> LinesWithAll(const std::string& text, const std::vector<std::string>& parts) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline splits at '\n' and drops it, so a part that itself held a line break would match
  // nothing. Empty text gives an empty list; an empty `parts` would accept every line, because
  // all_of is true over nothing.
  for (std::string line; std::getline(in, line);)
    if (std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return line.find(p) != std::string::npos; }))
      lines.push_back(line);
  return lines;
}

// A material row "Stone" of white faces with a picture of `texType` and `bytes`.
TRow PicturedMaterial(const std::string& texType, const std::string& bytes) {
  // TexDisabled is False so that the picture counts. `bytes` goes into the row as it is, which
  // lets a test pair a picture with a TexType that does not fit it, or pass a picture cut short.
  TRow row = {{"Cod", "1"}, {"Nome", "Stone"}, {"TexDisabled", "False"}, {"TexType", texType}, {"TexImagem", bytes},
              {"TexImageBrigtness", "1"}, {"TexImageGamma", "1"}};
  // Two sides times four parts fill eight colour columns, from BPAmbienteColor to FPSpecularColor.
  for (const char* side : {"BP", "FP"})
    for (const char* part : {"Ambiente", "Difuse", "Emission", "Specular"}) row[std::string(side) + part + "Color"] = "clWhite";
  return row;
}

// The start map with one row: a cube named `name`, with `extra` columns.
void WriteStartMap(const fs::path& game, TRow extra, const std::string& name = "Gate", const std::string& kind = "Cube") {
  // `extra` is a copy, so the caller's row stays as it was. Nome and Tipo are set after the copy
  // and replace whatever `extra` held under those names. The map gets this single row, which is
  // why some expected messages can say "row 1".
  extra["Nome"] = name;
  extra["Tipo"] = kind;
  WriteTable(game / "Mapas" / "Start.zrm", "CDSMapa", {extra});
}

// The start map written with its column `from` named `to`, holding one cube.
void WriteStartMapNaming(const fs::path& game, const std::string& from, const std::string& to) {
  // The table is built field by field so that one column can carry a wrong name while the others
  // keep the preset's name, type and size. If `from` matches no preset column, the table comes out
  // with the preset's names unchanged.
  TClientDataSet table("CDSMapa");
  table.SetContentPaths(nullptr);
  for (const TColumnPreset& column : FindTablePreset("CDSMapa")->Columns)
    table.AddField(column.Name == from ? to : column.Name, column.Type, column.Size);
  table.CreateDataSet();
  table.Append();
  // These two lookups use the preset's own names, so `from` must be neither Nome nor Tipo.
  table.FieldByName("Nome").SetAsString("Gate");
  table.FieldByName("Tipo").SetAsString("Cube");
  table.SaveToFile((game / "Mapas" / "Start.zrm").string());
}

// A free form "Barrel" on the start map whose object row is `object`.
void WriteFreeForm(const fs::path& game, TRow object) {
  // The object's Cod and the map row's CodObjeto must stay the same number, here 5: that link
  // makes the played map use this object. The object table holds one row, hence "row 1" in the
  // messages expected of it.
  object["Cod"] = "5";
  object["Nome"] = "Barrel";
  WriteTable(game / "Data" / "Objeto.zrd", "CDSObjeto", {object});
  WriteStartMap(game, {{"CodObjeto", "5"}}, "Barrel", "FreeForm");
}

// A RIFF WAVE file of one second of silence at 8000 Hz, mono, with `formatTag` and `bits`.
std::string WavFile(uint16_t formatTag, uint16_t bits) {
  // Writes the low byte first, as RIFF wants its numbers: le(8000, 4) gives the bytes 40 1F 00 00
  // in hex, and le(1, 2) gives 01 00.
  auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
    return out;
  };
  // One second of mono is 8000 samples of bits / 8 bytes each: 32 bits give 32000 bytes. `bits`
  // should be a multiple of 8, since the block size below is an integer division.
  const uint32_t dataSize = 8000 * bits / 8;
  // The RIFF size counts what follows it: "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's
  // head (8) make 36, plus the samples. With 32 bits that is 32036 in a file of 32044 bytes. The
  // fmt fields stand in their fixed order: tag, channels, sample rate, bytes per second, block
  // size, bits per sample.
  return "RIFF" + le(36 + dataSize, 4) + "WAVEfmt " + le(16, 4) + le(formatTag, 2) + le(1, 2) + le(8000, 4) +
         le(8000 * bits / 8, 4) + le(bits / 8, 2) + le(bits, 2) + "data" + le(dataSize, 4) + std::string(dataSize, '\0');
}

// One row of the test's table: how to damage a game folder, and the words that both validate and
// the played game must then say about it.
struct TGameFault {
  const char* Name;
  // Handed to SpoiledGame, so the damage is done before validate and the runtime look at the
  // folder. Some of these lambdas hold the test's pictures by reference and must be called while
  // the test body still runs.
  std::function<void(const fs::path& game)> Spoil;
  // The parts are matched together because a finding carries its severity, a path that differs
  // from run to run, and then the message; splitting it steps over the path.
  std::vector<std::string> Validate;  // all in one line of validate's findings
  // Searched one by one, so the parts may stand on different lines, in either place and in any
  // order.
  std::vector<std::string> Runtime;   // each in the runtime's stderr or its boxes
};

// Each fault is spoiled into a folder, validated, then played from that same folder. The expected
// texts are written out for both sides, so rewording a message in validate or in the runtime means
// changing its entry here too.
TEST(ValidateAgrees, EachFaultValidateFindsIsOneThePlayedGameRefusesOrReports) {
  const std::string tga = PictureFile("tga", 4, 4, [](int, int) { return std::array{9, 99, 199}; });
  // The length is given because the literal holds NUL bytes: without it the string would end at
  // the first one, after the 8 bytes of the signature. When the literal changes, the 29 must
  // change with it.
  const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x04\0\0\0\x04\x08\x02\0\0\0", 29);
  // Shared by the script faults that WriteStartMap puts on its default row, "Gate". The line and
  // column that follow count from 1 within the script's own text: in the LoadMap case "PrintLn(2);
  // " takes 12 characters, so LoadMap starts at column 13.
  const std::string gateLoop = "The OnLoop script of \"Gate\" on map Mapas\\Start.zrm (column ScriptOnLoop)";
  const std::string startCreate = "The OnCreate script of \"Mapas\\Start.zrm\" (Data\\MapIndex.zri, column ScriptOnCreate)";
  const std::vector<TGameFault> faults = {
      {"the collision column spelt as the map index spells it",
       [](const fs::path& g) { WriteStartMapNaming(g, "ScriptOnCoillision", "ScriptOnCollision"); },
       {"error: ", "Start.zrm: column 'ScriptOnCoillision' of CDSMapa is missing; the table has 'ScriptOnCollision'"},
       {"ScriptOnCoillision"}},
      {"a kind the loader does not build", [](const fs::path& g) { WriteStartMap(g, {}, "Box", "Cubo"); },
       {"warning: ", "Start.zrm: row \"Box\": the kind 'Cubo' is no kind the map loader builds; the row is skipped"},
       {"Start.zrm: row \"Box\": the kind 'Cubo' is no kind the map loader builds; the row is skipped"}},
      // A script's messages name its place in the same words on both sides.
      {"a script without its then",
       [](const fs::path& g) { WriteStartMap(g, {{"ScriptOnLoop", "begin\n  if True\n    PrintLn(1);\nend;"}}); },
       {"error: ", "Start.zrm: " + gateLoop + ", line 3, column 5: Then expected"},
       {gateLoop + ", line 3, column 5: Then expected"}},
      {"a statement without its semicolon",
       [](const fs::path& g) {
         WriteTable(g / "Data" / "MapIndex.zri", "CDSMapList",
                    {{{"Nome", "Start.zrm"}, {"ScriptOnCreate", "PrintLn(1)\nPrintLn(2);"}}});
       },
       {"error: ", "MapIndex.zri: " + startCreate + ", line 2, column 1: \";\" expected."},
       {startCreate + ", line 2, column 1: \";\" expected."}},
      {"a misspelt LoadMap name",
       [](const fs::path& g) { WriteStartMap(g, {{"ScriptOnLoop", "PrintLn(1);\nPrintLn(2); LoadMap('Nxt.zrm', 0, 0, 0, 5);"}}); },
       {"error: ", "Start.zrm: " + gateLoop + ", line 2, column 13: LoadMap names the map 'Nxt.zrm'"},
       {gateLoop + ", line 2, column 13: File \"Nxt.zrm\" not found."}},
      {"a misspelt start map", [](const fs::path& g) { WriteProject(g / "Game.zrp", {{"MapaInicial", "Strat.zrm"}}); },
       {"error: ", "Game.zrp: the start map 'Strat.zrm' is not in Mapas"},
       {"ERROR: Start map \"", "Strat.zrm\" no found!"}},
      {"a free form without its model", [](const fs::path& g) { WriteFreeForm(g, {{"FileName", "barrel.ply"}}); },
       {"error: ", "Objeto.zrd: table CDSObjeto, row 1, column Modelo: no model: the object shows nothing"},
       {"Objeto.zrd: table CDSObjeto, row 1, column Modelo: no model: the object shows nothing"}},
      {"a model of an extension no reader takes",
       [](const fs::path& g) { WriteFreeForm(g, {{"FileName", "barrel.xyz"}, {"Modelo", "solid barrel\n"}}); },
       {"error: ", "Objeto.zrd: table CDSObjeto, row 1, column Modelo: ", "(xyz)"},
       {"Objeto.zrd: table CDSObjeto, row 1, column Modelo: "}},
      {"a player model of an extension no reader takes",
       [](const fs::path& g) {
         // The extension in FileName is what the messages quote as "(xyz)". Modelo is filled so
         // that the fault is the unknown extension and not an absent model.
         WriteTable(g / "Data" / "MainChar.zrd", "CDSMainChar", {{{"FileName", "hero.xyz"}, {"Modelo", "solid hero\n"}}});
       },
       {"error: ", "MainChar.zrd: table CDSMainChar, row 1, column Modelo: ", "(xyz)"},
       {"MainChar.zrd: table CDSMainChar, row 1, column Modelo: ", "(xyz)"}},
      {"a TGA picture under TexType .bmp",
       [&](const fs::path& g) { WriteTable(g / "Data" / "Material.zrd", "CDSMaterial", {PicturedMaterial(".bmp", tga)}); },
       {"error: ", "Material.zrd: material \"Stone\": table CDSMaterial, row 1, column TexImagem: ",
        "(TGA data, TexType says .bmp)"},
       {"material \"Stone\": table CDSMaterial, row 1, column TexImagem: ", "(TGA data, TexType says .bmp)"}},
      {"a truncated TGA picture",
       [&](const fs::path& g) {
         // 30 bytes keep the 18-byte TGA header and 12 bytes after it, so the type is right and
         // the picture's data breaks off.
         WriteTable(g / "Data" / "Material.zrd", "CDSMaterial", {PicturedMaterial(".tga", tga.substr(0, 30))});
       },
       {"error: ", "Material.zrd: material \"Stone\": table CDSMaterial, row 1, column TexImagem: "},
       {"material \"Stone\": table CDSMaterial, row 1, column TexImagem: "}},
      {"a PNG picture under TexType .tga",
       [&](const fs::path& g) { WriteTable(g / "Data" / "Material.zrd", "CDSMaterial", {PicturedMaterial(".tga", png)}); },
       {"error: ", "material \"Stone\": table CDSMaterial, row 1, column TexImagem: ColorMapped TGA unsupported (PNG data, "
                   "TexType says .tga)"},
       {"material \"Stone\": table CDSMaterial, row 1, column TexImagem: ColorMapped TGA unsupported (PNG data, "
        "TexType says .tga)"}},
      {"a PNG picture under TexType .png",
       [&](const fs::path& g) { WriteTable(g / "Data" / "Material.zrd", "CDSMaterial", {PicturedMaterial(".png", png)}); },
       {"error: ", "material \"Stone\": table CDSMaterial, row 1, column TexType: '.png' is no picture type the game "
                   "reads (.bmp, .jpg, .tga); the picture is PNG data"},
       {"material \"Stone\": table CDSMaterial, row 1, column TexType: '.png' is no picture type"}},
      {"a sky box face of TGA data under FileType .bmp",
       [&](const fs::path& g) {
         // The face needs a map row pointing at it: the row's CodObjeto 1 is the sky box's Cod 1,
         // which brings the picture into the played game.
         WriteTable(g / "Data" / "Skybox.zrd", "CDSSkybox", {{{"Cod", "1"}, {"FileType", ".bmp"}, {"ImageUp", tga}}});
         WriteStartMap(g, {{"CodObjeto", "1"}}, "Sky", "SkyBox");
       },
       {"error: ", "Skybox.zrd: table CDSSkybox, row 1, column ImageUp: "},
       {"Skybox.zrd: table CDSSkybox, row 1, column ImageUp: "}},
      {"a height map of PNG data",
       [&](const fs::path& g) {
         WriteTable(g / "Data" / "HeightMap.zrd", "CDSHeightMaps", {{{"Cod", "1"}, {"Imagem", png}}});
         WriteStartMap(g, {{"CodObjeto", "1"}}, "Ground", "HeightMap");
       },
       {"error: ", "HeightMap.zrd: table CDSHeightMaps, row 1, column Imagem: "},
       {"HeightMap.zrd: table CDSHeightMaps, row 1, column Imagem: "}},
      {"an MD3 player without its character folder",
       [](const fs::path& g) {
         // ActorFormat switches the player to MD3, and the MD3 table gets a row of its own, which
         // leaves the model files as the thing missing. Both sides name lower.md3.
         WriteProject(g / "Game.zrp", {{"ActorFormat", "MD3"}});
         WriteTable(g / "Data" / "MainCharMD3.zrd", "CDSMainCharMD3", {{{"ScaleX", "1"}}});
       },
       {"error: ", "Game.zrp: the MD3 character Data\\Actor: ", "lower.md3"},
       {"lower.md3"}},
      {"no camera table", [](const fs::path& g) { fs::remove(g / "Data" / "MainCamera.zrd"); },
       {"error: ", "Data/MainCamera.zrd: File \"", "Data/MainCamera.zrd\" not found! (table CDSMainCamera)"},
       {"Data/MainCamera.zrd\" not found! (table CDSMainCamera)"}},
      {"a camera table without a row",
       [](const fs::path& g) { WriteTable(g / "Data" / "MainCamera.zrd", "CDSMainCamera", {}); },
       {"error: ", "MainCamera.zrd: table CDSMainCamera has no row: ERROR: Main Camera not found!"},
       {"ERROR: Main Camera not found!"}},
      {"a sound without its file",
       [](const fs::path& g) {
         // The table knows the sound but no file is written for it. The map row asks for it
         // through EfectList, whose entries read name&kind#, so "Bell&Audio#" is the audio effect
         // Bell.
         WriteTable(g / "Data" / "Audio.zrd", "CDSAudio", {{{"Nome", "Bell"}, {"FileName", "bell.wav"}}});
         WriteStartMap(g, {{"EfectList", "Bell&Audio#"}});
       },
       {"error: ", "Audio.zrd: table CDSAudio, row 1, column FileName: the sound \"Bell\": Cannot open file"},
       {"Audio.zrd: table CDSAudio, row 1, column FileName: the sound \"Bell\": Cannot open file"}},
      // Names and codes a row refers to that the runtime looks up in play and does without.
      {"an object naming a material that is not in the material table",
       [](const fs::path& g) {
         // The model is a complete one-triangle OBJ, so loading gets past the model and the
         // unknown material name is what remains to report.
         WriteFreeForm(g, {{"FileName", "barrel.obj"}, {"Modelo", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
                           {"Material", "Turff"}});
       },
       {"error: ", "Objeto.zrd: table CDSObjeto, row 1, column Material: no material \"Turff\" in Data\\Material.zrd "
                   "(names count letter case); the object is drawn without it"},
       {"Objeto.zrd: table CDSObjeto, row 1, column Material: no material \"Turff\" in Data\\Material.zrd "
        "(names count letter case); the object is drawn without it"}},
      {"a project font that is not installed",
       [](const fs::path& g) { WriteProject(g / "Game.zrp", {{"FontName", "Nofont Grotesque"}}); },
       {"warning: ", "Game.zrp: table CDSProjeto, row 1, column FontName: the font \"Nofont Grotesque\" is not "
                     "installed; \""},
       {"Game.zrp: table CDSProjeto, row 1, column FontName: the font \"Nofont Grotesque\" is not installed; \""}},
      {"a sound of float samples",
       [](const fs::path& g) {
         WriteTable(g / "Data" / "Audio.zrd", "CDSAudio", {{{"Nome", "Bell"}, {"FileName", "bell.wav"}}});
         // The sound's file is named after Nome with the extension .zra, although FileName says
         // bell.wav. Its sizes are consistent, which leaves format tag 3 as the reason to refuse
         // it.
         WriteBytes(g / "Audio" / "Bell.zra", WavFile(3, 32));
         WriteStartMap(g, {{"EfectList", "Bell&Audio#"}});
       },
       {"error: ", "Audio.zrd: table CDSAudio, row 1, column FileName: the sound \"Bell\": WAV format tag 3 is not PCM "
                   "(it holds float samples); it is not played"},
       {"Audio.zrd: table CDSAudio, row 1, column FileName: the sound \"Bell\": WAV format tag 3 is not PCM (it holds "
        "float samples); it is not played"}},
      {"a sound of a format no reader plays",
       [](const fs::path& g) {
         WriteTable(g / "Data" / "Audio.zrd", "CDSAudio", {{{"Nome", "Bell"}, {"FileName", "bell.ogg"}}});
         // The content is just the four letters and 60 zero bytes; the expected message goes by
         // the extension .ogg.
         WriteBytes(g / "Audio" / "Bell.ogg", "OggS" + std::string(60, '\0'));
         WriteStartMap(g, {{"EfectList", "Bell&Audio#"}});
       },
       {"error: ", "Audio.zrd: table CDSAudio, row 1, column FileName: the sound \"Bell\": '.ogg' is no sound format the "
                   "game plays (.wav, .mp3); it is not played"},
       {"Audio.zrd: table CDSAudio, row 1, column FileName: the sound \"Bell\": '.ogg' is no sound format the game plays "
        "(.wav, .mp3); it is not played"}},
      {"a light row naming no light",
       [](const fs::path& g) {
         // The table exists and has a row, Cod 1, while the map asks for 5. That makes the fault a
         // missing row and not a missing table; the camera case below does the same with 1 and 7.
         WriteTable(g / "Data" / "Light.zrd", "CDSLight", {{{"Cod", "1"}, {"Nome", "Sun"}}});
         WriteStartMap(g, {{"CodObjeto", "5"}}, "Lamp", "Light");
       },
       {"error: ", "Start.zrm: row \"Lamp\": Light: no row with Cod = 5 in Data\\Light.zrd; its settings read as 0, "
                   "empty or false"},
       {"Start.zrm: row \"Lamp\": Light: no row with Cod = 5 in Data\\Light.zrd; its settings read as 0, empty or "
        "false"}},
      {"a camera row naming no camera",
       [](const fs::path& g) {
         WriteTable(g / "Data" / "Camera.zrd", "CDSCamera", {{{"Cod", "1"}, {"Nome", "Far"}}});
         WriteStartMap(g, {{"CodObjeto", "7"}}, "Watcher", "Camera");
       },
       {"error: ", "Start.zrm: row \"Watcher\": Camera: no row with Cod = 7 in Data\\Camera.zrd; its settings read as "
                   "0, empty or false"},
       {"Start.zrm: row \"Watcher\": Camera: no row with Cod = 7 in Data\\Camera.zrd; its settings read as 0, empty "
        "or false"}},
      {"an effect list naming a fire that is not in the fire table",
       [](const fs::path& g) {
         // The table holds Torch and the map row asks for Brazier. This message counts the map's
         // rows ("row 1") where the light and camera ones name the row.
         WriteTable(g / "Data" / "FireEfects.zrd", "CDSFireEfect", {{{"Codigo", "1"}, {"Nome", "Torch"}}});
         WriteStartMap(g, {{"EfectList", "Brazier&Fire#"}});
       },
       {"error: ", "Start.zrm: row 1: the Fire effect 'Brazier' is not in Data\\FireEfects.zrd"},
       {"Start.zrm: row 1: the Fire effect 'Brazier' is not in Data\\FireEfects.zrd"}},
  };
  for (const TGameFault& fault : faults) {
    // Adds the fault's name to a failure inside the loop. The checks are EXPECTs, so one failing
    // fault does not keep the later ones from being tried.
    SCOPED_TRACE(fault.Name);
    const fs::path game = SpoiledGame(fault.Name, fault.Spoil);
    const std::string found = ValidateOutput(game);
    // Exactly one line: zero means validate missed the fault, two that it reported it twice. Other
    // findings in the output do not fail the test.
    EXPECT_EQ(LinesWithAll(found, fault.Validate).size(), 1u) << found;
    // A few frames are enough for the start, the map's load and the object scripts to speak. The
    // box answer is set beforehand, as nobody is there to press a button. The exit status is not
    // checked, since some faults are refused and others are reported while play goes on.
    const TGameRun run = RunProgram(game / "Game", {(game / "Game").string()},
                                    {{"KV_FRAMES", "5"}, {"KV_BOXANSWER", "ignore"}}, 60.0);
    for (const std::string& part : fault.Runtime)
      EXPECT_NE((run.Stderr + run.BoxLog).find(part), std::string::npos) << run.Stderr << run.BoxLog;
    // Being set is what counts: the variable's value is not read, so even "0" turns the printing
    // on.
    if (std::getenv("KV_SHOW_FAULTS"))  // the two sides, to compare them by eye
      std::printf("== %s\n-- validate\n%s-- runtime (status %d)\n%s%s\n", fault.Name, found.c_str(), run.Status,
                  run.Stderr.c_str(), run.BoxLog.c_str());
  }
}

// The folder holds no tables at all, so several could be reported missing; the test pins down that
// the project table comes first.
TEST(ValidateAgrees, ACopyOfTheRuntimeWithoutItsGameNamesTheProjectTableFirst) {
  const fs::path folder = FreshFolder("empty");
  const TGameRun run = PlayCopy(folder, "Game", {{"KV_FRAMES", "5"}});
  EXPECT_NE(run.Status, 0);
  // Without a line break find returns npos, and substr then gives the whole text.
  const std::string first = run.Stderr.substr(0, run.Stderr.find('\n'));
  EXPECT_EQ(first, "File \"" + (folder / "Game.zrp").string() + "\" not found! (table CDSProjeto)") << run.Stderr;
  // The whole box log is compared, so a second box would fail the test, whereas stderr may go on
  // after its first line.
  EXPECT_EQ(run.BoxLog, "ERROR|18|ERROR: Project file not found!\n");
}

}  // namespace
}  // namespace kv::test
