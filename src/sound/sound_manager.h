// The sound manager: plays the sources of its collection through an output that descendants supply,
// follows a listener object, and refreshes the sources at its update frequency from the cadencer.
// At most one manager is active in the process.
#pragma once
#include <cstdint>

#include "core/math/vector_types.h"
#include "core/persist/update_able.h"
#include "sound/sound_source.h"

namespace kv {

class TGLBaseSceneObject;
class TGLCadencer;

enum TGLSoundEnvironment : uint8_t {
  seDefault, sePaddedCell, seRoom, seBathroom, seLivingRoom, seStoneroom, seAuditorium, seConcertHall, seCave,
  seArena, seHangar, seCarpetedHallway, seHallway, seStoneCorridor, seAlley, seForest, seCity, seMountains,
  seQuarry, sePlain, seParkingLot, seSewerPipe, seUnderWater, seDrugged, seDizzy, sePsychotic
};
constexpr int kSoundEnvironmentCount = sePsychotic + 1;

// Where the listener is and how it is turned, in engine axes.
struct TListenerCoordinates {
  TVector4f Position{0, 0, 0, 1}, Velocity{0, 0, 0, 0}, Direction{0, 0, 1, 0}, Up{0, 1, 0, 0};
};

class TGLSoundManager : public TGLCadenceAbleComponent {
  KV_CLASS(TGLSoundManager)
public:
  explicit TGLSoundManager(TComponent* owner = nullptr);
  // Deactivates, drops the listener and frees the sources. Descendants with an output deactivate in
  // their own destructor, while their output is still theirs.
  ~TGLSoundManager() override;

  bool Active() const { return active_; }
  // True activates (deactivating the active manager first) when the output starts, else changes
  // nothing; false deletes every source, last first, and stops the output. While loading, only stored.
  void SetActive(bool value);
  int MaxChannels() const { return maxChannels_; }
  void SetMaxChannels(int value);            // max(1, value)
  int OutputFrequency() const { return outputFrequency_; }
  void SetOutputFrequency(int value);        // max(11025, value)
  bool Mute() const { return mute_; }
  void SetMute(bool value);                  // through MuteAll / UnmuteAll
  bool Pause() const { return pause_; }
  void SetPause(bool value);                 // through PauseAll / UnpauseAll
  float MasterVolume() const { return masterVolume_; }
  void SetMasterVolume(float value);         // clamped to [0, 1] (not a number: 0), then applied
  TGLBaseSceneObject* Listener() const { return listener_; }
  void SetListener(TGLBaseSceneObject* object);  // cleared when the object is freed
  TGLSoundSources& Sources() { return sources_; }
  float UpdateFrequency() const { return updateFrequency_; }
  void SetUpdateFrequency(float value);      // clamped to [1, 60]
  TGLCadencer* Cadencer() const { return cadencer_; }
  void SetCadencer(TGLCadencer* cadencer);   // leaves the old cadencer's subscribers, joins the new one's
  float DistanceFactor() const { return distanceFactor_; }
  void SetDistanceFactor(float value);       // not above 0: 1; applied
  float RollOffFactor() const { return rollOffFactor_; }
  void SetRollOffFactor(float value);        // not above 0: 1; applied
  float DopplerFactor() const { return dopplerFactor_; }
  void SetDopplerFactor(float value);        // clamped to [0, 10]; applied
  TGLSoundEnvironment Environment() const { return environment_; }
  void SetEnvironment(TGLSoundEnvironment value);  // a different value is applied

  const TVector4f& LastListenerPosition() const { return lastListenerPosition_; }
  float LastUpdateTime() const { return lastUpdateTime_; }
  float LastDeltaTime() const { return lastDeltaTime_; }

  // Set the Mute (Pause) of the output of every source whose own Mute (Pause) is false; true.
  bool MuteAll();
  bool UnmuteAll();
  bool PauseAll();
  bool UnpauseAll();
  // The listener's place, velocity since the last refresh and orientation (see TListenerCoordinates).
  TListenerCoordinates ListenerCoordinates();

  // Refreshes the sources when active and more than 1 / UpdateFrequency has passed since the last refresh.
  void AdvanceTime(double deltaTime, double newTime) override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // The output, neutral here.
  virtual bool ActivateOutput() { return true; }
  virtual void DeactivateOutput() {}
  virtual void ApplyMasterVolume() {}
  virtual void ApplyDistanceFactors() {}
  virtual void ApplyEnvironment() {}
  virtual bool ReverbAvailable() { return false; }
  virtual void StopSource(TGLBaseSoundSource* source) { (void)source; }
  virtual void RefreshSource(TGLBaseSoundSource* source) { (void)source; }
  virtual void SetSourceMute(TGLBaseSoundSource* source, bool mute) { (void)source, (void)mute; }
  virtual void SetSourcePause(TGLBaseSoundSource* source, bool pause) { (void)source, (void)pause; }
  // RefreshSource of every source, last first (a refresh may free its source).
  virtual void RefreshSources();
  virtual float CPUUsage() { return -1; }

  // Called by a source of the collection when it follows `object`: the manager clears it when freed.
  void WatchOrigin(TGLBaseSceneObject* object);

private:
  void Activate();
  void Deactivate();
  // `apply`(source, value) for every source whose own setting (`own`) is false.
  void SetAllSources(bool (TGLBaseSoundSource::*own)() const, void (TGLSoundManager::*apply)(TGLBaseSoundSource*, bool),
                     bool value);

  bool active_ = false;
  int maxChannels_ = 8;
  int outputFrequency_ = 44100;
  bool mute_ = false, pause_ = false;
  float masterVolume_ = 1;
  TGLBaseSceneObject* listener_ = nullptr;
  TGLSoundSources sources_;
  float updateFrequency_ = 10;
  TGLCadencer* cadencer_ = nullptr;
  float distanceFactor_ = 1, rollOffFactor_ = 1, dopplerFactor_ = 1;
  TGLSoundEnvironment environment_ = seDefault;
  TVector4f lastListenerPosition_{0, 0, 0, 1};
  float lastUpdateTime_ = -1.0e30f;
  float lastDeltaTime_ = 0;
};

// The active manager; nullptr when none.
TGLSoundManager* ActiveSoundManager();

}  // namespace kv
