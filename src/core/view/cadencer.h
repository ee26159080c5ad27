// TGLCadencer: the clock of the frame loop. Each step advances its scene (objects, behaviours,
// effects), then its subscribed components, then fires OnProgress. Steps come from the host
// (cmManual), from the loop's idle handler (cmApplicationIdle), or as soon as possible (cmASAP)
// from a zero timeout that re-arms itself after every step, so window events and other timeouts
// still run between steps.
#pragma once
#include <exception>
#include <functional>
#include <vector>

#include "core/scene/base_scene_object.h"

namespace kv {

class TGLSceneGraph;

enum TGLCadencerMode : unsigned char { cmManual, cmASAP, cmApplicationIdle };
// Raw time: the wall clock, the monotonic counter, or a value an outside clock writes.
enum TGLCadencerTimeReference : unsigned char { cmRTC, cmPerformanceCounter, cmExternal };

class TGLCadencer : public TComponent {
  KV_CLASS(TGLCadencer)
public:
  explicit TGLCadencer(TComponent* owner = nullptr);
  // Asserts that no step is running.
  ~TGLCadencer() override;

  TGLSceneGraph* Scene() const { return scene_; }
  void SetScene(TGLSceneGraph* scene);
  bool Enabled() const { return enabled_; }
  // Disabling stops scaled time; enabling resumes it without a jump.
  void SetEnabled(bool enabled);
  TGLCadencerMode Mode() const { return mode_; }
  void SetMode(TGLCadencerMode mode);
  TGLCadencerTimeReference TimeReference() const { return timeReference_; }
  // Switching the reference keeps the scaled time where it is.
  void SetTimeReference(TGLCadencerTimeReference reference);
  double TimeMultiplier() const { return timeMultiplier_; }
  // Scaled time stays continuous; 0 pauses (disables) and the next non-zero value resumes.
  void SetTimeMultiplier(double multiplier);
  // Milliseconds slept before each step; -1 (default) for none.
  int SleepLength() const { return sleepLength_; }
  void SetSleepLength(int ms) { sleepLength_ = ms; }
  // Longest step (0: no limit); the time beyond it is dropped.
  double MaxDeltaTime() const { return maxDeltaTime_; }
  void SetMaxDeltaTime(double seconds) { maxDeltaTime_ = seconds; }
  // Shorter steps are skipped (the time accumulates).
  double MinDeltaTime() const { return minDeltaTime_; }
  void SetMinDeltaTime(double seconds) { minDeltaTime_ = seconds; }
  // When above 0, time advances in steps of exactly this length.
  double FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(double seconds) { fixedDeltaTime_ = seconds; }
  // Per-step event: (cadencer, step, new time).
  TGLProgressEvent OnProgress;

  // Components advanced after the scene, in subscription order.
  void AddSubscriber(TGLCadenceAbleComponent* component);
  void RemoveSubscriber(TGLCadenceAbleComponent* component);

  // One step (the host calls it in cmManual mode).
  void Tick();
  // Raw time in seconds from the time reference.
  double RawTime() const;
  // (raw time - origin) x multiplier; stored as the current time.
  double ScaledTime();
  // The time an outside clock gives (cmExternal).
  void SetCurrentTime(double seconds) { externalTime_ = seconds; }
  double CurrentTime() const { return currentTime_; }
  // Registers with the step source when enabled, with a scene, in cmASAP or cmApplicationIdle.
  void UpdateRegistration();
  // True while a step runs.
  bool IsBusy() const { return progressing_ != 0; }

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // Where an exception of an as-soon-as-possible step goes (the cadencer is then disabled);
  // by default its message is written to stderr.
  static std::function<void(const std::exception&)> ASAPExceptionHandler;

private:
  void Register();
  void Unregister();
  // The scene advances with progressing_ negated, so that a nested Tick does nothing.
  void AdvanceSceneStep(double step);

  std::vector<TGLCadenceAbleComponent*> subscribers_;
  TGLSceneGraph* scene_ = nullptr;
  double timeMultiplier_ = 1.0;
  double lastTime_ = 0;
  double downTime_ = 0;
  double savedMultiplier_ = 0;
  bool enabled_ = false;
  int sleepLength_ = -1;
  TGLCadencerMode mode_ = cmManual;
  TGLCadencerTimeReference timeReference_ = cmPerformanceCounter;
  double currentTime_ = 0;
  double externalTime_ = 0;
  double originTime_ = 0;
  double maxDeltaTime_ = 0, minDeltaTime_ = 0, fixedDeltaTime_ = 0;
  int progressing_ = 0;
};

}  // namespace kv
