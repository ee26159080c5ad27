// The cadencer: time, steps and the as-soon-as-possible step source on FLTK's loop.
#include "core/view/cadencer.h"

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/scene/scene_graph.h"
#include "platform/application.h"
#include "platform/assertion.h"
#include "platform/scope_exit.h"

namespace kv {

KV_REGISTER_CLASS(TGLCadencer, TComponent)

std::function<void(const std::exception&)> TGLCadencer::ASAPExceptionHandler = [](const std::exception& e) {
  std::fprintf(stderr, "%s\n", e.what());
};

namespace {

// After this many steps in a row within one millisecond, the loop waits one 1 ms timer, so that
// steps never monopolise the loop.
constexpr int kFastStepsBeforePause = 5000;
constexpr double kPauseSeconds = 0.001;

long long NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The process-wide source of as-soon-as-possible steps: the registered cadencers and one
// timeout that re-arms itself while any is registered.
struct ASAPHandler {
  std::vector<TGLCadencer*> cadencers;  // slots of unregistered cadencers are nullptr until packed
  bool stepping = false;                // inside the step loop
  bool armed = false;
  int fastSteps = 0;
  long long armedAt = 0;

  static void OnTimeout(void* data) { static_cast<ASAPHandler*>(data)->Step(); }
  void Arm(double seconds) {
    armed = true;
    armedAt = NowMilliseconds();
    Fl::add_timeout(seconds, &ASAPHandler::OnTimeout, this);
  }
  void Disarm() {
    if (armed) Fl::remove_timeout(&ASAPHandler::OnTimeout, this);
    armed = false;
  }
  bool Holds(const TGLCadencer* cadencer) const {
    return std::find(cadencers.begin(), cadencers.end(), cadencer) != cadencers.end();
  }
  void Step();
};

ASAPHandler* handler = nullptr;

void ASAPHandler::Step() {
  armed = false;
  // A step that comes within the millisecond of the previous one counts as fast.
  fastSteps = NowMilliseconds() == armedAt ? fastSteps + 1 : 0;
  if (fastSteps > kFastStepsBeforePause) {
    fastSteps = 0;
    Arm(kPauseSeconds);
    return;
  }
  stepping = true;
  for (int i = int(cadencers.size()) - 1; i >= 0; --i) {
    TGLCadencer* c = cadencers[size_t(i)];
    if (!c || c->Mode() != cmASAP || !c->Enabled() || c->IsBusy()) continue;
    if (ApplicationInstance().Terminated()) {
      c->SetEnabled(false);
      continue;
    }
    try {
      c->Tick();
    } catch (const std::exception& e) {
      TGLCadencer::ASAPExceptionHandler(e);
      c->SetEnabled(false);
    }
  }
  stepping = false;
  std::erase(cadencers, nullptr);
  if (!cadencers.empty()) {
    Arm(0);
  } else {
    handler = nullptr;
    delete this;
  }
}

void IdleStep(void* data) { static_cast<TGLCadencer*>(data)->Tick(); }

}  // namespace

TGLCadencer::TGLCadencer(TComponent* owner) : TComponent(owner) {
  timeReference_ = cmPerformanceCounter;
  downTime_ = RawTime();
  originTime_ = downTime_;
  timeMultiplier_ = 1.0;
  sleepLength_ = -1;
  SetMode(cmASAP);
  SetEnabled(true);
}

TGLCadencer::~TGLCadencer() {
  if (progressing_ != 0) {
    // Freeing the cadencer from inside its own step leaves the step running on freed memory.
    std::fprintf(stderr, "TGLCadencer destroyed during its own step\n");
    std::abort();
  }
  Unregister();
}

void TGLCadencer::SetScene(TGLSceneGraph* scene) {
  if (scene_) scene_->RemoveFreeNotification(this);
  scene_ = scene;
  if (scene_) scene_->FreeNotification(this);
  UpdateRegistration();
}

void TGLCadencer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (InState(csDesigning)) return;
  if (enabled)
    originTime_ = RawTime() + originTime_ - downTime_;  // scaled time goes on where it stopped
  else
    downTime_ = RawTime();
  UpdateRegistration();
}

void TGLCadencer::SetMode(TGLCadencerMode mode) {
  if (mode == mode_) return;
  if (mode_ != cmManual) Unregister();
  mode_ = mode;
  UpdateRegistration();
}

void TGLCadencer::SetTimeReference(TGLCadencerTimeReference reference) {
  const double before = RawTime();
  timeReference_ = reference;
  // The origin and down time are raw times of the old clock: move them onto the new one.
  const double shift = RawTime() - before;
  originTime_ += shift;
  downTime_ += shift;
}

void TGLCadencer::SetTimeMultiplier(double multiplier) {
  const double previous = timeMultiplier_;
  if (multiplier == previous) return;
  if (multiplier == 0) {
    savedMultiplier_ = previous;
    SetEnabled(false);
  } else {
    const double r = RawTime();
    if (previous == 0) {
      SetEnabled(true);
      originTime_ = r - (r - originTime_) * savedMultiplier_ / multiplier;
    } else {
      originTime_ = r - (r - originTime_) * previous / multiplier;
    }
  }
  timeMultiplier_ = multiplier;
}

void TGLCadencer::AddSubscriber(TGLCadenceAbleComponent* component) {
  if (!component || std::find(subscribers_.begin(), subscribers_.end(), component) != subscribers_.end()) return;
  subscribers_.push_back(component);
  component->FreeNotification(this);
}

void TGLCadencer::RemoveSubscriber(TGLCadenceAbleComponent* component) {
  const auto it = std::find(subscribers_.begin(), subscribers_.end(), component);
  if (it == subscribers_.end()) return;
  subscribers_.erase(it);
  component->RemoveFreeNotification(this);
}

void TGLCadencer::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    if (component == scene_) {
      scene_ = nullptr;
      UpdateRegistration();
    }
    std::erase(subscribers_, component);
  }
  TComponent::Notification(component, operation);
}

double TGLCadencer::RawTime() const {
  using namespace std::chrono;
  switch (timeReference_) {
    case cmRTC:
      return duration<double>(system_clock::now().time_since_epoch()).count();
    case cmPerformanceCounter:
      return duration<double>(steady_clock::now().time_since_epoch()).count();
    case cmExternal:
      return externalTime_;
  }
  KV_ASSERT_MSG(false, "Unknown cadencer time reference");
  return 0;
}

double TGLCadencer::ScaledTime() {
  currentTime_ = (RawTime() - originTime_) * timeMultiplier_;
  return currentTime_;
}

void TGLCadencer::UpdateRegistration() {
  if (InState(csLoading)) return;
  if ((mode_ == cmASAP || mode_ == cmApplicationIdle) && !InState(csDesigning) && scene_ && enabled_)
    Register();
  else
    Unregister();
}

void TGLCadencer::Loaded() {
  TComponent::Loaded();
  UpdateRegistration();
}

void TGLCadencer::Register() {
  if (mode_ == cmASAP) {
    if (!handler) handler = new ASAPHandler;
    if (!handler->Holds(this)) handler->cadencers.push_back(this);
    if (!handler->armed && !handler->stepping) handler->Arm(0);
  } else if (mode_ == cmApplicationIdle) {
    if (!Fl::has_idle(&IdleStep, this)) Fl::add_idle(&IdleStep, this);
  }
}

void TGLCadencer::Unregister() {
  if (handler) {
    std::replace(handler->cadencers.begin(), handler->cadencers.end(), this, static_cast<TGLCadencer*>(nullptr));
    // Without a step in progress to pack the list, an empty handler goes at once.
    if (!handler->stepping &&
        std::all_of(handler->cadencers.begin(), handler->cadencers.end(), [](auto* c) { return c == nullptr; })) {
      handler->Disarm();
      delete handler;
      handler = nullptr;
    }
  }
  Fl::remove_idle(&IdleStep, this);
}

void TGLCadencer::AdvanceSceneStep(double step) {
  TRestoreOnExit progressing(progressing_, -progressing_);
  scene_->AdvanceScene(step, lastTime_);
}

void TGLCadencer::Tick() {
  if (progressing_ < 0) return;  // the scene is being advanced: no nested step
  if (enabled_) {
    if (sleepLength_ >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepLength_));
    if (mode_ == cmASAP) {
      ApplicationInstance().ProcessMessages();
      // Disabled or freed meanwhile.
      if (!handler || !handler->Holds(this)) return;
    }
  }
  ++progressing_;
  struct Leave {
    int& counter;
    ~Leave() { --counter; }
  } leave{progressing_};
  if (!enabled_) return;
  double newTime = ScaledTime();
  double delta = newTime - lastTime_;
  if (delta < minDeltaTime_ || delta < fixedDeltaTime_) return;
  if (maxDeltaTime_ > 0 && delta > maxDeltaTime_) {
    originTime_ += (delta - maxDeltaTime_) / timeMultiplier_;  // the lost time is dropped for good
    delta = maxDeltaTime_;
    newTime = lastTime_ + maxDeltaTime_;
  }
  double total = delta;
  const double step = fixedDeltaTime_ > 0 ? fixedDeltaTime_ : delta;
  while (total >= step) {
    lastTime_ += step;
    if (scene_ && step != 0) AdvanceSceneStep(step);
    for (size_t i = 0; i < subscribers_.size(); ++i) subscribers_[i]->AdvanceTime(step, lastTime_);
    if (!InState(csDesigning) && OnProgress) OnProgress(this, step, newTime);
    if (step <= 0) break;
    total -= step;
  }
}

}  // namespace kv
