// The FMOD-shaped sound output over OpenAL Soft: the calls of the FMOD 3 library that the sound
// manager makes, with FMOD's meanings (channels by number, volumes 0..255, left-handed 3D
// coordinates with z forward), played through an OpenAL device. Main thread only; OpenAL mixes in
// its own thread.
#pragma once
#include <cstdint>
#include <string>

namespace kv {

// A sample loaded into the output (FMOD's FSOUND_SAMPLE); nullptr for none.
struct TFSoundSample;

// FMOD 3 values the manager passes.
constexpr int FSOUND_FREE = -1;        // PlaySound: any free channel
constexpr int FSOUND_ALL = -3;         // StopSound: every channel
constexpr int FSOUND_OUTPUT_NOSOUND = 0, FSOUND_OUTPUT_WINMM = 1, FSOUND_OUTPUT_DSOUND = 2;
constexpr unsigned FSOUND_LOOP_OFF = 0x1, FSOUND_LOOP_NORMAL = 0x2, FSOUND_HW3D = 0x1000,
                   FSOUND_LOADMEMORY = 0x8000;
constexpr unsigned FSOUND_CAPS_EAX2 = 0x2, FSOUND_CAPS_EAX3 = 0x10;  // reverb capability bits

// The reverb property record: 30 four-byte fields (integers where FMOD has integers).
struct TFSoundReverbProperties {
  uint32_t Environment;
  float EnvSize, EnvDiffusion;
  int32_t Room, RoomHF, RoomLF;
  float DecayTime, DecayHFRatio, DecayLFRatio;
  int32_t Reflections;
  float ReflectionsDelay, ReflectionsPan[3];
  int32_t Reverb;
  float ReverbDelay, ReverbPan[3], EchoTime, EchoDepth, ModulationTime, ModulationDepth,
      AirAbsorptionHF, HFReference, LFReference, RoomRolloffFactor, Diffusion, Density;
  uint32_t Flags;
};
static_assert(sizeof(TFSoundReverbProperties) == 120);

// System. SetOutput accepts no sound, WinMM and DirectSound (the last two mean the system's default
// device); SetDriver accepts driver 0. Init opens the device and `maxChannels` channels; false when no
// device opens (FSOUND_InitFailure says why; nothing is written). Close stops everything and frees
// every sample.
bool FSOUND_SetOutput(int output);
bool FSOUND_SetDriver(int driver);
// OpenAL offers no hardware reverb: caps is 0.
bool FSOUND_GetDriverCaps(int driver, unsigned* caps);
bool FSOUND_Init(int mixRate, int maxChannels, unsigned flags);
void FSOUND_Close();
// Why the last FSOUND_Init failed, e.g. "no sound device could be opened"; empty after one that
// succeeded or when none failed.
const std::string& FSOUND_InitFailure();
void FSOUND_Update();
void FSOUND_SetSFXMasterVolume(int volume);
float FSOUND_GetCPUUsage();
int FSOUND_GetChannelsPlaying();

// Samples. Sample_Load takes a whole sound file from memory (mode with FSOUND_LOADMEMORY; index and
// offset are not used) and decodes it; nullptr, with the reason on stderr, when it cannot. Sample_Free
// stops the channels that play it. The others return false for nullptr.
TFSoundSample* FSOUND_Sample_Load(int index, const char* data, unsigned mode, int offset, int length);
void FSOUND_Sample_Free(TFSoundSample* sample);
bool FSOUND_Sample_SetMode(TFSoundSample* sample, unsigned mode);
bool FSOUND_Sample_SetMinMaxDistance(TFSoundSample* sample, float minDistance, float maxDistance);

// Channels. PlaySound starts the sample on a free channel (FSOUND_FREE) and returns its handle,
// -1 when no channel is free or there is no sample; a handle names one playing, and goes stale once
// its channel plays something else. The setters return false for a stale handle.
int FSOUND_PlaySound(int channel, TFSoundSample* sample);
// FSOUND_ALL stops every channel.
bool FSOUND_StopSound(int channel);
bool FSOUND_SetVolume(int channel, int volume);  // 0..255
bool FSOUND_SetFrequency(int channel, int frequency);
bool FSOUND_SetPriority(int channel, int priority);
bool FSOUND_SetMute(int channel, bool mute);
bool FSOUND_SetPaused(int channel, bool paused);
// True while the channel plays its sound, paused or not.
bool FSOUND_IsPlaying(int channel);
bool FSOUND_GetPaused(int channel);
int FSOUND_GetVolume(int channel);

// 3D, in FMOD's left-handed axes (x right, y up, z forward).
bool FSOUND_3D_SetAttributes(int channel, const float* position, const float* velocity);
bool FSOUND_3D_GetAttributes(int channel, float* position, float* velocity);
void FSOUND_3D_Listener_SetAttributes(const float* position, const float* velocity, float fx, float fy, float fz,
                                      float tx, float ty, float tz);
void FSOUND_3D_SetDistanceFactor(float scale);
void FSOUND_3D_SetRolloffFactor(float scale);
void FSOUND_3D_SetDopplerFactor(float scale);
// No reverb on this output: false.
bool FSOUND_Reverb_SetProperties(const TFSoundReverbProperties* properties);

}  // namespace kv
