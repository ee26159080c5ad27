// The base of the in-game GUI: scene objects placed in viewport pixels from the top-left corner
// whatever their parent (TGLBaseGuiObject), and skinned components drawn in screen space from a
// GUI layout (TGLBaseComponent), with redraw requests, pending moves and a render hold.
#pragma once
#include <string>

#include "core/scene/base_scene_object.h"
#include "gui/gui_layout.h"

namespace kv {

// A scene object sized and placed in pixels, with a shown state: shown when it and its GUI
// ancestors are visible.
class TGLBaseGuiObject : public TGLBaseSceneObject {
  KV_CLASS(TGLBaseGuiObject)
public:
  explicit TGLBaseGuiObject(TComponent* owner = nullptr);

  float Width() const { return width_; }
  // A different value is stored and signalled (the object as sender).
  void SetWidth(float width);
  float Height() const { return height_; }
  void SetHeight(float height);
  // Position x and y: pixels from the viewport's left and top edges.
  float Left() const { return Position()->X(); }
  void SetLeft(float left);
  float Top() const { return Position()->Y(); }
  void SetTop(float top);

  bool Shown() const { return shown_; }
  // Clears the shown state of the object and of its GUI descendants.
  virtual void HideTree();
  // Sets the shown state of the object and of its GUI descendants, whatever their Visible.
  virtual void ShowTree();
  // Shows the tree when becoming visible under a shown parent, hides it when becoming invisible.
  void SetVisible(bool visible) override;
  // A GUI child is shown or hidden with its new parent.
  void AddChild(TGLBaseSceneObject* child) override;
  void InsertChild(int index, TGLBaseSceneObject* child) override;

protected:
  // True when `object` is shown (a GUI object) or visible (any other scene object).
  static bool ShownOrVisible(const TGLBaseSceneObject* object);

private:
  void ShowOrHideChild(TGLBaseSceneObject* child);
  float width_ = 0, height_ = 0;
  bool shown_ = true;
};

// A GUI object drawn from a skin component of its layout.
class TGLBaseComponent : public TGLBaseGuiObject {
  KV_CLASS(TGLBaseComponent)
public:
  explicit TGLBaseComponent(TComponent* owner = nullptr);
  ~TGLBaseComponent() override;

  TGLGuiLayout* GuiLayout() const { return guiLayout_; }
  // Leaves the old layout, looks the skin component up in the new one and registers with it.
  virtual void SetGuiLayout(TGLGuiLayout* layout);
  const std::string& GuiLayoutName() const { return guiLayoutName_; }
  void SetGuiLayoutName(const std::string& name);
  // The resolved skin component; nullptr without layout, name or match.
  TGLGuiComponent* SkinComponent() const { return skin_; }
  // Degrees counter-clockwise on screen about the top-left corner.
  float Rotation() const { return rotation_; }
  void SetRotation(float degrees);
  float AlphaChannel() const { return alphaChannel_; }
  // Clamped to 0..1.
  void SetAlphaChannel(float alpha);
  bool NoZWrite() const { return noZWrite_; }
  void SetNoZWrite(bool noZWrite);
  bool RedrawAtOnce() const { return redrawAtOnce_; }
  void SetRedrawAtOnce(bool atOnce) { redrawAtOnce_ = atOnce; }
  bool DoChangesOnProgress() const { return doChangesOnProgress_; }
  // A component that applies its changes on progress steps every frame; others never step.
  void SetDoChangesOnProgress(bool onProgress) {
    doChangesOnProgress_ = onProgress;
    SetPerFrameSource(pfClass, onProgress);
  }

  // From the layout: look the skin up again (after the render in progress, if any) and redraw.
  // From the component itself: recompute the areas and redraw. Then the scene is told.
  void SignalChange(TObject* sender) override;
  // Sets the redraw request; with RedrawAtOnce it is served at once (the geometry invalidated).
  void RequestRedraw(bool on);
  bool RedrawRequested() const { return redrawRequested_; }
  // Adds to the pending offsets of this component and of its component children; with
  // RedrawAtOnce they are applied at once.
  void MoveBy(float dx, float dy);
  // Applies a requested redraw: pending offsets go into Position, here and in the children.
  virtual void ApplyPendingChanges();
  void AdvanceTime(double deltaTime, double newTime) override;
  // Depth first from here: releases the pressed button or unchecks the checked check box of
  // `group`; true when one was found.
  bool UncheckGroup(int group);
  // Hold and release this component's rendering while its skin binding changes. A render that
  // meets a hold skips the component's own drawing; nothing waits.
  void BlockRendering() { ++holds_; }
  void UnblockRendering() { --holds_; }
  bool RenderingHeld() const { return holds_ > 0; }

  // Computes the skin areas now when they are due (drawing does it too, with the tile counts), so
  // that hit tests that read them work before the first frame.
  void UpdateSkinAreas();
  // The skin areas of the last draw.
  const TGUISkinAreas& SkinAreas() const { return areas_; }
  bool NeedsRebuild() const { return rebuild_; }

  // Draws itself in screen space (every pass, picking included), then its children.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  // Draws the skin component into (0, 0)-(Width, Height); errors are logged and reported once,
  // after the frame.
  virtual void InternalRender(TRenderContextInfo& rci);
  // Releases the member of `group` this component is (button pressed, check box checked).
  virtual bool UncheckIfInGroup(int group) {
    (void)group;
    return false;
  }
  // Looks the skin components up again (subclasses add their second skin).
  virtual void ResolveSkins();
  // The component of that name in the layout; nullptr without layout or name.
  TGLGuiComponent* FindSkin(const std::string& name) const;
  // Draws `skin` into the control rectangle with the shared areas.
  void RenderSkin(TGLGuiComponent* skin);
  void SetRebuild() { rebuild_ = true; }
  bool Destroying() const { return destroying_; }
  TGUISkinAreas& Areas() { return areas_; }

private:
  void BeginScreenSpaceDraw(TRenderContextInfo& rci);
  void EndScreenSpaceDraw(TRenderContextInfo& rci);

  TGLGuiLayout* guiLayout_ = nullptr;
  std::string guiLayoutName_;
  TGLGuiComponent* skin_ = nullptr;
  float rotation_ = 0, alphaChannel_ = 1;
  bool noZWrite_ = false, redrawAtOnce_ = false, doChangesOnProgress_ = false;
  bool rebuild_ = true, redrawRequested_ = false, destroying_ = false;
  bool rebindAfterRender_ = false;
  bool invalidating_ = false;
  float pendingX_ = 0, pendingY_ = 0;
  TGUISkinAreas areas_{};
  int holds_ = 0, rendersInProgress_ = 0;
};

inline constexpr const char* kGuiRenderErrorCaption = "Exception in GuiComponents InternalRender function";

// Logs a GUI render error at once and shows it in a message box of that caption after the frame,
// once per distinct caption and message.
void ReportGuiRenderError(const std::string& message, const std::string& caption = kGuiRenderErrorCaption);

}  // namespace kv
