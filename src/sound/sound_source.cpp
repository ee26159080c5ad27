/*
 * Holds the settings of a sound and ties them to the objects that play it. A source finds its
 * manager through the owner of its collection and its sample through a library kept both as a link
 * and as a name, so lookups happen when asked for and nothing needs telling when a library goes.
 * Setters bound their values, and mute and pause changes are passed on to the manager. Teardown
 * runs once, normally from the collection's delete notification, because the manager can be
 * reached only while the source is still in its collection.
 */
#include "sound/sound_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/persist/binary_archive.h"
#include "platform/assertion.h"
#include "sound/sound_emitter.h"
#include "sound/sound_library.h"
#include "sound/sound_manager.h"

namespace kv {

KV_CLASS_IMPL(TGLBaseSoundSource, TCollectionItem)
KV_CLASS_IMPL(TGLSoundSource, TGLBaseSoundSource)
KV_CLASS_IMPL(TGLSoundSources, TCollection)

namespace {
// NaN needs its own test: its comparisons are all false, so std::clamp would hand it back. With
// limits 0 and 1, 1.5 gives 1 and NaN gives 0.
float Clamped(float value, float low, float high) { return std::isnan(value) ? low : std::clamp(value, low, high); }
float NotBelowZero(float value) { return std::isnan(value) ? 0 : std::max(0.0f, value); }
}  // namespace

TGLBaseSoundSource::~TGLBaseSoundSource() { Release(); }

// The flag is set before the calls out, so a nested call or the later destructor does nothing. The
// emitter link is emptied before SourceDestroyed runs, so the emitter sees a source that no longer
// points to it.
void TGLBaseSoundSource::Release() {
  if (released_) return;
  released_ = true;
  if (TGLBSoundEmitter* emitter = std::exchange(owningEmitter_, nullptr)) emitter->SourceDestroyed(this);
  if (TGLSoundManager* manager = Manager()) manager->StopSource(this);
}

// Looked up afresh on each call. The result is null outside a collection, and also when the
// collection's owner is not a sound manager.
TGLSoundManager* TGLBaseSoundSource::Manager() const {
  return Collection() ? dynamic_cast<TGLSoundManager*>(Collection()->Owner()) : nullptr;
}

// The owning emitter, the playback record and the released flag stay as they are: they belong to
// this source's own playback, not to its settings.
void TGLBaseSoundSource::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLBaseSoundSource*>(source);
  if (!other) return TCollectionItem::Assign(source);
  library_ = other->library_;
  libraryName_ = other->libraryName_;
  soundName_ = other->soundName_;
  volume_ = other->volume_;
  nbLoops_ = other->nbLoops_;
  mute_ = other->mute_;
  pause_ = other->pause_;
  priority_ = other->priority_;
  minDistance_ = other->minDistance_;
  maxDistance_ = other->maxDistance_;
  insideConeAngle_ = other->insideConeAngle_;
  outsideConeAngle_ = other->outsideConeAngle_;
  coneOutsideVolume_ = other->coneOutsideVolume_;
  frequency_ = other->frequency_;
}

// The link is mutable so that this const getter can drop a dead library and remember the one found
// by name. The alive test must come before the pointer is used, since the library may have been
// freed.
TGLSoundLibrary* TGLBaseSoundSource::SoundLibrary() const {
  if (!IsSoundLibraryAlive(library_)) library_ = nullptr;
  if (!library_ && !libraryName_.empty()) library_ = FindSoundLibraryNamed(libraryName_);
  return library_;
}

void TGLBaseSoundSource::SetSoundLibrary(TGLSoundLibrary* library) {
  library_ = library;
  // The name is kept beside the link so the library can be found again after the link is lost. A
  // null library clears both, which also stops the search by name.
  libraryName_ = library ? library->Name() : std::string();
}

TGLSoundSample* TGLBaseSoundSource::Sample() const {
  TGLSoundLibrary* library = SoundLibrary();
  return library ? library->Samples().FindSampleNamed(soundName_) : nullptr;
}

void TGLBaseSoundSource::SetVolume(float value) { volume_ = Clamped(value, 0, 1); }
void TGLBaseSoundSource::SetMinDistance(float value) { minDistance_ = NotBelowZero(value); }
void TGLBaseSoundSource::SetMaxDistance(float value) { maxDistance_ = NotBelowZero(value); }
void TGLBaseSoundSource::SetInsideConeAngle(float value) { insideConeAngle_ = Clamped(value, 0, 360); }
void TGLBaseSoundSource::SetOutsideConeAngle(float value) { outsideConeAngle_ = Clamped(value, 0, 360); }
void TGLBaseSoundSource::SetConeOutsideVolume(float value) { coneOutsideVolume_ = Clamped(value, 0, 1); }

void TGLBaseSoundSource::SetMute(bool value) {
  if (value == mute_) return;
  // Stored before the manager is called, so a manager that reads Mute() back gets the new value.
  mute_ = value;
  if (TGLSoundManager* manager = Manager()) manager->SetSourceMute(this, value);
}

void TGLBaseSoundSource::SetPause(bool value) {
  if (value == pause_) return;
  pause_ = value;
  if (TGLSoundManager* manager = Manager()) manager->SetSourcePause(this, value);
}

void TGLBaseSoundSource::WriteToFiler(TVirtualWriter& writer) const {
  writer.WriteInteger(0);
  writer.WriteInteger(priority_);
  for (float value : {volume_, minDistance_, maxDistance_, insideConeAngle_, outsideConeAngle_, coneOutsideVolume_})
    writer.WriteFloat(value);
  const TGLSoundLibrary* library = SoundLibrary();
  // A live library's current name wins over the kept one, so a library renamed after it was linked
  // is saved under its new name.
  writer.WriteString(library ? library->Name() : libraryName_);
  writer.WriteString(soundName_);
  writer.WriteBoolean(mute_);
  writer.WriteBoolean(pause_);
  writer.WriteInteger(nbLoops_);
}

void TGLBaseSoundSource::ReadFromFiler(TVirtualReader& reader) {
  KV_ASSERT_MSG(reader.ReadInteger() == 0, "Sound source archive version is not 0");
  priority_ = reader.ReadInteger();
  for (float* value : {&volume_, &minDistance_, &maxDistance_, &insideConeAngle_, &outsideConeAngle_, &coneOutsideVolume_})
    *value = float(reader.ReadFloat());
  // The old link has to go: while that library lived, SoundLibrary() would return it and ignore
  // the name just read.
  library_ = nullptr;
  libraryName_ = reader.ReadString();
  soundName_ = reader.ReadString();
  mute_ = reader.ReadBoolean();
  pause_ = reader.ReadBoolean();
  nbLoops_ = reader.ReadInteger();
}

void TGLSoundSource::Assign(const TPersistent* source) {
  TGLBaseSoundSource::Assign(source);
  // Goes through SetOrigin rather than copying the pointer, so this source's own manager starts
  // watching the object too.
  if (auto* other = dynamic_cast<const TGLSoundSource*>(source)) SetOrigin(other->origin_);
}

void TGLSoundSource::SetOrigin(TGLBaseSceneObject* object) {
  origin_ = object;
  if (TGLSoundManager* manager = Manager(); manager && object) manager->WatchOrigin(object);
}

TGLSoundSources::TGLSoundSources(TPersistent* owner) : TCollection(TGLSoundSource::StaticClass(), owner) {}

void TGLSoundSources::Notify(TCollectionItem* item, TCollectionNotification action) {
  // Must run before the item leaves the collection, while Manager() still finds the owner. The
  // source is also still a whole TGLSoundSource here, whereas in the base destructor its derived
  // part is already gone.
  if (action == cnDeleting) static_cast<TGLBaseSoundSource*>(item)->Release();
  TCollection::Notify(item, action);
}

}  // namespace kv
