// The audio functions of BasicClasses that play: a main window's sound manager on OpenAL's null
// back end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gameapi/window_functions.h"
#include "gameapi/audio_fixture.h"

namespace kv {
namespace {

// OpenAL Soft reads its driver list at its first call, when the main window starts its sound.
[[maybe_unused]] const bool kNullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

TEST_F(AudioFunctions, LoadedSoundsPlayAtTheirObjectWithTheirRowsSettings) {
  ASSERT_TRUE(SoundActive()) << "OpenAL could not open its null output (ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS") << ")";
  EXPECT_EQ(Run("LoadAudio('Door'); LoadAudio('Hum'); PlayAudio('Box1', 'Door'); PrintLn(IsPlaying('Box1'));"),
            "True\r\n");
  EXPECT_EQ(Boxes(), "");
  TGLSoundSource* live = Emitter()->PlayingSource();
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->Origin(), box_);
  EXPECT_EQ(live->MaxDistance(), 50);
  EXPECT_EQ(Parts().SoundLibrary->Samples().Count(), 2);
  EXPECT_NE(Parts().SoundLibrary->Samples().Items(1)->Data(), nullptr);  // the MP3, read as its row says
  // Only the stored files are in the audio folder: nothing was renamed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "Audio"), {}), 2);
}

TEST_F(AudioFunctions, ALoopingSoundPlaysOnceUntilStopped) {
  ASSERT_TRUE(SoundActive()) << "OpenAL could not open its null output (ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS") << ")";
  EXPECT_EQ(Run("LoadAudio('Hum'); PlayAudio('Box1', 'Hum'); PlayAudio('Box1', 'Hum');"
                "PrintLn(IsPlaying('Box1')); StopAudio('Box1'); PrintLn(IsPlaying('Box1'));"),
            "True\r\nFalse\r\n");
  EXPECT_EQ(Parts().GLSMFMOD1->Sources().Count(), 0);
}

}  // namespace
}  // namespace kv
