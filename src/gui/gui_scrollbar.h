// A scroll bar whose knob is dragged with the mouse, with steps at its ends and pages beside the
// knob. Pos runs from Min to Max - PageSize + 1; the knob covers PageSize - 1 units of the track.
#pragma once
#include <string>

#include "gui/gui_control.h"

namespace kv {

class TGLStringGrid;

class TGLScrollbar : public TGLFocusControl {
  KV_CLASS(TGLScrollbar)
public:
  explicit TGLScrollbar(TComponent* owner = nullptr);

  float Min() const { return min_; }
  // Pos is raised to a larger Min.
  void SetMin(float min);
  float Max() const { return max_; }
  // Raised to Min; Pos is lowered to the new Max - PageSize + 1.
  void SetMax(float max);
  float Step() const { return step_; }
  void SetStep(float step) { step_ = step; }
  float Pos() const { return pos_; }
  // Raised to Min, then lowered to Max - PageSize + 1; a change fires OnChange.
  void SetPos(float pos);
  float PageSize() const { return pageSize_; }
  void SetPageSize(float pageSize);
  bool Horizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  const std::string& GuiLayoutKnobName() const { return guiLayoutKnobName_; }
  void SetGuiLayoutKnobName(const std::string& name);
  TGLGuiComponent* KnobComponent() const { return knobSkin_; }
  // The knob's skin areas of the last draw.
  const TGUISkinAreas& KnobAreas() const { return knobAreas_; }
  bool Dragging() const { return dragging_; }

  // Control pixel (x for a horizontal bar, y for a vertical one) of a position, and back, along
  // the Center area.
  float PositionToPixel(float pos) const;
  float PixelToPosition(float pixel) const;
  void StepDown() { SetPos(pos_ - step_); }
  void StepUp() { SetPos(pos_ + step_); }
  void PageDown() { SetPos(pos_ - pageSize_); }
  void PageUp() { SetPos(pos_ + pageSize_); }

  // A left press steps at the ends, pages beside the knob and starts a drag on it.
  void FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) override;
  void FireMouseUp(TShiftState shift, TGLMouseButton button, int x, int y) override;
  void FireMouseMove(TShiftState shift, int x, int y) override;
  // While dragging, the left release and every move come here whatever the pointer's place.
  bool RouteMouseUp(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y) override;
  bool RouteMouseMove(TObject* sender, TShiftState shift, int x, int y) override;
  void SignalChange(TObject* sender) override;
  void Notification(TComponent* component, TOperation operation) override;

  TNotifyEvent OnChange;

protected:
  void InternalRender(TRenderContextInfo& rci) override;
  void ResolveSkins() override;

private:
  friend class TGLStringGrid;
  // The grid this bar scrolls, told of every change of the bar; the grid asks for the free
  // notification, which goes both ways.
  void SetWatcher(TGLBaseComponent* watcher) { watcher_ = watcher; }
  // Max as given, without clamping or notification (the grid's row count).
  void StoreMax(float max) { max_ = max; }
  float LastPos() const { return max_ - pageSize_ + 1; }
  // The position under the pointer along the bar's direction.
  float PointerPosition(int x, int y) const;
  void EndDrag();

  float min_ = 1, max_ = 10, step_ = 1, pos_ = 1, pageSize_ = 3;
  bool horizontal_ = false;
  std::string guiLayoutKnobName_;
  TGLGuiComponent* knobSkin_ = nullptr;
  TGUISkinAreas knobAreas_{};
  bool dragging_ = false;
  float dragOffset_ = 0;
  TGLBaseComponent* watcher_ = nullptr;
};

}  // namespace kv
