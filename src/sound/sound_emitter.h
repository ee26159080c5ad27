// The sound emitter: a behaviour that plays a sound at its scene object. It holds a template
// source; set playing, it starts a copy of the template in the active manager, placed at the object.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/scene/behaviours.h"
#include "sound/sound_source.h"

namespace kv {

class TGLBSoundEmitter : public TGLBehaviour {
  KV_XCOLLECTION_ITEM(TGLBSoundEmitter)
public:
  TGLBSoundEmitter();
  // Frees the live source (which stops it) and the template.
  ~TGLBSoundEmitter() override;
  static std::string DisplayCaption() { return "Sound Emitter"; }
  static std::string DisplayDescription() { return "A simple sound emitter behaviour"; }
  // The sound manager moves the live sources: the emitter never steps.
  bool HasPerFrameWork() const override { return false; }

  // The template the live sources copy.
  TGLSoundSource& Source() { return *source_; }
  void SetSource(const TGLBaseSoundSource& source) { source_->Assign(&source); }
  // Whether a live source plays (the stored value while the object is designed).
  bool Playing() const;
  // True starts a live source in the active manager unless one plays; false frees it. Without an
  // active manager the message "No Active Sound Manager.\r\nMake sure manager is created before
  // emitter" goes to the no-manager notice (a message box unless replaced) and nothing plays.
  void SetPlaying(bool value);
  TGLSoundSource* PlayingSource() const { return playingSource_; }
  bool StoredPlaying() const { return storedPlaying_; }

  // The live source is being destroyed: it must be PlayingSource (assertion).
  void SourceDestroyed(TGLBaseSoundSource* source);
  void Assign(const TPersistent* source) override;
  // Base data, version 0, the template, StoredPlaying.
  void SaveToWriter(TVirtualWriter& writer) const override;
  void LoadFromReader(TVirtualReader& reader) override;
  // Plays as stored, unless the object is designed.
  void FinishLoading() override;

private:
  bool Designing() const;

  std::unique_ptr<TGLSoundSource> source_;
  TGLSoundSource* playingSource_ = nullptr;
  bool storedPlaying_ = false;
};

// What an emitter does with its no-manager message; by default it shows it in a message box.
using TNoSoundManagerNotice = std::function<void(const std::string& message)>;
// Replaces the no-manager notice of every emitter; an empty function restores the message box.
void SetNoSoundManagerNotice(TNoSoundManagerNotice notice);

// The first emitter of the behaviours, or a new one.
TGLBSoundEmitter* FindOrAddSoundEmitter(TGLBehaviours& behaviours);

}  // namespace kv
