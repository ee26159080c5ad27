// The sound output over OpenAL Soft, played on its null back end (no device needed): channels are
// made, played, placed, stopped and freed, and the FMOD manager drives it end to end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/scene/scene_object_kinds.h"
#include "platform/sound_output.h"
#include "sound/sm_fmod.h"
#include "sound/sound_emitter.h"
#include "sound/sound_library.h"
#include "sound_fixtures.h"
#include "support/wait_for.h"

namespace kv {
namespace {

using namespace kv::test;

// OpenAL Soft reads its driver list once, at its first call; a driver list given from outside wins.
const bool kNullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

// Both the limit handed to FSOUND_Init and the number of sounds the exhaustion test starts before
// it expects a refusal, so the two stay in step.
constexpr int kChannels = 4;

// Each test opens the output afresh and closes it afterwards, so a channel left playing, such as
// the looped one, cannot count in the next test.
class SoundOutput : public ::testing::Test {
protected:
  void SetUp() override {
    (void)kNullDriver;
    // A failed assertion here makes googletest skip the test body, while TearDown still runs.
    ASSERT_TRUE(FSOUND_Init(44100, kChannels, 0)) << "OpenAL could not open its null output (ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS") << ")";
  }
  void TearDown() override { FSOUND_Close(); }

  // Hands the bytes and their length straight to the loader; a null result means they were
  // refused. The mode is a parameter so that a test can leave out the memory flag.
  TFSoundSample* Load(const std::string& bytes, unsigned mode = FSOUND_LOADMEMORY) {
    return FSOUND_Sample_Load(FSOUND_FREE, bytes.data(), mode, 0, int(bytes.size()));
  }
};

TEST_F(SoundOutput, PlaysPlacesPausesAndStopsAChannel) {
  // 44100 frames at 22050 Hz last two seconds, long enough for the sound to be still playing
  // during the checks below.
  TFSoundSample* sample = Load(PcmWav(1, 22050, 16, 22050 * 2));
  ASSERT_NE(sample, nullptr);
  const int channel = FSOUND_PlaySound(FSOUND_FREE, sample);
  ASSERT_GE(channel, 0);
  EXPECT_TRUE(FSOUND_IsPlaying(channel));
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 1);

  const float at[3] = {1, 2, 3}, still[3] = {0, 0, 0};
  ASSERT_TRUE(FSOUND_3D_SetAttributes(channel, at, still));
  float position[3], velocity[3];
  ASSERT_TRUE(FSOUND_3D_GetAttributes(channel, position, velocity));
  // Small whole numbers are exact as floats, so the position can be compared for equality.
  EXPECT_EQ(std::vector<float>(position, position + 3), (std::vector<float>{1, 2, 3}));
  ASSERT_TRUE(FSOUND_SetVolume(channel, 26));
  EXPECT_EQ(FSOUND_GetVolume(channel), 26);

  ASSERT_TRUE(FSOUND_SetPaused(channel, true));
  EXPECT_TRUE(FSOUND_GetPaused(channel));
  EXPECT_TRUE(FSOUND_IsPlaying(channel));  // a paused channel still holds its sound
  ASSERT_TRUE(FSOUND_SetPaused(channel, false));
  EXPECT_FALSE(FSOUND_GetPaused(channel));

  ASSERT_TRUE(FSOUND_StopSound(channel));
  EXPECT_FALSE(FSOUND_IsPlaying(channel));
  EXPECT_FALSE(FSOUND_SetVolume(channel, 100));  // the handle is spent
  FSOUND_Sample_Free(sample);
  // The count was 1 while the sound played, so 0 shows that the stopped channel was given back.
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 0);
}

TEST_F(SoundOutput, HandsOutEachChannelOnceAndNeverReachesASoundThroughAnOldHandle) {
  TFSoundSample* sample = Load(PcmWav(2, 22050, 8, 22050 * 2));
  ASSERT_NE(sample, nullptr);
  std::vector<int> channels;
  for (int i = 0; i < kChannels; ++i) channels.push_back(FSOUND_PlaySound(FSOUND_FREE, sample));
  for (int channel : channels) EXPECT_GE(channel, 0);
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sample), -1);  // every channel is busy
  // Frees exactly one of the four busy channels, so the next sound has only that one to take.
  FSOUND_StopSound(channels[1]);
  const int reused = FSOUND_PlaySound(FSOUND_FREE, sample);
  ASSERT_GE(reused, 0);
  // The channel is the same but its handle must be new; otherwise the stale handle tried below
  // would stop the new sound.
  EXPECT_NE(reused, channels[1]);
  EXPECT_FALSE(FSOUND_IsPlaying(channels[1]));
  EXPECT_FALSE(FSOUND_StopSound(channels[1]));
  EXPECT_TRUE(FSOUND_IsPlaying(reused));
  FSOUND_Sample_Free(sample);  // stops every channel that plays it
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 0);
}

TEST_F(SoundOutput, AShortSoundEndsByItselfAndALoopedOneDoesNot) {
  TFSoundSample* once = Load(PcmWav(1, 22050, 16, 441));  // 20 ms
  // Same length as the other sound, so once that one has ended, this one would have ended too
  // without its loop.
  TFSoundSample* looped = Load(PcmWav(1, 22050, 16, 441));
  ASSERT_TRUE(once && looped);
  // The loop mode belongs to the sample and is set before the sample is played.
  FSOUND_Sample_SetMode(looped, FSOUND_LOOP_NORMAL);
  const int a = FSOUND_PlaySound(FSOUND_FREE, once), b = FSOUND_PlaySound(FSOUND_FREE, looped);
  // The sound ends in real time, so the test polls for it instead of checking once.
  EXPECT_TRUE(WaitFor([&] { return !FSOUND_IsPlaying(a); }));
  EXPECT_TRUE(FSOUND_IsPlaying(b));
}

TEST_F(SoundOutput, DecodesMp3AndRefusesWhatItCannotPlay) {
  TFSoundSample* mp3 = Load(SilentMp3(10));
  ASSERT_NE(mp3, nullptr);
  EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, mp3), 0);
  // A run of one letter has neither a RIFF header nor the 0xFF byte that begins an MP3 frame.
  EXPECT_EQ(Load(std::string(600, 'z')), nullptr);
  EXPECT_EQ(Load(PcmWav(1, 22050, 16, 10), 0), nullptr);  // only memory loads
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, nullptr), -1);
}

// Uses no fixture, because here the manager opens the output itself when it is made active.
TEST(SoundOutputManager, AnEmitterPlaysAtItsObjectUntilItsSoundEnds) {
  (void)kNullDriver;
  TGLSMFMOD manager;
  ASSERT_NO_THROW(manager.SetActive(true)) << "OpenAL could not open its null output (ALSOFT_DRIVERS=" << std::getenv("ALSOFT_DRIVERS") << ")";
  TGLSoundLibrary library;
  TGLSoundSample* sample = library.Samples().Add();
  sample->SetName("blip");
  auto wav = std::make_unique<TGLWAVFile>(sample);
  TStringStream bytes(PcmWav(1, 22050, 16, 1100));  // 50 ms
  wav->LoadDataFromStream(bytes);
  // The sample takes ownership of the wave data, which must be loaded before the move because the
  // local pointer is empty afterwards.
  sample->SetData(std::move(wav));

  TGLImmaterialSceneObject object;
  object.SetPositionXYZ(1, 2, 3);
  TGLBSoundEmitter& emitter = *FindOrAddSoundEmitter(object.Behaviours());
  emitter.Source().SetSoundLibrary(&library);
  // The case differs from the sample's name on purpose: the library lookup must ignore it.
  emitter.Source().SetSoundName("BLIP");
  emitter.SetPlaying(true);
  double time = 0;
  // One step of the manager is enough to turn the playing flag into a busy channel.
  manager.AdvanceTime(0, time);
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 1);
  EXPECT_TRUE(WaitFor([&] {
    // Each poll moves the manager's clock on by 0.2 s, while the channel itself runs out in real
    // time; the emitter's flag drops only through these steps.
    manager.AdvanceTime(0, time += 0.2);
    return !emitter.Playing();
  }));
  // The manager must also let go of the finished source, not just silence its channel.
  EXPECT_EQ(manager.Sources().Count(), 0);
  EXPECT_EQ(FSOUND_GetChannelsPlaying(), 0);
}

}  // namespace
}  // namespace kv
