// GUI objects and skinned components: shown state, skin binding, redraws, pending moves, drawing.
#include "gui/gui_component.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/image/platform_helpers.h"
#include "gui/screen_space.h"

namespace kv {

// Keeps the shown state and size of GUI objects and turns property changes into redraw requests.
// Size and skin setters signal the object itself; SignalChange then marks the skin areas as due
// and requests a redraw, and a signal from the layout also looks the skin up again. MoveBy gathers
// offsets that ApplyPendingChanges later writes into Position. DrawContent brackets the skin
// drawing with material and screen-space setup and puts off a skin change that arrives meanwhile.
// Render errors are queued and shown from an FLTK timeout, so that no message box opens in the
// middle of a frame.
KV_CLASS_IMPL(TGLBaseGuiObject, TGLBaseSceneObject)
KV_CLASS_IMPL(TGLBaseComponent, TGLBaseGuiObject)

// ---- Render errors ----

namespace {

// Caption and message of each error waiting to be shown.
using TRenderError = std::pair<std::string, std::string>;

std::vector<TRenderError>& PendingRenderErrors() {
  static std::vector<TRenderError> pending;
  return pending;
}

void ShowPendingRenderErrors(void*) {
  std::vector<TRenderError> pending;
  // The swap empties the shared queue before a box opens. An error reported while a box is up then
  // schedules its own timeout and cannot disturb the list being walked.
  pending.swap(PendingRenderErrors());
  for (const auto& [caption, message] : pending) ShowMessageBox(message, caption);
}

}  // namespace

void ReportGuiRenderError(const std::string& message, const std::string& caption) {
  static std::set<TRenderError> reported;
  // The set keeps its pairs for the life of the program, so a component that fails in every frame
  // is logged and shown a single time.
  if (!reported.insert({caption, message}).second) return;
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  // Three errors queued in one frame share one timeout. The test has to come before the push, or
  // the queue would never look empty and nothing would be scheduled.
  if (PendingRenderErrors().empty()) Fl::add_timeout(0, ShowPendingRenderErrors);
  PendingRenderErrors().push_back({caption, message});
}

// ---- GUI objects ----

TGLBaseGuiObject::TGLBaseGuiObject(TComponent* owner) : TGLBaseSceneObject(owner) { shown_ = Visible(); }

void TGLBaseGuiObject::SetWidth(float width) {
  if (width == width_) return;
  width_ = width;
  SignalChange(this);
}

void TGLBaseGuiObject::SetHeight(float height) {
  if (height == height_) return;
  height_ = height;
  SignalChange(this);
}

void TGLBaseGuiObject::SetLeft(float left) {
  if (left != Position()->X()) Position()->SetX(left);
}

void TGLBaseGuiObject::SetTop(float top) {
  if (top != Position()->Y()) Position()->SetY(top);
}

void TGLBaseGuiObject::HideTree() {
  // An object that is already hidden ends the walk, which relies on its GUI children being hidden
  // too. Children of other classes are passed over with all that is below them.
  if (!shown_) return;
  shown_ = false;
  for (int i = 0; i < ChildCount(); ++i) {
    if (auto* child = dynamic_cast<TGLBaseGuiObject*>(ChildAt(i))) child->HideTree();
  }
}

void TGLBaseGuiObject::ShowTree() {
  if (shown_) return;
  shown_ = true;
  for (int i = 0; i < ChildCount(); ++i) {
    if (auto* child = dynamic_cast<TGLBaseGuiObject*>(ChildAt(i))) child->ShowTree();
  }
}

bool TGLBaseGuiObject::ShownOrVisible(const TGLBaseSceneObject* object) {
  if (auto* gui = dynamic_cast<const TGLBaseGuiObject*>(object)) return gui->Shown();
  return object->Visible();
}

void TGLBaseGuiObject::SetVisible(bool visible) {
  if (visible == Visible()) return;
  TGLBaseSceneObject::SetVisible(visible);
  // Under a hidden parent only Visible changes; the shown state follows when ShowTree on an
  // ancestor gets here.
  if (visible && Parent() && ShownOrVisible(Parent())) {
    ShowTree();
  } else if (!visible && shown_) {
    HideTree();
  }
}

void TGLBaseGuiObject::ShowOrHideChild(TGLBaseSceneObject* child) {
  auto* gui = dynamic_cast<TGLBaseGuiObject*>(child);
  if (!gui) return;
  if (shown_) {
    gui->ShowTree();
  } else {
    gui->HideTree();
  }
}

void TGLBaseGuiObject::AddChild(TGLBaseSceneObject* child) {
  TGLBaseSceneObject::AddChild(child);
  ShowOrHideChild(child);
}

void TGLBaseGuiObject::InsertChild(int index, TGLBaseSceneObject* child) {
  TGLBaseSceneObject::InsertChild(index, child);
  ShowOrHideChild(child);
}

// ---- Components ----

TGLBaseComponent::TGLBaseComponent(TComponent* owner) : TGLBaseGuiObject(owner) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
  BeginUpdate();
  SetWidth(50);
  SetHeight(50);
  EndUpdate();
}

TGLBaseComponent::~TGLBaseComponent() {
  // Set before the layout is left, so that SetGuiLayout sends no signal and RequestRedraw does not
  // invalidate an object that is half gone.
  destroying_ = true;
  SetGuiLayout(nullptr);
}

TGLGuiComponent* TGLBaseComponent::FindSkin(const std::string& name) const {
  return guiLayout_ && !name.empty() ? guiLayout_->GuiComponents().FindItem(name) : nullptr;
}

void TGLBaseComponent::ResolveSkins() { skin_ = FindSkin(guiLayoutName_); }

void TGLBaseComponent::SetGuiLayout(TGLGuiLayout* layout) {
  if (layout == guiLayout_) return;
  // The old layout is left while guiLayout_ still points to it, and the skin found in it is
  // dropped before the new lookup. The skin name is kept, so the next layout is searched for the
  // same name.
  if (guiLayout_) guiLayout_->RemoveGuiComponent(this);
  skin_ = nullptr;
  guiLayout_ = layout;
  ResolveSkins();
  if (guiLayout_) guiLayout_->AddGuiComponent(this);
  if (!destroying_) SignalChange(this);
}

void TGLBaseComponent::SetGuiLayoutName(const std::string& name) {
  if (name == guiLayoutName_) return;
  guiLayoutName_ = name;
  ResolveSkins();
  SignalChange(this);
}

void TGLBaseComponent::SetRotation(float degrees) {
  if (degrees == rotation_) return;
  rotation_ = degrees;
  SignalChange(this);
}

void TGLBaseComponent::SetAlphaChannel(float alpha) {
  if (alpha == alphaChannel_) return;
  alphaChannel_ = std::clamp(alpha, 0.0f, 1.0f);
  SignalChange(this);
}

void TGLBaseComponent::SetNoZWrite(bool noZWrite) {
  noZWrite_ = noZWrite;
  SignalChange(this);
}

void TGLBaseComponent::SignalChange(TObject* sender) {
  // Without the null test, a signal with no sender would match a component that has no layout.
  if (sender != nullptr && sender == guiLayout_) {
    // A skin change inside this component's own drawing waits until that drawing is done.
    if (rendersInProgress_ > 0) {
      rebindAfterRender_ = true;
    } else {
      BlockRendering();
      ResolveSkins();
      rebuild_ = true;
      RequestRedraw(true);
      UnblockRendering();
    }
  } else if (sender == this) {
    // The setters have already resolved the skin where that was needed, so only the areas are
    // marked as due.
    rebuild_ = true;
    RequestRedraw(true);
  }
  TGLBaseGuiObject::SignalChange(sender);
}

void TGLBaseComponent::RequestRedraw(bool on) {
  // A request that is not served below stays set until ApplyPendingChanges takes it; without one,
  // that method leaves this component's offsets pending.
  redrawRequested_ = on;
  // Invalidating the geometry signals this component again, which would request again: served once.
  if (on && !destroying_ && !invalidating_ && (redrawAtOnce_ || InState(csDesigning))) {
    redrawRequested_ = false;
    invalidating_ = true;
    InvalidateGeometry();
    invalidating_ = false;
  }
}

// Positions count from the viewport and do not follow the parent, so each component child gets the
// offset as well. Deferred calls add up: MoveBy(3, 0) and MoveBy(2, 1) leave 5 and 1 pending.
void TGLBaseComponent::MoveBy(float dx, float dy) {
  auto accumulate = [&] {
    pendingX_ += dx;
    pendingY_ += dy;
    for (int i = 0; i < ChildCount(); ++i) {
      if (auto* child = dynamic_cast<TGLBaseComponent*>(ChildAt(i))) child->MoveBy(dx, dy);
    }
  };
  if (!redrawAtOnce_) {
    accumulate();
    RequestRedraw(true);
    return;
  }
  BeginUpdate();
  accumulate();
  // Set directly, because RequestRedraw would serve the request on the spot and
  // ApplyPendingChanges could then skip the offsets.
  redrawRequested_ = true;
  ApplyPendingChanges();
  EndUpdate();
}

void TGLBaseComponent::ApplyPendingChanges() {
  auto applyChildren = [this] {
    for (int i = 0; i < ChildCount(); ++i) {
      if (auto* child = dynamic_cast<TGLBaseComponent*>(ChildAt(i))) child->ApplyPendingChanges();
    }
  };
  // The children are visited even without a request here, since each holds a request and offsets
  // of its own.
  if (!redrawRequested_) {
    applyChildren();
    return;
  }
  // Cleared before Position changes, so that a request raised by those changes is kept for the
  // next call.
  redrawRequested_ = false;
  BeginUpdate();
  if (pendingX_ != 0) Position()->SetX(Position()->X() + pendingX_);
  if (pendingY_ != 0) Position()->SetY(Position()->Y() + pendingY_);
  // Zeroed so that the offsets count once: Left 10 with 5 pending becomes 15 and stays there on
  // the next call.
  pendingX_ = pendingY_ = 0;
  applyChildren();
  EndUpdate();
}

void TGLBaseComponent::AdvanceTime(double deltaTime, double newTime) {
  TGLBaseGuiObject::AdvanceTime(deltaTime, newTime);
  if (doChangesOnProgress_) ApplyPendingChanges();
}

// The search ends at the first match, so a second checked member of the same group would stay
// checked.
bool TGLBaseComponent::UncheckGroup(int group) {
  if (UncheckIfInGroup(group)) return true;
  for (int i = 0; i < ChildCount(); ++i) {
    if (auto* child = dynamic_cast<TGLBaseComponent*>(ChildAt(i)); child && child->UncheckGroup(group)) return true;
  }
  return false;
}

void TGLBaseComponent::Notification(TComponent* component, TOperation operation) {
  // The layout is on its way out, so the pointers are just dropped; SetGuiLayout(nullptr) would
  // call back into it.
  if (operation == opRemove && component != nullptr && component == guiLayout_) {
    BlockRendering();
    guiLayout_ = nullptr;
    skin_ = nullptr;
    UnblockRendering();
  }
  TGLBaseGuiObject::Notification(component, operation);
}

// ---- Drawing ----

void TGLBaseComponent::UpdateSkinAreas() {
  // The rebuild flag stays set, so the next draw still computes the areas itself.
  if (skin_ && rebuild_) skin_->ComputeAreas(0, 0, Width(), Height(), areas_, 1);
}

void TGLBaseComponent::RenderSkin(TGLGuiComponent* skin) {
  if (skin) skin->RenderToArea(0, 0, Width(), Height(), areas_, rebuild_, 1);
}

void TGLBaseComponent::InternalRender(TRenderContextInfo& rci) {
  (void)rci;
  // An error derived from std::exception ends here and the children are still drawn. Anything else
  // passes to DrawContent, which closes the screen space and throws it on.
  try {
    RenderSkin(skin_);
  } catch (const std::exception& e) {
    ReportGuiRenderError(e.what());
  }
}

void TGLBaseComponent::BeginScreenSpaceDraw(TRenderContextInfo& rci) {
  guiLayout_->Material()->PrepareRender(rci);
  if (alphaChannel_ != 1 && rci.glStates) rci.glStates->ApplyMaterialAlpha(GL_FRONT, alphaChannel_);
  const float d = ScreenScale(rci);
  BeginScreenSpace(rci, Left(), Top(), 0, rotation_, d, d);
  // GL_ENABLE_BIT saves the depth test switch but not the depth mask, which is why
  // EndScreenSpaceDraw sets the mask itself.
  GL->glPushAttrib(GL_ENABLE_BIT);
  GL->glDisable(GL_DEPTH_TEST);
  GL->glDepthMask(GL_FALSE);
}

void TGLBaseComponent::EndScreenSpaceDraw(TRenderContextInfo& rci) {
  GL->glDepthMask(GL_TRUE);
  GL->glPopAttrib();
  EndScreenSpace();
  // Tested again because Notification can clear the layout while the component is drawing.
  if (guiLayout_) guiLayout_->Material()->FinishRender(rci);
}

void TGLBaseComponent::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  ++rendersInProgress_;
  // The destructor runs on a normal return and on an exception, so the count stays balanced. Only
  // the outermost draw does the postponed rebind: leaving a nested one brings the count from 2 to
  // 1 and the rebind waits.
  struct TLeave {
    TGLBaseComponent& self;
    ~TLeave() {
      if (--self.rendersInProgress_ == 0 && self.rebindAfterRender_ && !self.destroying_) {
        self.rebindAfterRender_ = false;
        self.ResolveSkins();
        self.rebuild_ = true;
        self.RequestRedraw(true);
      }
    }
  } leave{*this};
  if (!destroying_ && drawSelf && guiLayout_ && holds_ == 0) {
    BeginScreenSpaceDraw(rci);
    try {
      InternalRender(rci);
    } catch (...) {
      EndScreenSpaceDraw(rci);
      throw;
    }
    EndScreenSpaceDraw(rci);
    // An exception that leaves InternalRender skips this line, so the areas stay due for the next
    // draw.
    rebuild_ = false;
  }
  if (drawChildren && ChildCount() > 0) DrawChildren(0, ChildCount() - 1, rci);
}

}  // namespace kv
