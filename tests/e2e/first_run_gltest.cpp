// A first run on any machine: the demo plays to its end without a sound device, its GUI takes the
// skin's colours, its dump names the colliders; a game folder that cannot start says why on stderr
// at once, and kvtables validate names the same fault first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "demo_play.h"
#include "game_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// How many times `text` holds `part`.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(FirstRun, TheDemoPlaysToItsShotWithoutASoundDeviceAndSaysSoOnce) {
  // No null driver: OpenAL looks for a real device through ALSA, and the one it is pointed at does
  // not exist on any machine.
  const fs::path folder = FreshFolder("nosound.conf");
  WriteBytes(folder / "alsoft.conf", "[general]\ndrivers=alsa\n[alsa]\ndevice=kv-no-such-device\n");
  const TDemoPlay play = PlayDemo("nosound", 60, "", 60,
                                  {{"ALSOFT_DRIVERS", ""}, {"ALSOFT_LOGLEVEL", ""},
                                   {"ALSOFT_CONF", (folder / "alsoft.conf").string()}});
  EXPECT_EQ(play.Status, 0) << play.Stderr;
  EXPECT_EQ(play.BoxLog, "");
  EXPECT_EQ(play.Shot.Width, 792) << play.Stderr;
  EXPECT_NE(play.Dump.find("ticks\t60\n"), std::string::npos);
  // One line says why and what follows; neither the sound manager's failed start, nor the
  // brazier's emitter, nor the device probing adds another.
  std::vector<std::string> soundLines;
  std::istringstream lines(play.Stderr);
  for (std::string line; std::getline(lines, line);)
    if (line.find("sound") != std::string::npos || line.find("Sound") != std::string::npos) soundLines.push_back(line);
  EXPECT_EQ(soundLines, std::vector<std::string>{"sound: no sound device could be opened; the game plays without sound"})
      << play.Stderr;
  EXPECT_EQ(CountOf(play.Stderr, "ALSA lib"), 0u) << play.Stderr;
  EXPECT_EQ(CountOf(play.Stderr, "AL lib:"), 0u) << play.Stderr;
}

TEST(FirstRun, TheDumpNamesTheCollidersOfSolidObjectsAndThePlayer) {
  const TDemoPlay play = PlayDemo("colliders", 2);
  ASSERT_EQ(play.Status, 0) << play.Stderr;
  EXPECT_EQ(FindDumpObject(play.Dump, "Floor").Collider, "static,box");
  EXPECT_EQ(FindDumpObject(play.Dump, "Ball").Collider, "dynamic,slide");
  EXPECT_EQ(FindDumpObject(play.Dump, "Player").Collider, "dynamic,slide");
  EXPECT_EQ(FindDumpObject(play.Dump, "Sun").Collider, "");
}

// A 2 x 2 bitmap of one colour, 24 bits per pixel.
std::string PlainBitmap(uint8_t red, uint8_t green, uint8_t blue) {
  std::string bmp = std::string("BM") + std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                    std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0", 24) +
                    std::string(16, '\0');
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 2; ++x) bmp += {char(blue), char(green), char(red)};
    bmp += std::string(2, '\0');
  }
  return bmp;
}

// A layout file with the component `name`: one centre element covering a 2 x 2 skin.
std::string CentreLayout(const std::string& name) {
  std::string out;
  auto integer = [&](int32_t value) {
    out += '\x04';
    out.append(reinterpret_cast<const char*>(&value), 4);
  };
  auto text = [&](const std::string& value) { out += '\x06' + std::string(1, char(value.size())) + value; };
  auto number = [&](long double value) {
    char bytes[16] = {};
    std::memcpy(bytes, &value, sizeof value < 16 ? sizeof value : 16);
    out += '\x05' + std::string(bytes, 10);
  };
  integer(1);  // version
  integer(1);  // components
  text(name);
  integer(1);  // elements
  text("center");
  for (long double v : {0.0L, 0.0L, 0.0L, 2.0L, 2.0L, 0.0L, 1.0L, 1.0L, 1.0L}) number(v);
  integer(1);
  integer(4);  // centre
  return out;
}

// The pixels of the demo's message window (shown by its start map every frame) in a shot: the part
// below the line of text.
std::vector<const uint8_t*> MessageWindowPixels(const TShot& shot) {
  std::vector<const uint8_t*> pixels;
  for (int y = 530; y < 538 && y < shot.Height; ++y)
    for (int x = 200; x < 390 && x < shot.Width; ++x) pixels.push_back(shot.At(x, y));
  return pixels;
}

TEST(FirstRun, TheMessageWindowTakesTheColoursOfTheSkinPicture) {
  auto play = [](const std::string& name, std::string skin) {
    return PlayDemo(name, 5, "", 5, {}, [&](const fs::path& game) {
      WriteBytes(game / "Data" / "Default.layout", CentreLayout("form"));
      WriteBytes(game / "Data" / "DefaultSkin.bmp", skin);
    });
  };
  const TDemoPlay red = play("skin.red", PlainBitmap(230, 20, 20)), blue = play("skin.blue", PlainBitmap(20, 20, 230));
  ASSERT_EQ(red.Status, 0) << red.Stderr;
  ASSERT_EQ(blue.Status, 0) << blue.Stderr;
  const std::vector<const uint8_t*> redPixels = MessageWindowPixels(red.Shot), bluePixels = MessageWindowPixels(blue.Shot);
  ASSERT_FALSE(redPixels.empty());
  size_t reddish = 0, bluish = 0;
  for (const uint8_t* p : redPixels) reddish += p[0] > 2 * p[2] + 40;
  for (const uint8_t* p : bluePixels) bluish += p[2] > 2 * p[0] + 40;
  EXPECT_GT(reddish, redPixels.size() * 9 / 10);
  EXPECT_GT(bluish, bluePixels.size() * 9 / 10);
}

// kvtables validate's output for a folder (stdout and stderr).
std::string Validate(const fs::path& game) {
  const std::string command =
      std::string(KV_BINARY_DIR) + "/tools/kvtables/kvtables validate '" + game.string() + "' 2>&1";
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The first line of `text` that starts with `prefix`; empty when none does.
std::string FirstLineWith(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return line;
  return {};
}

// A game that cannot start: what spoils the minimal game, and the texts its fault is named by.
struct TStartFault {
  const char* Name;
  std::function<void(const fs::path& game)> Spoil;
  std::vector<std::string> Names;  // each in the runtime's stderr and in validate's first error
};

TEST(FirstRun, AGameThatCannotStartSaysWhyOnStderrAndEndsAtOnceAsValidateForesaw) {
  auto project = [](std::map<std::string, std::string> values) {
    return [values](const fs::path& g) { WriteProject(g / "Game.zrp", values); };
  };
  // A material table of one white material "Stone", with `changes` to its row.
  auto stone = [](std::map<std::string, std::string> changes) {
    return [changes](const fs::path& g) {
      std::map<std::string, std::string> row = {{"Cod", "1"}, {"Nome", "Stone"}};
      for (const char* side : {"BP", "FP"})
        for (const char* part : {"Ambiente", "Difuse", "Emission", "Specular"})
          row[std::string(side) + part + "Color"] = "clWhite";
      for (const auto& [column, value] : changes) row[column] = value;
      WriteTable(g / "Data" / "Material.zrd", "CDSMaterial", {row});
    };
  };
  const std::vector<TStartFault> faults = {
      {"no project table", [](const fs::path& g) { fs::remove(g / "Game.zrp"); }, {"table CDSProjeto"}},
      {"no skin", [](const fs::path& g) { fs::remove(g / "Data" / "DefaultSkin.bmp"); }, {"DefaultSkin.bmp"}},
      {"skin not a bitmap", [](const fs::path& g) { WriteBytes(g / "Data" / "DefaultSkin.bmp", "GIF89a"); },
       {"DefaultSkin.bmp"}},
      {"no material table", [](const fs::path& g) { fs::remove(g / "Data" / "Material.zrd"); },
       {"Data/Material.zrd\" not found! (table CDSMaterial)"}},
      {"no player table", [](const fs::path& g) { fs::remove(g / "Data" / "MainChar.zrd"); },
       {"Data/MainChar.zrd\" not found! (table CDSMainChar)"}},
      {"no MD3 player table", project({{"ActorFormat", "MD3"}}),
       {"Data/MainCharMD3.zrd\" not found! (table CDSMainCharMD3)"}},
      {"player table without a row", [](const fs::path& g) { WriteTable(g / "Data" / "MainChar.zrd", "CDSMainChar", {}); },
       {"MainChar.zrd: table CDSMainChar has no row"}},
      {"empty KeyUp", project({{"KeyUp", "<null>"}}),
       {"Game.zrp: table CDSProjeto, row 1, column KeyUp: '' is not a valid integer value"}},
      {"KeyAction not a number", project({{"KeyAction", "ctrl"}}),
       {"Game.zrp: table CDSProjeto, row 1, column KeyAction: 'ctrl' is not a valid integer value"}},
      {"material colour not a colour", stone({{"FPDifuseColor", "clNope"}}),
       {"Material.zrd: material \"Stone\": ", "'clNope' is not a valid integer value"}},
      {"textured material without a gamma",
       stone({{"TexDisabled", "False"}, {"TexType", ".bmp"}, {"TexImagem", PlainBitmap(90, 90, 90)},
              {"TexImageBrigtness", "1"}}),
       {"Material.zrd: material \"Stone\": table CDSMaterial, row 1, column TexImageGamma: '': "
        "the picture's gamma must be above 0"}},
      {"FontColor not a colour", project({{"FontColor", "clNope"}}),
       {"Game.zrp: table CDSProjeto, row 1, column FontColor: 'clNope' is not a valid integer value"}},
  };
  for (const TStartFault& fault : faults) {
    SCOPED_TRACE(fault.Name);
    const fs::path game = SpoiledGame(fault.Name, fault.Spoil);
    // The limit only catches a game that hangs instead of ending: a sanitized start on a loaded
    // machine has taken over 5 s.
    const TGameRun run = RunProgram(game / "Game", {(game / "Game").string()}, {{"KV_FRAMES", "5"}}, 30.0);
    EXPECT_EQ(run.Status, 1) << run.Stderr;
    EXPECT_EQ(DumpLines(run.Dump, "game\tStarted\t"), std::vector<std::string>{"game\tStarted\t0"});
    const std::string firstError = FirstLineWith(Validate(game), "error: ");
    for (const std::string& name : fault.Names) {
      EXPECT_NE(run.Stderr.find(name), std::string::npos) << run.Stderr;
      EXPECT_NE(firstError.find(name), std::string::npos) << firstError;
    }
  }
}

TEST(FirstRun, TheMinimalGameAndTheDemoPassValidate) {
  const fs::path game = FreshFolder("valid");
  WriteMinimalGame(game);
  EXPECT_EQ(FirstLineWith(Validate(game), "error: "), "");
  EXPECT_EQ(FirstLineWith(Validate(KV_DEMO_GAME), "error: "), "");
}

}  // namespace
}  // namespace kv::test
