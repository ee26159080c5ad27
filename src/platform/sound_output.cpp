// Channels are OpenAL sources made once at Init; samples are OpenAL buffers of decoded PCM.
#include "platform/sound_output.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound_decoding.h"
#include "platform/sound_device_log.h"

namespace kv {

// Plays decoded PCM through a fixed set of OpenAL sources, with all state in the one static
// TSoundSystem. FSOUND_Init opens the device and context and makes the sources. FSOUND_Sample_Load
// then fills buffers that the system owns, and FSOUND_PlaySound takes an idle channel, copies the
// sample's settings to its source and returns a handle. The per-channel calls turn that handle
// back into a channel through ChannelOf and fail once it no longer matches. FSOUND_Close tears
// everything down and returns the state to its defaults.
struct TFSoundSample {
  ALuint Buffer = 0;
  int Frequency = 0;
  unsigned Mode = FSOUND_LOOP_OFF;
  float MinDistance = 1, MaxDistance = 1e9f;
};

namespace {

// A channel handle is the channel's index with the serial of its current playing above it, so that
// the handle of a finished sound does not reach the sound that plays on the channel next.
constexpr int kIndexBits = 12;
// A power of two, so that kMaxChannels - 1 (4095) masks the index bits out of a handle.
constexpr int kMaxChannels = 1 << kIndexBits;

struct TChannel {
  ALuint Source = 0;
  TFSoundSample* Sample = nullptr;  // what it plays or last played; nullptr when never or stopped
  // Raised by FSOUND_PlaySound before the handle is built, so the first sound on a channel has
  // serial 1.
  int Serial = 0;
  int Volume = 255;
  int Priority = 128;
  bool Mute = false;
};

struct TSoundSystem {
  int Output = FSOUND_OUTPUT_DSOUND;
  ALCdevice* Device = nullptr;
  ALCcontext* Context = nullptr;
  std::vector<TChannel> Channels;
  // Held by pointer, so the addresses given to callers stay valid while the vector grows.
  std::vector<std::unique_ptr<TFSoundSample>> Samples;
  float RolloffFactor = 1;
  std::string InitFailure;  // why the last Init failed
};

TSoundSystem& System() {
  static TSoundSystem system;
  return system;
}

bool Initialised() { return System().Context != nullptr; }

ALint SourceState(const TChannel& c) {
  // The preset value stands if the query fails, so such a source counts as stopped.
  ALint state = AL_STOPPED;
  alGetSourcei(c.Source, AL_SOURCE_STATE, &state);
  return state;
}

// Sample stays set when a sound ends by itself, so the source has to be asked as well. A paused
// sound counts as busy, which keeps FSOUND_PlaySound from taking its channel.
bool Busy(const TChannel& c) {
  if (!c.Sample) return false;
  const ALint state = SourceState(c);
  return state == AL_PLAYING || state == AL_PAUSED;
}

// The channel a handle names while it plays that sound; nullptr otherwise.
TChannel* ChannelOf(int handle) {
  // Negative values are no handles: this turns away the -1 of a failed FSOUND_PlaySound.
  if (handle < 0 || !Initialised()) return nullptr;
  std::vector<TChannel>& channels = System().Channels;
  const size_t index = size_t(handle & (kMaxChannels - 1));
  if (index >= channels.size()) return nullptr;
  TChannel& c = channels[index];
  // Handle 8195 is 2 * 4096 + 3: index 3, serial 2. A sound that ended by itself still matches
  // until its channel is stopped or reused, so callers that need it to be sounding also ask Busy.
  return c.Sample && c.Serial == handle >> kIndexBits ? &c : nullptr;
}

// Muting only zeroes the gain. Volume is kept, so unmuting brings back the last level set, even
// one set while muted.
void ApplyGain(const TChannel& c) { alSourcef(c.Source, AL_GAIN, c.Mute ? 0.0f : float(c.Volume) / 255.0f); }

// The source must stop first, because OpenAL refuses to change the buffer of a playing or paused
// source. Detaching the buffer matters too: a buffer still attached to a source cannot be deleted.
void StopChannel(TChannel& c) {
  alSourceStop(c.Source);
  alSourcei(c.Source, AL_BUFFER, 0);
  c.Sample = nullptr;
}

ALenum PcmFormat(const TPcmSound& pcm) {
  if (pcm.Channels == 1) return pcm.BitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return pcm.BitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

}  // namespace

bool FSOUND_SetOutput(int output) {
  if (Initialised() || output < FSOUND_OUTPUT_NOSOUND || output > FSOUND_OUTPUT_DSOUND) return false;
  System().Output = output;
  return true;
}

bool FSOUND_SetDriver(int driver) { return !Initialised() && driver == 0; }

bool FSOUND_GetDriverCaps(int driver, unsigned* caps) {
  if (driver != 0 || !caps) return false;
  *caps = 0;
  return true;
}

bool FSOUND_Init(int mixRate, int maxChannels, unsigned flags) {
  (void)flags;
  TSoundSystem& s = System();
  // FSOUND_Close resets the whole system, InitFailure included, so the reason is stored after it.
  auto fail = [&s](std::string reason) {
    if (s.Device) FSOUND_Close();
    s.InitFailure = std::move(reason);
    return false;
  };
  // A second Init leaves the running output and InitFailure untouched, which is why it does not go
  // through fail.
  if (Initialised()) return false;
  s.InitFailure.clear();
  if (maxChannels < 1 || maxChannels > kMaxChannels)
    return fail("the sound output cannot have " + std::to_string(maxChannels) + " channels");
  QuietSoundDeviceLog();
  s.Device = alcOpenDevice(nullptr);
  if (!s.Device) return fail("no sound device could be opened");
  // Both source counts ask for maxChannels because a channel may play mono or stereo. The zero
  // ends the list.
  const ALCint attributes[] = {ALC_FREQUENCY, mixRate, ALC_MONO_SOURCES, maxChannels, ALC_STEREO_SOURCES, maxChannels, 0};
  s.Context = alcCreateContext(s.Device, attributes);
  if (!s.Context || !alcMakeContextCurrent(s.Context))
    return fail("the sound device refused a " + std::to_string(mixRate) + " Hz output");
  s.Channels.assign(size_t(maxChannels), TChannel());
  for (TChannel& c : s.Channels) alGenSources(1, &c.Source);
  // OpenAL keeps the first error until it is read, so one check covers the whole loop. Sources
  // that were not made stay 0, and FSOUND_Close skips them.
  if (alGetError() != AL_NO_ERROR) return fail("the sound device has no " + std::to_string(maxChannels) + " channels");
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  return true;
}

const std::string& FSOUND_InitFailure() { return System().InitFailure; }

void FSOUND_Close() {
  TSoundSystem& s = System();
  if (s.Context) {
    // Sources go before buffers, since attached buffers cannot be deleted, and both go while the
    // context is still current. The context is then released and destroyed before its device
    // closes.
    for (TChannel& c : s.Channels)
      if (c.Source) StopChannel(c), alDeleteSources(1, &c.Source);
    for (auto& sample : s.Samples) alDeleteBuffers(1, &sample->Buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.Context);
  }
  if (s.Device) alcCloseDevice(s.Device);
  // Frees the sample objects too, so every TFSoundSample pointer handed out before is invalid from
  // here on.
  s = TSoundSystem();
}

void FSOUND_Update() {}  // OpenAL mixes and places in its own thread

void FSOUND_SetSFXMasterVolume(int volume) {
  if (Initialised()) alListenerf(AL_GAIN, float(std::clamp(volume, 0, 255)) / 255.0f);
}

float FSOUND_GetCPUUsage() { return 0; }

int FSOUND_GetChannelsPlaying() {
  if (!Initialised()) return 0;
  return int(std::count_if(System().Channels.begin(), System().Channels.end(), Busy));
}

TFSoundSample* FSOUND_Sample_Load(int index, const char* data, unsigned mode, int offset, int length) {
  (void)index;
  (void)offset;
  if (!Initialised() || !(mode & FSOUND_LOADMEMORY) || !data || length <= 0) return nullptr;
  TPcmSound pcm;
  const std::string error = DecodeSound(reinterpret_cast<const uint8_t*>(data), size_t(length), pcm);
  if (!error.empty()) {
    std::fprintf(stderr, "sound: sample data cannot be played: %s\n", error.c_str());
    return nullptr;
  }
  if (pcm.Cut)
    std::fprintf(stderr, "sound: MP3 sample data longer than %.0f seconds: only its first %.0f seconds play\n",
                 kMaxDecodedSeconds, kMaxDecodedSeconds);
  auto sample = std::make_unique<TFSoundSample>();
  sample->Frequency = pcm.Frequency;
  // Keeps the loop bits only; FSOUND_LOADMEMORY and the rest have no use after loading.
  sample->Mode = mode & (FSOUND_LOOP_OFF | FSOUND_LOOP_NORMAL);
  // Clears any older error, so that the check below speaks only for this buffer.
  alGetError();
  alGenBuffers(1, &sample->Buffer);
  alBufferData(sample->Buffer, PcmFormat(pcm), pcm.Samples.data(), ALsizei(pcm.Samples.size()), pcm.Frequency);
  if (alGetError() != AL_NO_ERROR) {
    std::fprintf(stderr, "sound: the sound device refused %d Hz sample data\n", pcm.Frequency);
    alDeleteBuffers(1, &sample->Buffer);
    return nullptr;
  }
  System().Samples.push_back(std::move(sample));
  return System().Samples.back().get();
}

void FSOUND_Sample_Free(TFSoundSample* sample) {
  if (!sample || !Initialised()) return;
  auto& samples = System().Samples;
  // Compares addresses without reading through the pointer, so one that is not in the list is
  // ignored.
  const auto it = std::find_if(samples.begin(), samples.end(), [&](auto& s) { return s.get() == sample; });
  if (it == samples.end()) return;
  // Finished channels are included, as their sources still hold the buffer and would block its
  // deletion.
  for (TChannel& c : System().Channels)
    if (c.Sample == sample) StopChannel(c);
  alDeleteBuffers(1, &sample->Buffer);
  samples.erase(it);
}

bool FSOUND_Sample_SetMode(TFSoundSample* sample, unsigned mode) {
  if (!sample) return false;
  // Read when a sound starts: channels already playing the sample keep their looping.
  sample->Mode = mode & (FSOUND_LOOP_OFF | FSOUND_LOOP_NORMAL);
  return true;
}

bool FSOUND_Sample_SetMinMaxDistance(TFSoundSample* sample, float minDistance, float maxDistance) {
  if (!sample) return false;
  // Like the mode, the distances reach a source only at the next FSOUND_PlaySound.
  sample->MinDistance = minDistance;
  sample->MaxDistance = maxDistance;
  return true;
}

int FSOUND_PlaySound(int channel, TFSoundSample* sample) {
  if (!sample || !Initialised() || channel != FSOUND_FREE) return -1;
  std::vector<TChannel>& channels = System().Channels;
  // Takes the lowest idle channel. When all are busy the call fails and no playing sound is cut
  // off.
  const auto free = std::find_if(channels.begin(), channels.end(), [](const TChannel& c) { return !Busy(c); });
  if (free == channels.end()) return -1;
  TChannel& c = *free;
  StopChannel(c);
  c.Sample = sample;
  // The serial has 31 - 12 = 19 bits, so it wraps to 0 after 524287 and the handle never turns
  // negative.
  c.Serial = (c.Serial + 1) & ((1 << (31 - kIndexBits)) - 1);
  c.Volume = 255, c.Priority = 128, c.Mute = false;
  alSourcei(c.Source, AL_BUFFER, ALint(sample->Buffer));
  alSourcei(c.Source, AL_LOOPING, sample->Mode & FSOUND_LOOP_NORMAL ? AL_TRUE : AL_FALSE);
  alSourcef(c.Source, AL_REFERENCE_DISTANCE, sample->MinDistance);
  alSourcef(c.Source, AL_MAX_DISTANCE, sample->MaxDistance);
  alSourcef(c.Source, AL_ROLLOFF_FACTOR, System().RolloffFactor);
  // Undoes the pitch that FSOUND_SetFrequency may have left on this source for an earlier sound.
  alSourcef(c.Source, AL_PITCH, 1.0f);
  ApplyGain(c);
  alSourcePlay(c.Source);
  // Channel 3 on its first playing gives 3 | 1 << 12 = 4099; the shift binds tighter than the OR.
  return int(free - channels.begin()) | c.Serial << kIndexBits;
}

bool FSOUND_StopSound(int channel) {
  // Tested before ChannelOf, which rejects every negative value.
  if (channel == FSOUND_ALL) {
    if (!Initialised()) return false;
    for (TChannel& c : System().Channels) StopChannel(c);
    return true;
  }
  TChannel* c = ChannelOf(channel);
  if (!c) return false;
  StopChannel(*c);
  return true;
}

bool FSOUND_SetVolume(int channel, int volume) {
  TChannel* c = ChannelOf(channel);
  if (!c) return false;
  c->Volume = std::clamp(volume, 0, 255);
  ApplyGain(*c);
  return true;
}

bool FSOUND_SetFrequency(int channel, int frequency) {
  TChannel* c = ChannelOf(channel);
  if (!c || frequency < 1) return false;
  // Pitch is a ratio to the sample's own rate: 22050 for a 44100 Hz sample gives 0.5, half speed
  // and an octave lower. Sample is not null here, as ChannelOf checked it.
  alSourcef(c->Source, AL_PITCH, float(frequency) / float(c->Sample->Frequency));
  return true;
}

bool FSOUND_SetPriority(int channel, int priority) {
  TChannel* c = ChannelOf(channel);
  if (!c) return false;
  c->Priority = std::clamp(priority, 0, 255);
  return true;
}

bool FSOUND_SetMute(int channel, bool mute) {
  TChannel* c = ChannelOf(channel);
  if (!c) return false;
  c->Mute = mute;
  ApplyGain(*c);
  return true;
}

bool FSOUND_SetPaused(int channel, bool paused) {
  TChannel* c = ChannelOf(channel);
  if (!c || !Busy(*c)) return false;
  // Resuming is limited to a paused source, because alSourcePlay on a playing one would start it
  // again from the beginning.
  if (paused) alSourcePause(c->Source);
  else if (SourceState(*c) == AL_PAUSED) alSourcePlay(c->Source);
  return true;
}

bool FSOUND_IsPlaying(int channel) {
  TChannel* c = ChannelOf(channel);
  return c && Busy(*c);
}

bool FSOUND_GetPaused(int channel) {
  TChannel* c = ChannelOf(channel);
  return c && SourceState(*c) == AL_PAUSED;
}

int FSOUND_GetVolume(int channel) {
  TChannel* c = ChannelOf(channel);
  // The stored volume, also while muted; 0 for a stale handle.
  return c ? c->Volume : 0;
}

// FMOD's z axis points forward, OpenAL's toward the listener: z changes sign both ways.
bool FSOUND_3D_SetAttributes(int channel, const float* position, const float* velocity) {
  TChannel* c = ChannelOf(channel);
  if (!c) return false;
  // A null position or velocity leaves that attribute as it was.
  if (position) alSource3f(c->Source, AL_POSITION, position[0], position[1], -position[2]);
  if (velocity) alSource3f(c->Source, AL_VELOCITY, velocity[0], velocity[1], -velocity[2]);
  return true;
}

bool FSOUND_3D_GetAttributes(int channel, float* position, float* velocity) {
  TChannel* c = ChannelOf(channel);
  if (!c) return false;
  auto read = [&](ALenum param, float* v) {
    if (!v) return;
    alGetSource3f(c->Source, param, &v[0], &v[1], &v[2]);
    v[2] = -v[2];
  };
  read(AL_POSITION, position);
  read(AL_VELOCITY, velocity);
  return true;
}

void FSOUND_3D_Listener_SetAttributes(const float* position, const float* velocity, float fx, float fy, float fz,
                                      float tx, float ty, float tz) {
  if (!Initialised()) return;
  if (position) alListener3f(AL_POSITION, position[0], position[1], -position[2]);
  if (velocity) alListener3f(AL_VELOCITY, velocity[0], velocity[1], -velocity[2]);
  // Forward and up vectors, with z negated like the positions: forward (0, 0, 1) becomes (0, 0,
  // -1).
  const ALfloat orientation[6] = {fx, fy, -fz, tx, ty, -tz};
  alListenerfv(AL_ORIENTATION, orientation);
}

// FMOD's distance factor is units per metre: it scales the speed of sound for the Doppler shift.
void FSOUND_3D_SetDistanceFactor(float scale) {
  // With 100 units per metre the speed becomes 34330 units a second. Zero is turned away because
  // OpenAL needs a positive speed.
  if (Initialised() && scale > 0) alSpeedOfSound(343.3f * scale);
}

void FSOUND_3D_SetRolloffFactor(float scale) {
  if (!Initialised() || scale < 0) return;
  // Stored for sounds started later, as FSOUND_PlaySound sets it again; the loop applies it to
  // those already playing.
  System().RolloffFactor = scale;
  for (TChannel& c : System().Channels) alSourcef(c.Source, AL_ROLLOFF_FACTOR, scale);
}

void FSOUND_3D_SetDopplerFactor(float scale) {
  if (Initialised() && scale >= 0) alDopplerFactor(scale);
}

bool FSOUND_Reverb_SetProperties(const TFSoundReverbProperties* properties) {
  (void)properties;
  return false;
}

}  // namespace kv
