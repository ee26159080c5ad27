/*
 * Keeps a template sound for a scene object and turns a playing flag into a live source in the
 * active sound manager. While the object is being designed the flag is only stored; otherwise
 * SetPlaying adds a copy of the template to the manager's sources or deletes that copy. However
 * the live source ends, SourceDestroyed drops the pointer to it. Loading only stores the flag, and
 * FinishLoading acts on it later.
 */
#include "sound/sound_emitter.h"

#include "core/persist/binary_archive.h"
#include "core/scene/base_scene_object.h"
#include "platform/assertion.h"
#include "platform/dialogs.h"
#include "sound/sound_manager.h"

namespace kv {

KV_REGISTER_XCOLLECTION_ITEM(TGLBSoundEmitter, TGLBehaviour)

namespace {
TNoSoundManagerNotice& NoSoundManagerNotice() {
  static TNoSoundManagerNotice notice;
  return notice;
}
}  // namespace

void SetNoSoundManagerNotice(TNoSoundManagerNotice notice) { NoSoundManagerNotice() = std::move(notice); }

TGLBSoundEmitter::TGLBSoundEmitter() : source_(std::make_unique<TGLSoundSource>()) {}

TGLBSoundEmitter::~TGLBSoundEmitter() { delete playingSource_; }

bool TGLBSoundEmitter::Designing() const {
  TGLBaseSceneObject* object = OwnerObject();
  return object && object->InState(csDesigning);
}

bool TGLBSoundEmitter::Playing() const { return Designing() ? storedPlaying_ : playingSource_ != nullptr; }

void TGLBSoundEmitter::SetPlaying(bool value) {
  if (Designing()) {
    storedPlaying_ = value;
    return;
  }
  TGLSoundManager* manager = ActiveSoundManager();
  if (!manager) {
    const std::string message = "No Active Sound Manager.\r\nMake sure manager is created before emitter";
    if (NoSoundManagerNotice())
      NoSoundManagerNotice()(message);
    else
      ShowMessage(message);
    return;
  }
  // Asking for the current state changes nothing: a second true neither restarts the sound nor
  // adds another source.
  if (value == (playingSource_ != nullptr)) return;
  if (value) {
    TGLSoundSource* live = manager->Sources().Add();
    // The settings are copied first, then the links to this emitter and its object are set on the
    // copy, not on the template.
    live->Assign(source_.get());
    live->SetOwningEmitter(this);
    live->SetOrigin(OwnerObject());
    playingSource_ = live;
  } else {
    delete playingSource_;  // its destruction clears playingSource_
  }
}

// The manager also deletes its sources when it is deactivated; without this call playingSource_
// would dangle and the destructor would delete it again.
void TGLBSoundEmitter::SourceDestroyed(TGLBaseSoundSource* source) {
  KV_ASSERT(source == playingSource_);
  playingSource_ = nullptr;
}

void TGLBSoundEmitter::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLBSoundEmitter*>(source)) {
    source_->Assign(other->source_.get());
    // Only the stored flag is copied, so assigning neither starts nor stops a live source.
    storedPlaying_ = other->storedPlaying_;
  }
  TGLBehaviour::Assign(source);
}

void TGLBSoundEmitter::SaveToWriter(TVirtualWriter& writer) const {
  TGLBehaviour::SaveToWriter(writer);
  writer.WriteInteger(0);
  source_->WriteToFiler(writer);
  // Outside design this is the live state, not storedPlaying_: an emitter whose sound has been
  // freed is saved as not playing.
  writer.WriteBoolean(Playing());
}

void TGLBSoundEmitter::LoadFromReader(TVirtualReader& reader) {
  TGLBehaviour::LoadFromReader(reader);
  KV_ASSERT_MSG(reader.ReadInteger() == 0, "Sound emitter archive version is not 0");
  source_->ReadFromFiler(reader);
  storedPlaying_ = reader.ReadBoolean();
}

void TGLBSoundEmitter::FinishLoading() {
  if (!Designing()) SetPlaying(storedPlaying_);
}

TGLBSoundEmitter* FindOrAddSoundEmitter(TGLBehaviours& behaviours) {
  const int i = behaviours.FindIndexOfClass<TGLBSoundEmitter>();
  if (i >= 0) return static_cast<TGLBSoundEmitter*>(behaviours.ItemAt(i));
  return static_cast<TGLBSoundEmitter*>(XCollectionItemClassOf<TGLBSoundEmitter>()->Create(&behaviours));
}

}  // namespace kv
