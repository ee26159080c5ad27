// The FMOD sound manager: the sound manager's output through the FMOD-shaped binding. Activation
// loads the library and starts it; each refresh loads a source's sample on first sight, plays it
// on a free channel, places it and the listener in 3D and frees sources whose sound has ended.
#pragma once
#include "sound/fmod_binding.h"
#include "sound/sound_manager.h"

namespace kv {

class TGLSMFMOD : public TGLSoundManager {
  KV_CLASS(TGLSMFMOD)
public:
  // MaxChannels 32.
  explicit TGLSMFMOD(TComponent* owner = nullptr);
  ~TGLSMFMOD() override;

  // Loads the library, sets output 2 and driver 0 (false on refusal), reads the reverb capability,
  // then starts it; unreadable capabilities ("Failed to retrieve driver Caps.") and a refused start
  // ("FSOUND_Init failed.") are assertion failures.
  bool ActivateOutput() override;
  // Stops every channel, closes and unloads the library.
  void DeactivateOutput() override;
  void ApplyMasterVolume() override;
  void ApplyDistanceFactors() override;
  void ApplyEnvironment() override;
  bool ReverbAvailable() override { return reverbAvailable_; }
  void StopSource(TGLBaseSoundSource* source) override;
  void RefreshSource(TGLBaseSoundSource* source) override;
  void SetSourceMute(TGLBaseSoundSource* source, bool mute) override;
  void SetSourcePause(TGLBaseSoundSource* source, bool pause) override;
  // Places the listener, refreshes every source (last first), then updates the library.
  void RefreshSources() override;
  float CPUUsage() override;

  bool Activated() const { return activated_; }

private:
  bool activated_ = false;
  bool reverbAvailable_ = false;
};

// The reverb record of an environment; a value outside the presets is an assertion failure.
const TFSoundReverbProperties& SoundEnvironmentPreset(int environment);

}  // namespace kv
