// The audio functions of BasicClasses in a game without a window: the audio table's lookups, what
// misses say, and the functions that find no sound.
#include <gtest/gtest.h>

#include <filesystem>

#include "gameapi/game_functions.h"
#include "gameapi/audio_fixture.h"
#include "sound/sound_library.h"

namespace kv {
namespace {

TEST_F(AudioFunctions, UnknownSoundsAndObjectsSaySoAndMissesOfDestroyDoNothing) {
  EXPECT_EQ(Run("PlayAudio('Box1', 'Door'); LoadAudio('Bell'); DestroyAudio('Bell');"
                "PrintLn(IsPlaying('Box1')); LoadAudio('Door'); PlayAudio('Nope', 'Door');"
                "DestroyAudio('DOOR'); PlayAudio('Box1', 'Door');"),
            "False\r\n");
  EXPECT_EQ(Boxes(), "Script Error|2|Audio \"Door\" not found.\n"
                     "Script Error|2|Audio \"Bell\" not found.\n"
                     "Script Error|2|Object \"Nope\" not found.\n"
                     "Script Error|2|Audio \"Door\" not found.\n");
  EXPECT_NE(Emitter(), nullptr);  // IsPlaying left an idle emitter
  EXPECT_EQ(Parts().SoundLibrary->Samples().Count(), 0);
}

TEST_F(AudioFunctions, AMissingTableShowsItsBoxAndPropertyFunctionsRunWithoutEffect) {
  std::filesystem::remove(folder_ / "Data" / "Audio.zrd");
  EXPECT_EQ(Run("LoadAudio('Door'); SetAudioVolume('Box1', 'Door', 0.5); SetAudioNumLoops('Box1', 'Door', 3);"
                "PrintLn(GetAudioVolume('Box1', 'Door')); PrintLn(GetAudioNumLoops('Box1', 'Door'));"),
            "0\r\n0\r\n");
  EXPECT_NE(Boxes().find("Data/Audio.zrd\" not found!"), std::string::npos) << Boxes();
  EXPECT_EQ(Parts().SoundLibrary->Samples().Count(), 0);
}

}  // namespace
}  // namespace kv
