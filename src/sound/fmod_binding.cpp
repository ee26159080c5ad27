/*
 * Keeps one process-wide pointer to the table of sound calls in use and decides which table a
 * library name gives. LoadFMOD drops the old table, asks the current loader for a new one, checks
 * each entry and only then publishes the pointer that FModLibrary hands out. The loader can be
 * replaced, but a new one matters only from the next LoadFMOD on.
 */
#include "sound/fmod_binding.h"

#include <array>
#include <string>
#include <utility>

#include "platform/assertion.h"

namespace kv {

namespace {

// Not owned: the loader's table must stay in place until UnloadFMOD.
const TFModEntryPoints* loadedLibrary = nullptr;

const TFModEntryPoints* DefaultLoader(const std::string& libraryName) {
  return libraryName == "fmod.dll" ? &OpenALSoundOutput() : nullptr;
}

TFModLibraryLoader& Loader() {
  // A function-local static is built at first use, so the loader can be swapped even during static
  // initialisation elsewhere.
  static TFModLibraryLoader loader = DefaultLoader;
  return loader;
}

// The entry points with their names, for the check that every one is there.
template <class Check>
void ForEachEntryPoint(const TFModEntryPoints& e, Check check) {
// The cast lets one check take pointers of differing signatures. A new field needs a line here
// too, or a missing entry goes unnoticed.
#define KV_FMOD_ENTRY(name) check(reinterpret_cast<const void*>(e.name), "_" #name)
  KV_FMOD_ENTRY(FSOUND_SetOutput); KV_FMOD_ENTRY(FSOUND_SetDriver); KV_FMOD_ENTRY(FSOUND_GetDriverCaps);
  KV_FMOD_ENTRY(FSOUND_Init); KV_FMOD_ENTRY(FSOUND_Close); KV_FMOD_ENTRY(FSOUND_Update);
  KV_FMOD_ENTRY(FSOUND_SetSFXMasterVolume); KV_FMOD_ENTRY(FSOUND_GetCPUUsage); KV_FMOD_ENTRY(FSOUND_Sample_Load);
  KV_FMOD_ENTRY(FSOUND_Sample_Free); KV_FMOD_ENTRY(FSOUND_Sample_SetMode);
  KV_FMOD_ENTRY(FSOUND_Sample_SetMinMaxDistance); KV_FMOD_ENTRY(FSOUND_PlaySound); KV_FMOD_ENTRY(FSOUND_StopSound);
  KV_FMOD_ENTRY(FSOUND_SetVolume); KV_FMOD_ENTRY(FSOUND_SetFrequency); KV_FMOD_ENTRY(FSOUND_SetPriority);
  KV_FMOD_ENTRY(FSOUND_SetMute); KV_FMOD_ENTRY(FSOUND_SetPaused); KV_FMOD_ENTRY(FSOUND_IsPlaying);
  KV_FMOD_ENTRY(FSOUND_3D_SetAttributes); KV_FMOD_ENTRY(FSOUND_3D_Listener_SetAttributes);
  KV_FMOD_ENTRY(FSOUND_3D_SetDistanceFactor); KV_FMOD_ENTRY(FSOUND_3D_SetRolloffFactor);
  KV_FMOD_ENTRY(FSOUND_3D_SetDopplerFactor); KV_FMOD_ENTRY(FSOUND_Reverb_SetProperties);
#undef KV_FMOD_ENTRY
}

}  // namespace

const TFModEntryPoints& OpenALSoundOutput() {
  // The order must follow the fields of TFModEntryPoints. Swapping two entries of the same
  // signature, such as FSOUND_SetVolume and FSOUND_SetFrequency, would still compile.
  static const TFModEntryPoints output{
      FSOUND_SetOutput, FSOUND_SetDriver, FSOUND_GetDriverCaps, FSOUND_Init, FSOUND_Close, FSOUND_Update,
      FSOUND_SetSFXMasterVolume, FSOUND_GetCPUUsage, FSOUND_Sample_Load, FSOUND_Sample_Free,
      FSOUND_Sample_SetMode, FSOUND_Sample_SetMinMaxDistance, FSOUND_PlaySound, FSOUND_StopSound,
      FSOUND_SetVolume, FSOUND_SetFrequency, FSOUND_SetPriority, FSOUND_SetMute, FSOUND_SetPaused,
      FSOUND_IsPlaying, FSOUND_3D_SetAttributes, FSOUND_3D_Listener_SetAttributes, FSOUND_3D_SetDistanceFactor,
      FSOUND_3D_SetRolloffFactor, FSOUND_3D_SetDopplerFactor, FSOUND_Reverb_SetProperties};
  return output;
}

const TFModEntryPoints* FModLibrary() { return loadedLibrary; }

bool LoadFMOD(const std::string& libraryName) {
  UnloadFMOD();
  const TFModEntryPoints* library = Loader()(libraryName.empty() ? "fmod.dll" : libraryName);
  if (!library) return false;
  ForEachEntryPoint(*library, [](const void* entry, const char* name) {
    if (!entry) AssertionFailed((std::string("Failed to find ") + name + " in fmod.dll").c_str(), __FILE__, __LINE__);
  });
  loadedLibrary = library;
  return true;
}

// Only forgets the table; the caller runs FSOUND_Close first if the output was started.
void UnloadFMOD() { loadedLibrary = nullptr; }

TFModLibraryLoader SetFModLibraryLoader(TFModLibraryLoader loader) {
  return std::exchange(Loader(), std::move(loader));
}

}  // namespace kv
