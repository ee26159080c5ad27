// The demo game starts, builds its start map, plays its ticks and leaves its folder as it was;
// the brazier's hum is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo_play.h"
#include "game_fixture.h"

namespace kv::test {
namespace {

TEST(DemoGame, StartsPlaysTwentyTicksWithoutABoxAndWritesNothingInItsFolder) {
  const TDemoPlay play = PlayDemo("start", 20);
  EXPECT_EQ(play.Status, 0) << play.Stderr;
  EXPECT_EQ(play.BoxLog, "");
  EXPECT_NE(play.Dump.find("ticks\t20\n"), std::string::npos) << play.Dump;
  EXPECT_NE(play.Dump.find("game\tStarted\t1\n"), std::string::npos) << play.Dump;
  EXPECT_EQ(play.FolderAfter, play.FolderBefore);
  // The start map's objects with their classes and materials, and its OnCreate script's print.
  const struct {
    const char *Name, *Class, *Material;
  } objects[] = {{"Floor", "TGameCube", "Floor"},     {"RedWall", "TGameCube", "Wall"},
                 {"Ball", "TGameSphere", "Ball"},     {"Pillar", "TGameCylinder", "Stone"},
                 {"Spike", "TGameCone", "Grass"},     {"Ring", "TGameToro", "Metal"},
                 {"Crate", "TGameCube", "Wood"},      {"Gate", "TGameCubeArea", ""},
                 {"Sun", "TGameLight", ""},           {"Legs", "TGLActor", ""},
                 {"Torso", "TGLActor", ""},           {"Head", "TGLActor", ""},
                 {"Sky", "TGameSkyBox", ""},          {"Oak", "TGameTree", ""},
                 {"Pond", "TGameWaterPlane", "Water"}, {"Brazier", "TGameCylinder", "Wood"}};
  for (const auto& expected : objects) {
    const TDumpObject object = FindDumpObject(play.Dump, expected.Name);
    EXPECT_EQ(object.Class, expected.Class) << expected.Name;
    EXPECT_EQ(object.Material, expected.Material) << expected.Name;
  }
  EXPECT_EQ(FindDumpObject(play.Dump, "Ball").Tag, "1");
  EXPECT_EQ(play.PrintLog, "start: OnCreate\r\n");
}

// The 16-bit samples of the data chunk of a PCM WAVE file's bytes (empty when there is none).
std::vector<int16_t> WaveSamples(const std::string& wave) {
  const size_t data = wave.find("data");
  if (wave.compare(0, 4, "RIFF") != 0 || data == std::string::npos || data + 8 > wave.size()) return {};
  std::vector<int16_t> samples((wave.size() - data - 8) / 2);
  std::memcpy(samples.data(), wave.data() + data + 8, samples.size() * 2);
  return samples;
}

TEST(DemoGame, TheBraziersHumPlaysFromTheStartAndKeepsLooping) {
  // OpenAL's wave writer records what the game plays, in real time, as 16-bit mono.
  const std::filesystem::path folder = FreshFolder("hum.sound"), wave = folder / "out.wav";
  WriteBytes(folder / "alsoft.conf", "[general]\ndrivers=wave\nfrequency=44100\nchannels=mono\nsample-type=int16\n[wave]\nfile=" +
                                         wave.string() + "\n");
  // The recording lasts as long as the ticks take, which a fast machine plays in under a second:
  // then the game plays again, twice as many ticks, until the hum has had to loop.
  std::vector<int16_t> samples;
  for (int ticks = 150; ticks <= 1200 && samples.size() <= 66150u; ticks *= 2) {
    const TDemoPlay play =
        PlayDemo("hum", ticks, "", 0, {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", (folder / "alsoft.conf").string()}});
    EXPECT_EQ(play.Status, 0) << play.Stderr;
    EXPECT_EQ(play.BoxLog, "");
    samples = WaveSamples(ReadBytes(wave));
  }
  ASSERT_GT(samples.size(), 44100u) << "less than a second recorded";
  // The hum is one second long: the last second of the recording, well after it started, still
  // holds it.
  int loudest = 0;
  for (size_t i = samples.size() - 44100; i < samples.size(); ++i) loudest = std::max(loudest, std::abs(int(samples[i])));
  EXPECT_GT(loudest, 200) << samples.size() << " samples";
}

}  // namespace
}  // namespace kv::test
