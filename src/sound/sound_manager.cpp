/*
 * Runs the life of the process's one active sound manager and refreshes its sources at a limited
 * rate. Activation shuts down the previous manager, starts the output and publishes the new
 * manager for ActiveSoundManager; deactivation deletes the sources before stopping the output. The
 * cadencer drives AdvanceTime, which records the elapsed time and then refreshes the sources;
 * ListenerCoordinates uses that time to derive a velocity. Listener, cadencer and source origins
 * are not owned, and Notification clears them when they are freed.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "core/math/vector_geometry.h"
#include "core/scene/base_scene_object.h"
#include "core/scene/camera.h"
#include "core/view/cadencer.h"
#include "platform/scope_exit.h"

namespace kv {

KV_CLASS_IMPL(TGLSoundManager, TGLCadenceAbleComponent)

namespace {
TGLSoundManager* activeManager = nullptr;

// Not a number fails the comparison too, so it also becomes 1.
float PositiveOrOne(float value) { return value > 0 ? value : 1.0f; }
}  // namespace

TGLSoundManager* ActiveSoundManager() { return activeManager; }

TGLSoundManager::TGLSoundManager(TComponent* owner) : TGLCadenceAbleComponent(owner), sources_(this) {}

TGLSoundManager::~TGLSoundManager() {
  SetActive(false);
  SetListener(nullptr);
  SetCadencer(nullptr);
  // While loading or designing, SetActive(false) only stores the flag and deletes nothing, so
  // sources can still be left here.
  for (int i = sources_.Count() - 1; i >= 0; --i) delete sources_.Items(i);
}

void TGLSoundManager::SetActive(bool value) {
  if (InState(csLoading | csDesigning)) {
    active_ = value;
    return;
  }
  if (value && !active_) Activate();
  else if (!value && active_) Deactivate();
}

void TGLSoundManager::Activate() {
  // The previous manager is shut down before this output starts, and it stays down if the start
  // then fails.
  if (activeManager) activeManager->SetActive(false);
  if (!ActivateOutput()) return;
  active_ = true;
  activeManager = this;
}

void TGLSoundManager::Deactivate() {
  // Runs on leaving the function, even by an exception. Until then the manager still counts as
  // active, while its sources are deleted and its output stops.
  TScopeExit inactive([this] {
    active_ = false;
    if (activeManager == this) activeManager = nullptr;
  });
  for (int i = sources_.Count() - 1; i >= 0; --i) delete sources_.Items(i);
  DeactivateOutput();
}

void TGLSoundManager::Loaded() {
  TGLCadenceAbleComponent::Loaded();
  if (active_ && !InState(csDesigning)) {
    // The flag stored during loading is cleared first; otherwise SetActive(true) would see no
    // change and never start the output.
    active_ = false;
    SetActive(true);
  }
}

void TGLSoundManager::SetMaxChannels(int value) { maxChannels_ = std::max(1, value); }
void TGLSoundManager::SetOutputFrequency(int value) { outputFrequency_ = std::max(11025, value); }

void TGLSoundManager::SetMute(bool value) {
  if (value == mute_) return;
  // The calls return whether they succeeded, so a failed mute would leave false and a failed
  // unmute true. SetPause works the same way.
  mute_ = value ? MuteAll() : !UnmuteAll();
}

void TGLSoundManager::SetPause(bool value) {
  if (value == pause_) return;
  pause_ = value ? PauseAll() : !UnpauseAll();
}

void TGLSoundManager::SetAllSources(bool (TGLBaseSoundSource::*own)() const,
                                    void (TGLSoundManager::*apply)(TGLBaseSoundSource*, bool), bool value) {
  // Sources with their own setting on are skipped, so lifting the manager's mute or pause doesn't
  // override theirs. Calling through the member pointer still reaches a descendant's override.
  for (int i = 0; i < sources_.Count(); ++i)
    if (!(sources_.Items(i)->*own)()) (this->*apply)(sources_.Items(i), value);
}

bool TGLSoundManager::MuteAll() { return SetAllSources(&TGLBaseSoundSource::Mute, &TGLSoundManager::SetSourceMute, true), true; }
bool TGLSoundManager::UnmuteAll() { return SetAllSources(&TGLBaseSoundSource::Mute, &TGLSoundManager::SetSourceMute, false), true; }
bool TGLSoundManager::PauseAll() { return SetAllSources(&TGLBaseSoundSource::Pause, &TGLSoundManager::SetSourcePause, true), true; }
bool TGLSoundManager::UnpauseAll() {
  return SetAllSources(&TGLBaseSoundSource::Pause, &TGLSoundManager::SetSourcePause, false), true;
}

void TGLSoundManager::SetMasterVolume(float value) {
  // Tested separately because std::clamp returns not a number unchanged.
  masterVolume_ = std::isnan(value) ? 0 : std::clamp(value, 0.0f, 1.0f);
  ApplyMasterVolume();
}

void TGLSoundManager::SetListener(TGLBaseSceneObject* object) {
  if (listener_ == object) return;
  if (listener_) listener_->RemoveFreeNotification(this);
  listener_ = object;
  if (listener_) listener_->FreeNotification(this);
}

void TGLSoundManager::WatchOrigin(TGLBaseSceneObject* object) { object->FreeNotification(this); }

void TGLSoundManager::SetUpdateFrequency(float value) {
  updateFrequency_ = std::isnan(value) ? 1 : std::clamp(value, 1.0f, 60.0f);
}

void TGLSoundManager::SetCadencer(TGLCadencer* cadencer) {
  if (cadencer_ == cadencer) return;
  if (cadencer_) cadencer_->RemoveSubscriber(this);
  cadencer_ = cadencer;
  if (cadencer_) cadencer_->AddSubscriber(this);
}

void TGLSoundManager::SetDistanceFactor(float value) {
  distanceFactor_ = PositiveOrOne(value);
  ApplyDistanceFactors();
}

void TGLSoundManager::SetRollOffFactor(float value) {
  rollOffFactor_ = PositiveOrOne(value);
  ApplyDistanceFactors();
}

void TGLSoundManager::SetDopplerFactor(float value) {
  dopplerFactor_ = std::isnan(value) ? 0 : std::clamp(value, 0.0f, 10.0f);
  ApplyDistanceFactors();
}

void TGLSoundManager::SetEnvironment(TGLSoundEnvironment value) {
  if (value == environment_) return;
  environment_ = value;
  ApplyEnvironment();
}

TListenerCoordinates TGLSoundManager::ListenerCoordinates() {
  TListenerCoordinates c;
  if (!listener_) return c;
  c.Position = listener_->AbsolutePosition();
  // Moving 1 unit in 0.1 s gives a speed of 10. Before the first refresh the elapsed time is 0,
  // and the velocity stays zero.
  if (lastDeltaTime_ != 0)
    c.Velocity = VectorScale(VectorSubtract(c.Position, lastListenerPosition_), 1.0f / lastDeltaTime_);
  c.Velocity.w = 0;
  // Each call moves the reference point, so a second call in the same refresh would report no
  // movement. Call it once per refresh.
  lastListenerPosition_ = c.Position;
  auto* camera = dynamic_cast<TGLCamera*>(listener_);
  if (camera && camera->TargetObject()) {
    c.Direction = VectorNormalize(VectorSubtract(camera->TargetObject()->AbsolutePosition(), c.Position));
    c.Direction.w = 0;
    // The double cross product makes Up perpendicular to the view direction: direction (0,0,1) and
    // Y axis (0,1,0) give (-1,0,0), then (0,1,0).
    c.Up = VectorCrossProduct(VectorCrossProduct(c.Direction, listener_->AbsoluteYAxis()), c.Direction);
  } else {
    c.Direction = listener_->AbsoluteZAxis();
    c.Up = listener_->AbsoluteYAxis();
  }
  return c;
}

void TGLSoundManager::AdvanceTime(double deltaTime, double newTime) {
  (void)deltaTime;
  // At 10 updates per second, frames of 0.016 s refresh on every seventh, after 0.112 s. The
  // initial time of -1e30 lets the first call through, and its huge elapsed time makes the first
  // velocity practically zero.
  if (!active_ || newTime - lastUpdateTime_ <= 1.0 / updateFrequency_) return;
  lastDeltaTime_ = float(newTime - lastUpdateTime_);
  lastUpdateTime_ = float(newTime);
  RefreshSources();
}

void TGLSoundManager::RefreshSources() {
  // The count is checked again because a refresh may free several sources: if refreshing index 2
  // of 3 leaves one source, index 1 is skipped.
  for (int i = sources_.Count() - 1; i >= 0; --i)
    if (i < sources_.Count()) RefreshSource(sources_.Items(i));
}

void TGLSoundManager::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    // The pointers are cleared directly, since the setters would call back into an object that is
    // being freed.
    if (component == listener_) listener_ = nullptr;
    if (component == cadencer_) cadencer_ = nullptr;
    for (int i = 0; i < sources_.Count(); ++i)
      if (sources_.Items(i)->Origin() == component) sources_.Items(i)->SetOrigin(nullptr);
  }
  TGLCadenceAbleComponent::Notification(component, operation);
}

}  // namespace kv
