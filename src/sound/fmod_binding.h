// The binding of the FMOD-shaped sound output: one table of entry points that LoadFMOD fills from
// a library and the FMOD manager calls through. The library is our output over OpenAL
// (platform/sound_output.h); tests may load a recording library of their own instead.
#pragma once
#include <functional>
#include <string>

#include "platform/sound_output.h"

namespace kv {

// The entry points the FMOD manager calls.
struct TFModEntryPoints {
  bool (*FSOUND_SetOutput)(int output);
  bool (*FSOUND_SetDriver)(int driver);
  bool (*FSOUND_GetDriverCaps)(int driver, unsigned* caps);
  bool (*FSOUND_Init)(int mixRate, int maxChannels, unsigned flags);
  void (*FSOUND_Close)();
  void (*FSOUND_Update)();
  void (*FSOUND_SetSFXMasterVolume)(int volume);
  float (*FSOUND_GetCPUUsage)();
  TFSoundSample* (*FSOUND_Sample_Load)(int index, const char* data, unsigned mode, int offset, int length);
  void (*FSOUND_Sample_Free)(TFSoundSample* sample);
  bool (*FSOUND_Sample_SetMode)(TFSoundSample* sample, unsigned mode);
  bool (*FSOUND_Sample_SetMinMaxDistance)(TFSoundSample* sample, float minDistance, float maxDistance);
  int (*FSOUND_PlaySound)(int channel, TFSoundSample* sample);
  bool (*FSOUND_StopSound)(int channel);
  bool (*FSOUND_SetVolume)(int channel, int volume);
  bool (*FSOUND_SetFrequency)(int channel, int frequency);
  bool (*FSOUND_SetPriority)(int channel, int priority);
  bool (*FSOUND_SetMute)(int channel, bool mute);
  bool (*FSOUND_SetPaused)(int channel, bool paused);
  bool (*FSOUND_IsPlaying)(int channel);
  bool (*FSOUND_3D_SetAttributes)(int channel, const float* position, const float* velocity);
  void (*FSOUND_3D_Listener_SetAttributes)(const float* position, const float* velocity, float fx, float fy,
                                           float fz, float tx, float ty, float tz);
  void (*FSOUND_3D_SetDistanceFactor)(float scale);
  void (*FSOUND_3D_SetRolloffFactor)(float scale);
  void (*FSOUND_3D_SetDopplerFactor)(float scale);
  bool (*FSOUND_Reverb_SetProperties)(const TFSoundReverbProperties* properties);
};

// The entry points of the output over OpenAL.
const TFModEntryPoints& OpenALSoundOutput();

// The entry points of the loaded library; nullptr until LoadFMOD succeeds and after UnloadFMOD.
const TFModEntryPoints* FModLibrary();
// Unloads any library loaded before, then loads the named one ("" for "fmod.dll", the default
// library); false when it cannot be loaded. Every entry point must be there (the assertion failure
// "Failed to find <entry point> in fmod.dll" otherwise).
bool LoadFMOD(const std::string& libraryName = {});
void UnloadFMOD();

// How a library name becomes entry points: by default "fmod.dll" is the output over OpenAL and other
// names load nothing. Tests swap it for a recording library; the returned value is the old loader.
using TFModLibraryLoader = std::function<const TFModEntryPoints*(const std::string& libraryName)>;
TFModLibraryLoader SetFModLibraryLoader(TFModLibraryLoader loader);

}  // namespace kv
