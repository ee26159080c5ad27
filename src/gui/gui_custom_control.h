// A control that shows a bitmap the application draws (in OnRender, at every draw): the bitmap is
// copied into a power-of-two picture that becomes Material's texture, and drawn over the skin's
// Center area, or the whole control without skin.
#pragma once
#include <functional>
#include <memory>

#include "core/image/graphics.h"
#include "core/material/material.h"
#include "gui/gui_control.h"

namespace kv {

class TGLCustomControl;
using TGLCustomRenderEvent = std::function<void(TGLCustomControl* sender, TBitmap* bitmap)>;

class TGLCustomControl : public TGLFocusControl {
  KV_CLASS(TGLCustomControl)
public:
  explicit TGLCustomControl(TComponent* owner = nullptr);
  ~TGLCustomControl() override;

  // The picture the application draws; it is marked changed when replaced or resized, and after
  // every OnRender (drawing through ScanLine tells nobody). MarkBitmapChanged covers pixels
  // written elsewhere.
  TBitmap* Bitmap() const { return bitmap_.get(); }
  void SetBitmap(const TBitmap& bitmap);
  void MarkBitmapChanged() { bitmapChanged_ = true; }
  bool BitmapChanged() const { return bitmapChanged_; }
  // Carries the bitmap's texture.
  TGLMaterial* Material() const { return material_.get(); }
  void SetMaterial(const TGLMaterial* material);
  // Drawn centred on its position instead of hanging from it.
  bool Centered() const { return centered_; }
  void SetCentered(bool centered) { centered_ = centered; }
  // How many draws a changed bitmap may wait before its texture is refreshed.
  int MaxInvalidRenderCount() const { return maxInvalidRenderCount_; }
  void SetMaxInvalidRenderCount(int count) { maxInvalidRenderCount_ = count; }
  // The part of the texture the bitmap takes.
  float U() const { return u_; }
  float V() const { return v_; }
  void FreeDisplayList() override;

  TGLCustomRenderEvent OnRender;

protected:
  void InternalRender(TRenderContextInfo& rci) override;

private:
  // Counts the waiting draw, or copies the bitmap into the power-of-two picture and the texture.
  void RefreshTexture();
  // Draws the skin and returns the picture's rectangle in control pixels.
  TGUISkinArea PlacePicture();

  std::unique_ptr<TBitmap> bitmap_;
  std::unique_ptr<TGLMaterial> material_;
  std::unique_ptr<TBitmap> copy_;
  bool bitmapChanged_ = false, centered_ = false;
  int maxInvalidRenderCount_ = 0, invalidRenderCount_ = 0;
  float u_ = 1, v_ = 1;
};

}  // namespace kv
