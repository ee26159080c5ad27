/*
 * Drives the sound manager's sources through the loaded FMOD table. ActivateOutput loads and
 * starts the library, then pushes the volume, distance and environment settings, whose Apply
 * methods do nothing while the output is inactive. Each RefreshSources places the listener, lets
 * the base class go through the sources and ends with the library's update. A source's channel and
 * sample live in a record hung on the source: RefreshSource creates it, StopSource takes it away
 * and frees the sample.
 */
#include "sound/sm_fmod.h"

#include <array>
#include <cmath>
#include <string>

#include "core/scene/base_scene_object.h"
#include "platform/assertion.h"
#include "sound/sound_library.h"

namespace kv {

KV_CLASS_IMPL(TGLSMFMOD, TGLSoundManager)

namespace {

// What the manager keeps for a source it plays.
struct TFModPlayback : TSoundPlaybackRecord {
  // -1 while no channel belongs to the source.
  int Channel = -1;
  // Dropping the record does not free this; StopSource does.
  TFSoundSample* Sample = nullptr;
};

TFModPlayback* PlaybackOf(TGLBaseSoundSource* source) { return static_cast<TFModPlayback*>(source->PlaybackRecord.get()); }

// A 0..1 level as FMOD's 0..255, rounded to the nearest integer, halves to even.
int Level255(float level) { return int(std::lrint(level * 255.0f)); }

// FMOD's axes mirror the engine's z axis.
std::array<float, 3> ToFMod(const TVector4f& v) { return {v.x, v.y, -v.z}; }

// Nothing is checked here, so it may be called only while a library is loaded.
const TFModEntryPoints& Api() { return *FModLibrary(); }

}  // namespace

const TFSoundReverbProperties& SoundEnvironmentPreset(int environment) {
  // Our output offers no reverb, so only the default record is told apart; every other preset
  // carries its environment number on the default values.
  static const std::array<TFSoundReverbProperties, kSoundEnvironmentCount> presets = [] {
    std::array<TFSoundReverbProperties, kSoundEnvironmentCount> all{};
    for (size_t i = 0; i < all.size(); ++i)
      all[i] = {uint32_t(i), 7.5f, 1.0f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, {0, 0, 0}, 200,
                0.011f, {0, 0, 0}, 0.25f, 0.0f, 0.25f, 0.0f, -5.0f, 5000.0f, 250.0f, 0.0f, 100.0f, 100.0f, 63};
    return all;
  }();
  KV_ASSERT(environment >= 0 && environment < kSoundEnvironmentCount);
  return presets[size_t(environment)];
}

TGLSMFMOD::TGLSMFMOD(TComponent* owner) : TGLSoundManager(owner) { SetMaxChannels(32); }

// Done here, while virtual calls still reach this class's overrides; from the base destructor they
// would not.
TGLSMFMOD::~TGLSMFMOD() { SetActive(false); }

bool TGLSMFMOD::ActivateOutput() {
  if (!LoadFMOD()) return false;
  const TFModEntryPoints& fmod = Api();
  if (!fmod.FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND) || !fmod.FSOUND_SetDriver(0)) return UnloadFMOD(), false;
  unsigned caps = 0;
  if (!fmod.FSOUND_GetDriverCaps(0, &caps)) {
    // Unloaded before the assertion fails, so no half-started library is left behind.
    UnloadFMOD();
    KV_ASSERT_MSG(false, "Failed to retrieve driver Caps.");
  }
  reverbAvailable_ = (caps & (FSOUND_CAPS_EAX2 | FSOUND_CAPS_EAX3)) != 0;
  if (!fmod.FSOUND_Init(OutputFrequency(), MaxChannels(), 0)) {
    UnloadFMOD();
    reverbAvailable_ = false;
    KV_ASSERT_MSG(false, "FSOUND_Init failed.");
  }
  // Set before the Apply calls, which return at once without it.
  activated_ = true;
  ApplyMasterVolume();
  ApplyDistanceFactors();
  if (Environment() != seDefault) ApplyEnvironment();
  return true;
}

void TGLSMFMOD::DeactivateOutput() {
  // Stop and close go through the table, so they must come before UnloadFMOD clears it.
  if (FModLibrary()) {
    Api().FSOUND_StopSound(FSOUND_ALL);
    Api().FSOUND_Close();
  }
  UnloadFMOD();
  activated_ = false;
  reverbAvailable_ = false;
}

void TGLSMFMOD::ApplyMasterVolume() {
  // A master volume of 0.5 is 127.5 on FMOD's scale and goes out as 128.
  if (activated_) Api().FSOUND_SetSFXMasterVolume(Level255(MasterVolume()));
}

void TGLSMFMOD::ApplyDistanceFactors() {
  if (!activated_) return;
  Api().FSOUND_3D_SetDistanceFactor(DistanceFactor());
  Api().FSOUND_3D_SetRolloffFactor(RollOffFactor());
  Api().FSOUND_3D_SetDopplerFactor(DopplerFactor());
}

void TGLSMFMOD::ApplyEnvironment() {
  if (activated_ && reverbAvailable_) Api().FSOUND_Reverb_SetProperties(&SoundEnvironmentPreset(Environment()));
}

void TGLSMFMOD::StopSource(TGLBaseSoundSource* source) {
  // Taking the record out first makes a second call for the same source find nothing to do. If the
  // library is already gone, the record is simply dropped.
  std::unique_ptr<TSoundPlaybackRecord> record = std::move(source->PlaybackRecord);
  auto* playback = static_cast<TFModPlayback*>(record.get());
  if (!playback || !FModLibrary()) return;
  // A channel whose sound ended and that plays another one meanwhile refuses the stop: nothing of
  // this source is left on it.
  if (playback->Channel != -1) Api().FSOUND_StopSound(playback->Channel);
  Api().FSOUND_Sample_Free(playback->Sample);
}

void TGLSMFMOD::RefreshSource(TGLBaseSoundSource* source) {
  TGLSoundSample* sample = source->Sample();
  if (!sample || !sample->Data() || sample->Data()->SoundDataSize() == 0) return;
  const TFModEntryPoints& fmod = Api();
  TFModPlayback* playback = PlaybackOf(source);
  if (playback) {
    if (!fmod.FSOUND_IsPlaying(playback->Channel)) {
      // The library may have given the ended sound's channel to another source, so StopSource must
      // not stop it.
      playback->Channel = -1;
      delete source;  // finished: its emitter is told, StopSource frees the sample
      return;
    }
  } else {
    auto record = std::make_unique<TFModPlayback>();
    const TGLSoundFile& data = *sample->Data();
    record->Sample = fmod.FSOUND_Sample_Load(FSOUND_FREE, reinterpret_cast<const char*>(data.SoundData()),
                                             FSOUND_LOADMEMORY | FSOUND_HW3D | FSOUND_LOOP_OFF, 0,
                                             int(data.SoundDataSize()));
    if (source->NbLoops() > 1) fmod.FSOUND_Sample_SetMode(record->Sample, FSOUND_LOOP_NORMAL);
    fmod.FSOUND_Sample_SetMinMaxDistance(record->Sample, source->MinDistance(), source->MaxDistance());
    playback = record.get();
    // Handed over before playing, so that when no channel is found, deleting the source still lets
    // StopSource free the sample. playback stays valid, as only the ownership moves.
    source->PlaybackRecord = std::move(record);
  }
  auto* placed = dynamic_cast<TGLSoundSource*>(source);
  // Only a TGLSoundSource with an origin has a place; any other source plays at the world's zero
  // point.
  const TVector4f position = placed && placed->Origin() ? placed->Origin()->AbsolutePosition() : TVector4f{0, 0, 0, 1};
  const std::array<float, 3> at = ToFMod(position), velocity{0, 0, 0};
  if (playback->Channel == -1) playback->Channel = fmod.FSOUND_PlaySound(FSOUND_FREE, playback->Sample);
  if (playback->Channel == -1) {
    delete source;  // nothing can play it: no free channel or unplayable data
    return;
  }
  // Channel settings are sent on each refresh, so moves and volume changes take effect while the
  // sound plays.
  fmod.FSOUND_3D_SetAttributes(playback->Channel, at.data(), velocity.data());
  fmod.FSOUND_SetVolume(playback->Channel, Level255(source->Volume()));
  fmod.FSOUND_SetPriority(playback->Channel, source->Priority());
  // Below 1 no frequency is sent and the channel keeps its current rate.
  if (source->Frequency() >= 1) fmod.FSOUND_SetFrequency(playback->Channel, source->Frequency());
}

void TGLSMFMOD::SetSourceMute(TGLBaseSoundSource* source, bool mute) {
  if (TFModPlayback* playback = PlaybackOf(source)) Api().FSOUND_SetMute(playback->Channel, mute);
}

void TGLSMFMOD::SetSourcePause(TGLBaseSoundSource* source, bool pause) {
  if (TFModPlayback* playback = PlaybackOf(source)) Api().FSOUND_SetPaused(playback->Channel, pause);
}

void TGLSMFMOD::RefreshSources() {
  const TListenerCoordinates listener = ListenerCoordinates();
  const std::array<float, 3> position = ToFMod(listener.Position), velocity = ToFMod(listener.Velocity),
                             direction = ToFMod(listener.Direction), up = ToFMod(listener.Up);
  // The listener goes first so that new sounds start against its current place.
  Api().FSOUND_3D_Listener_SetAttributes(position.data(), velocity.data(), direction[0], direction[1], direction[2],
                                         up[0], up[1], up[2]);
  TGLSoundManager::RefreshSources();
  Api().FSOUND_Update();
}

float TGLSMFMOD::CPUUsage() { return activated_ ? Api().FSOUND_GetCPUUsage() : -1; }

}  // namespace kv
