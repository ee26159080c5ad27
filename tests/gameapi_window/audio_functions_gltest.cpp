// The audio functions of BasicClasses in a game whose sound manager plays on OpenAL's null back end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gameapi/window_functions.h"
#include "sound/sound_emitter.h"
#include "sound/sound_fixtures.h"

namespace kv {
namespace {

// OpenAL Soft reads its driver list at its first call, when the main window starts its sound.
const bool kNullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

class AudioFunctions : public GameFolderFunctions {
protected:
  AudioFunctions() {
    (void)kNullDriver;
    box_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(Parts().Scene);
    box_->SetName("Box1");
    test::WriteTable(folder_ / "Data" / "Audio.zrd", "CDSAudio",
                     {{{"Codigo", "1"}, {"Nome", "Door"}, {"FileName", "sfx\\door.wav"}, {"MaxDistance", "50"},
                       {"MinDistance", "1"}, {"NumLoops", "1"}, {"Volume", "1"}},
                      {{"Codigo", "2"}, {"Nome", "Hum"}, {"FileName", "hum.mp3"}, {"MaxDistance", "20"},
                       {"MinDistance", "2"}, {"NumLoops", "2"}, {"Volume", "0.5"}}});
    test::WriteBytes(folder_ / "Audio" / "Door.zra", test::PcmWav(1, 22050, 16, 2205));
    test::WriteBytes(folder_ / "Audio" / "Hum.zra", test::SilentMp3(20));
  }
  bool SoundActive() { return Parts().GLSMFMOD1->Active(); }
  TGLBSoundEmitter* Emitter() {
    const int i = box_->Behaviours().FindIndexOfClass<TGLBSoundEmitter>();
    return i < 0 ? nullptr : static_cast<TGLBSoundEmitter*>(box_->Behaviours().ItemAt(i));
  }

  TGLSceneObject* box_ = nullptr;
};

TEST_F(AudioFunctions, LoadedSoundsPlayAtTheirObjectWithTheirRowsSettings) {
  if (!SoundActive()) GTEST_SKIP() << "OpenAL could not open a device (ALSOFT_DRIVERS=null)";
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
  if (!SoundActive()) GTEST_SKIP() << "OpenAL could not open a device (ALSOFT_DRIVERS=null)";
  EXPECT_EQ(Run("LoadAudio('Hum'); PlayAudio('Box1', 'Hum'); PlayAudio('Box1', 'Hum');"
                "PrintLn(IsPlaying('Box1')); StopAudio('Box1'); PrintLn(IsPlaying('Box1'));"),
            "True\r\nFalse\r\n");
  EXPECT_EQ(Parts().GLSMFMOD1->Sources().Count(), 0);
}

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
