// TGLSamplingScale: the regular sampling of one axis of a graph object (height field, XYZ grid):
// a range, an origin the samples are aligned to and a step.
#pragma once
#include "core/persist/update_able.h"

namespace kv {

class TGLSamplingScale : public TGLUpdateAbleObject {
  KV_CLASS(TGLSamplingScale)
public:
  // Range 0 .. 0, origin 0, step 0.1.
  explicit TGLSamplingScale(TPersistent* owner) : TGLUpdateAbleObject(owner) {}

  // Every write signals the owner. Min raises Max to it when Max is smaller; Max lowers Min.
  float Min() const { return min_; }
  void SetMin(float value);
  float Max() const { return max_; }
  void SetMax(float value);
  float Origin() const { return origin_; }
  void SetOrigin(float value);
  // Values of 0 or less store 1.
  float Step() const { return step_; }
  void SetStep(float value);

  // Max differs from Min.
  bool IsValid() const { return max_ != min_; }
  // The first value at or above Min on the grid through Origin (one step higher for a negative
  // whole number of steps from Min to Origin).
  float StepBase() const;
  // round((Max - Min) / Step + 0.5), ties to even.
  int MaxStepCount() const;
  // The loop of an axis: enabled, from StepBase by Step to just past Max (so that rounding loses
  // no last step); disabled, once at Origin.
  struct TLoop {
    float Base, Step, Max;
  };
  TLoop LoopBounds(bool enabled) const;

  // The four values from another scale, then a signal.
  void Assign(const TPersistent* source) override;

private:
  float min_ = 0, max_ = 0, origin_ = 0, step_ = 0.1f;
};

}  // namespace kv
