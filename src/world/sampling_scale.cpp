// The sampling scale.
#include "world/sampling_scale.h"

#include <cmath>
#include <limits>

namespace kv {

// Keeps a range in order and a step above zero, and works out from them where a sampling loop
// starts and stops. The setters adjust the partner value and then signal. StepBase aligns the
// start to the origin, and LoopBounds builds the loop on it.
KV_CLASS_IMPL(TGLSamplingScale, TGLUpdateAbleObject)

void TGLSamplingScale::SetMin(float value) {
  min_ = value;
  if (max_ < min_) max_ = min_;
  SignalChange(this);
}

void TGLSamplingScale::SetMax(float value) {
  max_ = value;
  if (min_ > max_) min_ = max_;
  SignalChange(this);
}

void TGLSamplingScale::SetOrigin(float value) {
  origin_ = value;
  SignalChange(this);
}

void TGLSamplingScale::SetStep(float value) {
  step_ = value > 0 ? value : 1;
  SignalChange(this);
}

float TGLSamplingScale::StepBase() const {
  if (origin_ == min_) return min_;
  const float b = (origin_ - min_) / step_;
  // trunc rounds towards zero, so a negative quotient goes one lower: origin 0, min 0.25 and step
  // 0.1 give -2.5, k = -3 and a base of 0.3.
  const float k = b >= 0 ? std::trunc(b) : std::trunc(b) - 1;
  return origin_ - k * step_;
}

int TGLSamplingScale::MaxStepCount() const {
  const double count = std::nearbyint(double((max_ - min_) / step_ + 0.5f));
  // A range of many steps would not fit the count: the callers bound what they draw anyway.
  if (!(count >= 0)) return 0;
  return count >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(count);
}

TGLSamplingScale::TLoop TGLSamplingScale::LoopBounds(bool enabled) const {
  if (!enabled) return {origin_, step_, origin_};
  const float base = StepBase();
  // The slack is a millionth of the step count: 0 to 1 by 0.1 ends at 1.00001.
  return {base, step_, max_ + (max_ - base) / step_ * 0.000001f};
}

void TGLSamplingScale::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLSamplingScale*>(source)) {
    min_ = other->min_;
    max_ = other->max_;
    origin_ = other->origin_;
    step_ = other->step_;
    SignalChange(this);
    return;
  }
  TGLUpdateAbleObject::Assign(source);
}

}  // namespace kv
