// The sound library, sources, manager and emitter, and the FMOD manager's calls, checked against
// a recording FMOD library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/persist/binary_archive.h"
#include "core/scene/camera.h"
#include "core/scene/scene_object_kinds.h"
#include "platform/dialogs.h"
#include "platform/streams.h"
#include "recording_fmod.h"
#include "sound/sm_fmod.h"
#include "sound/sound_emitter.h"
#include "sound/sound_library.h"
#include "sound_fixtures.h"

namespace kv {
namespace {

using namespace kv::test;

// A sample named `name` holding a small WAV file.
TGLSoundSample* AddWavSample(TGLSoundLibrary& library, const std::string& name) {
  TGLSoundSample* sample = library.Samples().Add();
  sample->SetName(name);
  // The file object is created with the sample as its owner, and SetData then takes over the
  // pointer.
  auto wav = std::make_unique<TGLWAVFile>(sample);
  TStringStream bytes(PcmWav(1, 22050, 16, 100));
  wav->LoadDataFromStream(bytes);
  sample->SetData(std::move(wav));
  return sample;
}

// Runs a real TGLSMFMOD against the recorder. An emitter told to play puts a source into the
// active manager; the FMOD calls for that source follow when AdvanceTime refreshes. Tests
// therefore activate, play, clear the log and advance the time, then compare what was logged.
class FModManager : public ::testing::Test {
protected:
  void SetUp() override {
    // Assigning a fresh value clears the log and restores the default answers, while the reference
    // and the entry points keep using the same object.
    fmod = TRecordingFMod();
    // The loader is shared by the whole program, so the former one is kept for TearDown.
    oldLoader = SetFModLibraryLoader([](const std::string& name) {
      return name == "fmod.dll" ? &TRecordingFMod::EntryPoints() : nullptr;
    });
    SetDialogScript({false, boxLog, {}});
    library.SetName("SoundLibrary");
    AddWavSample(library, "Door.WAV");
    object.SetPositionXYZ(1, 2, 3);
  }
  void TearDown() override {
    SetFModLibraryLoader(oldLoader);
    std::filesystem::remove(boxLog);
  }

  // An emitter on `object` set to play Door.wav.
  TGLBSoundEmitter& Emitter() {
    // The emitter is found again on later calls, so calling this twice gives the same one with
    // library, name and volume set anew.
    TGLBSoundEmitter& emitter = *FindOrAddSoundEmitter(object.Behaviours());
    emitter.Source().SetSoundLibrary(&library);
    // The case differs from the sample's "Door.WAV" on purpose: the lookup must ignore it.
    emitter.Source().SetSoundName("door.wav");
    // 0.1 * 255 = 25.5, which reaches FMOD as volume 26.
    emitter.Source().SetVolume(0.1f);
    return emitter;
  }
  TGLSoundSource* Live() { return manager.Sources().Count() ? manager.Sources().Items(0) : nullptr; }
  // When no box was shown the log file does not exist, and the result is an empty string.
  std::string Boxes() {
    std::ifstream in(boxLog);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TRecordingFMod& fmod = TRecordingFMod::Instance();
  TFModLibraryLoader oldLoader;
  std::string boxLog = (std::filesystem::temp_directory_path() / ("kv_sound_boxes_" + std::to_string(::getpid()))).string();
  // Members are destroyed in reverse order: the object with its emitter goes first, then the
  // manager, then the library whose samples the sources use. Reordering them would change which of
  // these is still alive during clean-up.
  TGLSoundLibrary library;
  TGLSMFMOD manager;
  TGLImmaterialSceneObject object;
};

TEST_F(FModManager, ActivationStartsTheLibraryAndAppliesVolumeAndFactors) {
  manager.SetMasterVolume(0.5f);  // 127.5 goes to the even neighbour
  manager.SetActive(true);
  ASSERT_TRUE(manager.Active());
  EXPECT_EQ(ActiveSoundManager(), &manager);
  // The order matters: output, driver and capabilities come before Init, volume and factors after
  // it.
  EXPECT_EQ(fmod.Calls, (std::vector<std::string>{"SetOutput(2)", "SetDriver(0)", "GetDriverCaps(0)", "Init(44100,32,0)",
                                                  "SetSFXMasterVolume(128)", "SetDistanceFactor(1)",
                                                  "SetRolloffFactor(1)", "SetDopplerFactor(1)"}));
  fmod.Calls.clear();
  manager.SetActive(false);
  // -3 is FSOUND_ALL: the channels are stopped before the library closes.
  EXPECT_EQ(fmod.Calls, (std::vector<std::string>{"StopSound(-3)", "Close"}));
  EXPECT_EQ(ActiveSoundManager(), nullptr);
  EXPECT_EQ(FModLibrary(), nullptr);
}

// A failed set-up call leaves the manager inactive without an exception, while a failed Init
// throws. Both must leave it able to try again, since the test goes on with the same manager.
TEST_F(FModManager, FailedActivationLeavesTheManagerInactive) {
  fmod.SetUpResult = false;
  manager.SetActive(true);
  EXPECT_FALSE(manager.Active());
  fmod.SetUpResult = true;
  fmod.InitResult = false;
  // The inner handler checks the message and rethrows, so that EXPECT_THROW can still check the
  // type.
  EXPECT_THROW(
      try { manager.SetActive(true); } catch (const EAssertionFailed& e) {
        EXPECT_NE(e.Message().find("FSOUND_Init failed."), std::string::npos);
        throw;
      },
      EAssertionFailed);
  EXPECT_FALSE(manager.Active());
  EXPECT_EQ(ActiveSoundManager(), nullptr);
  // TearDown still restores the right loader, because oldLoader was taken in SetUp.
  SetFModLibraryLoader([](const std::string&) { return nullptr; });  // the library is missing
  manager.SetActive(true);
  EXPECT_FALSE(manager.Active());
}

TEST_F(FModManager, RefreshLoadsPlaysAndPlacesTheSourceWithMirroredZ) {
  manager.SetActive(true);
  Emitter().SetPlaying(true);
  fmod.Calls.clear();
  manager.AdvanceTime(0, 1);
  const int64_t size = library.Samples().Items(0)->Data()->SoundDataSize();
  // Without a listener object the listener sits at the origin. FMOD's z axis points the other way,
  // so the object at (1,2,3) is placed at (1,2,-3) and the front is (0,0,-1). PlaySound(-1) leaves
  // the choice of channel to the library; the 5 it answers is used by the calls that follow.
  EXPECT_EQ(fmod.Calls, (std::vector<std::string>{
                            "Listener(0,0,-0|0,0,-0|0,0,-1|0,1,-0)",
                            Format("Sample_Load(-1,data,0x9001,0,%lld)", (long long)size),
                            "Sample_SetMinMaxDistance(1,100)", "PlaySound(-1)", "3D_SetAttributes(5,1,2,-3,0,0,0)",
                            "SetVolume(5,26)", "SetPriority(5,0)", "Update"}));
  // The next refresh asks whether it still plays and moves it with its object.
  fmod.Calls.clear();
  object.SetPositionXYZ(4, 5, 6);
  manager.AdvanceTime(0, 2);
  EXPECT_EQ(fmod.CallsOf("IsPlaying"), std::vector<std::string>{"IsPlaying(5)"});
  // The source moved, yet its velocity stays zero: it isn't derived from the movement as the
  // listener's is.
  EXPECT_EQ(fmod.CallsOf("3D_"), std::vector<std::string>{"3D_SetAttributes(5,4,5,-6,0,0,0)"});
  EXPECT_TRUE(fmod.CallsOf("Sample_Load").empty());
}

TEST_F(FModManager, LoopsAndFrequencyReachTheLibraryOnlyWhenSet) {
  manager.SetActive(true);
  // Both -1 and 0 leave the sample's own frequency alone, and a single loop needs no mode call.
  const struct {
    int loops, frequency;
    std::vector<std::string> mode, setFrequency;
  } cases[] = {{1, -1, {}, {}}, {1, 0, {}, {}}, {2, 8000, {"Sample_SetMode(2)"}, {"SetFrequency(5,8000)"}}};
  for (const auto& c : cases) {
    TGLBSoundEmitter& emitter = Emitter();
    emitter.Source().SetNbLoops(c.loops);
    emitter.Source().SetFrequency(c.frequency);
    emitter.SetPlaying(true);
    fmod.Calls.clear();
    // The index computed from the addresses gives the times 10, 20 and 30, far enough apart that
    // the refresh limit does not swallow a case.
    manager.AdvanceTime(0, 10.0 * (&c - cases + 1));
    EXPECT_EQ(fmod.CallsOf("Sample_SetMode"), c.mode);
    EXPECT_EQ(fmod.CallsOf("SetFrequency"), c.setFrequency);
    // Stopping drops the source, so the next case starts a new one from the changed settings.
    emitter.SetPlaying(false);
  }
}

TEST_F(FModManager, AFinishedSoundIsFreedAndItsEmitterCanPlayAgain) {
  manager.SetActive(true);
  TGLBSoundEmitter& emitter = Emitter();
  emitter.SetPlaying(true);
  manager.AdvanceTime(0, 1);
  ASSERT_TRUE(emitter.Playing());
  // From here the recorder answers that channel 5 has ended; the manager learns it at its next
  // refresh.
  fmod.ChannelsPlay = false;
  fmod.Calls.clear();
  manager.AdvanceTime(0, 2);
  EXPECT_FALSE(emitter.Playing());
  EXPECT_EQ(manager.Sources().Count(), 0);
  EXPECT_TRUE(fmod.CallsOf("StopSound").empty());  // the channel is already free
  EXPECT_EQ(fmod.SampleCount, 0);
  emitter.SetPlaying(true);
  EXPECT_TRUE(emitter.Playing());
}

TEST_F(FModManager, ASourceNoChannelTakesIsFreedAtTheRefresh) {
  manager.SetActive(true);
  // -1 is the answer when no channel is free. The sample was loaded by then, so it has to be
  // released along with the source.
  fmod.NextChannel = -1;
  TGLBSoundEmitter& emitter = Emitter();
  emitter.SetPlaying(true);
  manager.AdvanceTime(0, 1);
  EXPECT_FALSE(emitter.Playing());
  EXPECT_EQ(fmod.SampleCount, 0);
}

TEST_F(FModManager, RefreshesAtMostAtTheUpdateFrequency) {
  manager.SetActive(true);
  const struct {
    double time;
    bool refreshes;
  } steps[] = {{0.0, true}, {0.05, false}, {0.1, false}, {0.11, true}, {0.2, false}, {0.5, true}};
  for (const auto& step : steps) {
    fmod.Calls.clear();
    manager.AdvanceTime(0, step.time);
    EXPECT_EQ(fmod.CallsOf("Update").size(), step.refreshes ? 1u : 0u) << step.time;
  }
}

TEST_F(FModManager, PlayingTwiceMakesOneSourceThatKeepsTheSettingsItStartedWith) {
  manager.SetActive(true);
  TGLBSoundEmitter& emitter = Emitter();
  emitter.SetPlaying(true);
  emitter.SetPlaying(true);
  ASSERT_EQ(manager.Sources().Count(), 1);
  // The source remembers the object it sounds from and the emitter that started it, which is how
  // the emitter can tell whether it still plays.
  EXPECT_EQ(Live()->Origin(), &object);
  EXPECT_EQ(Live()->OwningEmitter(), &emitter);
  // The emitter's source is a template copied when playing starts, so this change waits for the
  // next start.
  emitter.Source().SetVolume(0.9f);
  EXPECT_FLOAT_EQ(Live()->Volume(), 0.1f);
}

TEST_F(FModManager, ASecondActiveManagerDeletesTheSourcesOfTheFirst) {
  manager.SetActive(true);
  TGLBSoundEmitter& emitter = Emitter();
  emitter.SetPlaying(true);
  manager.AdvanceTime(0, 1);
  TGLSMFMOD second;
  // There is one active manager at a time. Activating the second shuts the first down, which also
  // frees the loaded sample and ends the emitter's playing state.
  second.SetActive(true);
  EXPECT_FALSE(manager.Active());
  EXPECT_EQ(manager.Sources().Count(), 0);
  EXPECT_FALSE(emitter.Playing());
  EXPECT_EQ(fmod.SampleCount, 0);
  EXPECT_EQ(ActiveSoundManager(), &second);
}

TEST_F(FModManager, WithoutActiveManagerTheEmitterSaysSoAndPlaysNothing) {
  TGLBSoundEmitter& emitter = Emitter();
  emitter.SetPlaying(true);
  EXPECT_FALSE(emitter.Playing());
  // The box log writes the line break of the message as a backslash and an n, hence the doubled
  // backslash.
  EXPECT_NE(Boxes().find("No Active Sound Manager.\\nMake sure manager is created before emitter"), std::string::npos)
      << Boxes();
}

TEST_F(FModManager, AReplacedNoManagerNoticeGetsTheMessageInsteadOfABox) {
  std::vector<std::string> notices;
  SetNoSoundManagerNotice([&](const std::string& message) { notices.push_back(message); });
  Emitter().SetPlaying(true);
  // An empty function brings the message box back. It must be set before `notices` goes out of
  // scope, because the handler holds a reference to it.
  SetNoSoundManagerNotice({});
  EXPECT_EQ(notices, std::vector<std::string>{"No Active Sound Manager.\r\nMake sure manager is created before emitter"});
  EXPECT_EQ(Boxes(), "");
  EXPECT_FALSE(Emitter().Playing());
}

TEST_F(FModManager, FreeingThePlayingObjectStopsItsSound) {
  manager.SetActive(true);
  // Allocated separately, because the fixture's own object can't be deleted in the middle of a
  // test.
  auto* owner = new TGLImmaterialSceneObject;
  TGLBSoundEmitter& emitter = *FindOrAddSoundEmitter(owner->Behaviours());
  emitter.SetSource(Emitter().Source());
  emitter.SetPlaying(true);
  manager.AdvanceTime(0, 1);
  fmod.Calls.clear();
  delete owner;
  EXPECT_EQ(manager.Sources().Count(), 0);
  // The channel must stop before its sample is freed, or FMOD would be playing from released
  // memory.
  EXPECT_EQ(fmod.Calls, (std::vector<std::string>{"StopSound(5)", "Sample_Free"}));
}

TEST_F(FModManager, StoppingAChannelThatMovedOnToAnotherSoundStillFreesTheSample) {
  manager.SetActive(true);
  TGLBSoundEmitter& emitter = Emitter();
  emitter.SetPlaying(true);
  manager.AdvanceTime(0, 1);
  // StopSound now fails for the channel. The manager must take that as already stopped and go on
  // to free the sample.
  fmod.StopResult = false;  // the handle went stale: its sound ended and the channel plays another
  EXPECT_NO_THROW(emitter.SetPlaying(false));
  EXPECT_FALSE(emitter.Playing());
  EXPECT_EQ(fmod.SampleCount, 0);
}

TEST_F(FModManager, MuteAndPauseReachThePlayingChannels) {
  manager.SetActive(true);
  TGLBSoundEmitter& emitter = Emitter();
  emitter.SetPlaying(true);
  manager.AdvanceTime(0, 1);
  fmod.Calls.clear();
  Live()->SetMute(true);
  Live()->SetMute(true);  // no change, no call
  manager.SetPause(true);
  // Just the manager's own flag changes: the source is muted already, so channel 5 gets no second
  // SetMute.
  manager.SetMute(true);  // the source mutes itself already
  manager.SetPause(false);
  EXPECT_EQ(fmod.Calls, (std::vector<std::string>{"SetMute(5,1)", "SetPaused(5,1)", "SetPaused(5,0)"}));
  EXPECT_TRUE(manager.Mute());
  EXPECT_FALSE(manager.Pause());
}

TEST_F(FModManager, TheEnvironmentReachesTheLibraryOnlyWithReverb) {
  manager.SetActive(true);
  fmod.Calls.clear();
  manager.SetEnvironment(seCave);
  // The recorder reports no capabilities by default, so the environment is stored but not sent.
  EXPECT_TRUE(fmod.Calls.empty());
  manager.SetActive(false);
  // Capabilities are asked for during activation, so the change takes effect when the manager is
  // activated again.
  fmod.Caps = FSOUND_CAPS_EAX3;
  manager.SetActive(true);  // a manager activated with an environment applies it
  EXPECT_EQ(fmod.CallsOf("Reverb"), std::vector<std::string>{"Reverb(8)"});
  EXPECT_THROW(SoundEnvironmentPreset(26), EAssertionFailed);
}

TEST_F(FModManager, TheListenerFollowsItsObjectWithVelocityAndTheCameraTarget) {
  manager.SetActive(true);
  TGLImmaterialSceneObject player;
  manager.SetListener(&player);
  player.SetPositionXYZ(0, 0, 5);
  // This refresh records the position from which the next one works out the velocity.
  manager.AdvanceTime(0, 1);
  player.SetPositionXYZ(0, 0, 6);
  fmod.Calls.clear();
  manager.AdvanceTime(0, 1.5);
  // One unit in z over 0.5 seconds is a velocity of 2, and position and velocity are both
  // mirrored: -6 and -2.
  EXPECT_EQ(fmod.CallsOf("Listener"), std::vector<std::string>{"Listener(0,0,-6|0,0,-2|0,0,-1|0,1,-0)"});

  TGLCamera camera;
  TGLImmaterialSceneObject target;
  target.SetPositionXYZ(3, 0, 0);
  // With a target the camera looks along the line to it: from the origin to (3,0,0) gives the unit
  // vector (1,0,0).
  camera.SetTargetObject(&target);
  manager.SetListener(&camera);
  fmod.Calls.clear();
  manager.AdvanceTime(0, 2);
  ASSERT_EQ(fmod.CallsOf("Listener").size(), 1u);
  // Compares the front and top groups alone, since the camera's direction is the point here.
  EXPECT_NE(fmod.CallsOf("Listener")[0].find("|1,0,-0|0,1,-0)"), std::string::npos) << fmod.CallsOf("Listener")[0];
  manager.SetListener(nullptr);
}

TEST_F(FModManager, AFreedListenerOrLibraryIsForgotten) {
  manager.SetActive(true);
  auto* player = new TGLImmaterialSceneObject;
  manager.SetListener(player);
  delete player;
  EXPECT_EQ(manager.Listener(), nullptr);

  auto* other = new TGLSoundLibrary;
  other->SetName("Other");
  AddWavSample(*other, "hum.wav");
  TGLSoundSource source;
  source.SetSoundLibrary(other);
  source.SetSoundName("HUM.WAV");
  EXPECT_NE(source.Sample(), nullptr);
  delete other;
  EXPECT_EQ(source.SoundLibrary(), nullptr);
  EXPECT_EQ(source.Sample(), nullptr);
  // The name outlives the library, although the pointer and the sample found through it are gone.
  EXPECT_EQ(source.SoundLibraryName(), "Other");
}

TEST(SoundSettings, SettersClampAsDocumented) {
  TGLSoundManager manager;
  TGLSoundSource source;
  // The setter runs first, then the getter's result is returned. Out-of-range values mostly move
  // to the nearest limit, but a distance or roll-off factor that isn't positive becomes 1, and NaN
  // becomes 0 for the volumes.
  const struct {
    const char* what;
    std::function<float()> set;
    float stored;
  } cases[] = {
      {"Volume 1.5", [&] { return source.SetVolume(1.5f), source.Volume(); }, 1},
      {"Volume NaN", [&] { return source.SetVolume(NAN), source.Volume(); }, 0},
      {"MinDistance -2", [&] { return source.SetMinDistance(-2), source.MinDistance(); }, 0},
      {"MaxDistance 50", [&] { return source.SetMaxDistance(50), source.MaxDistance(); }, 50},
      {"OutsideConeAngle 400", [&] { return source.SetOutsideConeAngle(400), source.OutsideConeAngle(); }, 360},
      {"InsideConeAngle -1", [&] { return source.SetInsideConeAngle(-1), source.InsideConeAngle(); }, 0},
      {"ConeOutsideVolume 2", [&] { return source.SetConeOutsideVolume(2), source.ConeOutsideVolume(); }, 1},
      {"MaxChannels 0", [&] { return manager.SetMaxChannels(0), float(manager.MaxChannels()); }, 1},
      {"OutputFrequency 8000", [&] { return manager.SetOutputFrequency(8000), float(manager.OutputFrequency()); }, 11025},
      {"UpdateFrequency 100", [&] { return manager.SetUpdateFrequency(100), manager.UpdateFrequency(); }, 60},
      {"UpdateFrequency 0", [&] { return manager.SetUpdateFrequency(0), manager.UpdateFrequency(); }, 1},
      {"DopplerFactor 12", [&] { return manager.SetDopplerFactor(12), manager.DopplerFactor(); }, 10},
      {"DistanceFactor -1", [&] { return manager.SetDistanceFactor(-1), manager.DistanceFactor(); }, 1},
      {"RollOffFactor 0", [&] { return manager.SetRollOffFactor(0), manager.RollOffFactor(); }, 1},
      {"MasterVolume NaN", [&] { return manager.SetMasterVolume(NAN), manager.MasterVolume(); }, 0},
      {"MasterVolume -1", [&] { return manager.SetMasterVolume(-1), manager.MasterVolume(); }, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.set(), c.stored) << c.what;
}

TEST(SoundLibrary, FindsSamplesWithoutRegardToCaseAndLibrariesByExactName) {
  TGLSoundLibrary library;
  library.SetName("Sounds");
  AddWavSample(library, "Door.WAV");
  TGLSoundSample* second = AddWavSample(library, "door.wav");
  // Both names match when case is ignored, and the earlier sample wins.
  EXPECT_EQ(library.Samples().FindSampleNamed("DOOR.wav"), library.Samples().Items(0));
  // Deleting a sample also takes it out of the collection, so the second one is found afterwards.
  delete library.Samples().Items(0);
  EXPECT_EQ(library.Samples().FindSampleNamed("door.WAV"), second);
  EXPECT_EQ(library.Samples().FindSampleNamed("bell.wav"), nullptr);
  EXPECT_EQ(FindSoundLibraryNamed("Sounds"), &library);
  EXPECT_EQ(FindSoundLibraryNamed("sounds"), nullptr);
  // 100 frames at 22050 Hz last about 0.0045 seconds, shown as 0.00.
  EXPECT_EQ(second->DisplayName(), "door.wav (22050 Hz, 16 bits, 1 channel, 0.00 sec)");
}

TEST(SoundLibrary, AddsSamplesFromFilesByExtension) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kv_sound_lib_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "hum.WAV", std::ios::binary) << PcmWav(2, 11025, 8, 11025);
  std::ofstream(dir / "hum.ogg", std::ios::binary) << "OggS";
  std::ofstream(dir / "bad.wav", std::ios::binary) << "RIFX";
  TGLSoundLibrary library;
  TGLSoundSample* hum = library.Samples().AddSampleFromFile((dir / "hum.WAV").string(), "Hum");
  EXPECT_EQ(hum->Name(), "Hum");
  ASSERT_NE(hum->Data(), nullptr);
  EXPECT_EQ(hum->DisplayName(), "Hum (11025 Hz, 8 bits, 2 channels, 1.00 sec)");
  // No format is registered for this extension. The sample is still added, without data and named
  // after the file.
  TGLSoundSample* ogg = library.Samples().AddSampleFromFile((dir / "hum.ogg").string());
  EXPECT_EQ(ogg->Name(), "hum.ogg");
  EXPECT_EQ(ogg->Data(), nullptr);
  EXPECT_EQ(ogg->DisplayName(), "hum.ogg (empty)");
  EXPECT_THROW(library.Samples().AddSampleFromFile((dir / "bad.wav").string()), EAssertionFailed);
  // The sample whose file was refused must not stay behind in the library.
  EXPECT_EQ(library.Samples().Count(), 2);
  std::filesystem::remove_all(dir);
}

TEST(SoundEmitter, ArchiveKeepsTheTemplateAndPlayingState) {
  TGLImmaterialSceneObject object;
  TGLBSoundEmitter& emitter = *FindOrAddSoundEmitter(object.Behaviours());
  EXPECT_EQ(FindOrAddSoundEmitter(object.Behaviours()), &emitter);
  emitter.Source().SetSoundName("bell");
  emitter.Source().SetNbLoops(3);
  emitter.Source().SetMaxDistance(42);
  // A value other than the default, so that the -1 read back below proves it was left out of the
  // archive.
  emitter.Source().SetFrequency(9000);  // not kept
  TMemoryStream stream;
  {
    TBinaryWriter writer(stream);
    object.Behaviours().SaveToWriter(writer);
  }
  // Writing left the position at the end; reading has to begin at the start.
  stream.SetPosition(0);
  TGLImmaterialSceneObject copy;
  TBinaryReader reader(stream);
  copy.Behaviours().LoadFromReader(reader);
  // The archive held one behaviour, an emitter, so the cast to its class is valid.
  auto* loaded = static_cast<TGLBSoundEmitter*>(copy.Behaviours().ItemAt(0));
  EXPECT_EQ(loaded->Source().SoundName(), "bell");
  EXPECT_EQ(loaded->Source().NbLoops(), 3);
  EXPECT_EQ(loaded->Source().MaxDistance(), 42);
  EXPECT_EQ(loaded->Source().Frequency(), -1);
  EXPECT_FALSE(loaded->StoredPlaying());
}

}  // namespace
}  // namespace kv
