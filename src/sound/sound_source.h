// Sound sources: a sound of the library played with its settings (volume, loops, distances, cone,
// frequency), and, for the sources a manager plays, the scene object the sound follows.
#pragma once
#include <memory>
#include <string>

#include "platform/collection.h"

namespace kv {

class TGLBaseSceneObject;
class TGLBSoundEmitter;
class TGLSoundLibrary;
class TGLSoundManager;
class TGLSoundSample;
class TVirtualReader;
class TVirtualWriter;

// What a manager's output keeps for a source it plays; owned by the source, made and freed by the manager.
struct TSoundPlaybackRecord {
  virtual ~TSoundPlaybackRecord() = default;
};

// The settings of a sound source.
class TGLBaseSoundSource : public TCollectionItem {
  KV_CLASS(TGLBaseSoundSource)
public:
  TGLBaseSoundSource() = default;
  // Release, if the collection did not run it.
  ~TGLBaseSoundSource() override;
  // What a source does as it is destroyed, once: tells the owning emitter, then (in a manager's
  // collection) the manager stops it. The collection runs it before it takes the item out.
  void Release();
  // Copies every setting, the library link and name included.
  void Assign(const TPersistent* source) override;

  // The library: the linked one while it lives, else the first library named as the kept name.
  TGLSoundLibrary* SoundLibrary() const;
  void SetSoundLibrary(TGLSoundLibrary* library);
  const std::string& SoundLibraryName() const { return libraryName_; }
  const std::string& SoundName() const { return soundName_; }
  void SetSoundName(const std::string& name) { soundName_ = name; }
  // The sample named SoundName in SoundLibrary (letter case ignored); nullptr when either is missing.
  TGLSoundSample* Sample() const;

  float Volume() const { return volume_; }
  void SetVolume(float value);  // clamped to [0, 1]
  // More than 1 loops the sound until it is stopped.
  int NbLoops() const { return nbLoops_; }
  void SetNbLoops(int value) { nbLoops_ = value; }
  bool Mute() const { return mute_; }
  void SetMute(bool value);  // a change reaches the manager playing the source
  bool Pause() const { return pause_; }
  void SetPause(bool value);
  int Priority() const { return priority_; }
  void SetPriority(int value) { priority_ = value; }
  float MinDistance() const { return minDistance_; }
  void SetMinDistance(float value);  // max(0, value)
  float MaxDistance() const { return maxDistance_; }
  void SetMaxDistance(float value);  // max(0, value)
  float InsideConeAngle() const { return insideConeAngle_; }
  void SetInsideConeAngle(float value);  // clamped to [0, 360]
  float OutsideConeAngle() const { return outsideConeAngle_; }
  void SetOutsideConeAngle(float value);  // clamped to [0, 360]
  float ConeOutsideVolume() const { return coneOutsideVolume_; }
  void SetConeOutsideVolume(float value);  // clamped to [0, 1]
  // Below 1: the sample's own frequency.
  int Frequency() const { return frequency_; }
  void SetFrequency(int value) { frequency_ = value; }

  // The emitter that started the source; nullptr when none.
  TGLBSoundEmitter* OwningEmitter() const { return owningEmitter_; }
  void SetOwningEmitter(TGLBSoundEmitter* emitter) { owningEmitter_ = emitter; }
  // The manager whose collection holds the source; nullptr when none.
  TGLSoundManager* Manager() const;
  std::unique_ptr<TSoundPlaybackRecord> PlaybackRecord;

  // Archive: version 0, Priority, Volume, MinDistance, MaxDistance, InsideConeAngle,
  // OutsideConeAngle, ConeOutsideVolume, the library name, SoundName, Mute, Pause, NbLoops
  // (Frequency is not kept). Reading drops the library link: it is found again by name.
  void WriteToFiler(TVirtualWriter& writer) const;
  void ReadFromFiler(TVirtualReader& reader);

private:
  mutable TGLSoundLibrary* library_ = nullptr;
  std::string libraryName_;
  std::string soundName_;
  float volume_ = 1;
  int nbLoops_ = 1;
  bool mute_ = false, pause_ = false;
  int priority_ = 0;
  float minDistance_ = 1, maxDistance_ = 100;
  float insideConeAngle_ = 360, outsideConeAngle_ = 360, coneOutsideVolume_ = 0;
  int frequency_ = -1;
  TGLBSoundEmitter* owningEmitter_ = nullptr;
  bool released_ = false;
};

// A source placed at a scene object (the world origin without one).
class TGLSoundSource : public TGLBaseSoundSource {
  KV_CLASS(TGLSoundSource)
public:
  TGLSoundSource() = default;
  void Assign(const TPersistent* source) override;
  TGLBaseSceneObject* Origin() const { return origin_; }
  // The manager holding the source clears it when the object is freed.
  void SetOrigin(TGLBaseSceneObject* object);

private:
  TGLBaseSceneObject* origin_ = nullptr;
};

// The sources a manager plays.
class TGLSoundSources : public TCollection {
  KV_CLASS(TGLSoundSources)
public:
  explicit TGLSoundSources(TPersistent* owner = nullptr);
  TGLSoundSource* Items(int index) const { return ItemAs<TGLSoundSource>(index); }
  TGLSoundSource* Add() { return static_cast<TGLSoundSource*>(TCollection::Add()); }

protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override;
};

}  // namespace kv
