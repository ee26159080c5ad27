// The custom control: the application's bitmap, copied into a texture and drawn over its skin.
#include "gui/gui_custom_control.h"

#include <algorithm>
#include <cstring>

#include "core/gl/gl_binding.h"
#include "core/material/texture.h"

namespace kv {

namespace {

// Draws an application-filled bitmap as one textured rectangle. Each draw lets OnRender paint,
// refreshes the texture if the bitmap is marked changed, draws the skin to find the rectangle,
// then draws the picture there. bitmapChanged_ links these steps: it stays set until
// RefreshTexture has really copied the pixels, which also sets the u_ and v_ used for drawing.
constexpr const char* kCustomRenderErrorCaption = "Exception in TGLCustomControl InternalRender function";

// 100 gives 128, 64 stays 64, and 0 gives 1.
int PowerOfTwoAtLeast(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

}  // namespace

TGLCustomControl::TGLCustomControl(TComponent* owner)
    : TGLFocusControl(owner), bitmap_(std::make_unique<TBitmap>()), material_(std::make_unique<TGLMaterial>(this)) {
  bitmap_->OnChange = [this] { bitmapChanged_ = true; };
}

TGLCustomControl::~TGLCustomControl() = default;

void TGLCustomControl::SetBitmap(const TBitmap& bitmap) {
  bitmap_->Assign(bitmap);
  bitmapChanged_ = true;
}

void TGLCustomControl::SetMaterial(const TGLMaterial* material) { material_->Assign(material); }

void TGLCustomControl::FreeDisplayList() {
  TGLFocusControl::FreeDisplayList();
  material_->FreeTextureHandle();
}

// The copy is made once and kept; a bitmap grown past it, or of another pixel format, gets a new
// one, since copying it into the old one would write past its rows.
void TGLCustomControl::RefreshTexture() {
  // With a maximum of 2, two draws wait and the third copies; with 0 each changed draw copies. The
  // changed mark stays set while waiting, which brings the next draw back here.
  if (invalidRenderCount_ < maxInvalidRenderCount_) {
    ++invalidRenderCount_;
    return;
  }
  invalidRenderCount_ = 0;
  const int width = bitmap_->Width(), height = bitmap_->Height();
  if (!copy_ || copy_->Width() < width || copy_->Height() < height || copy_->PixelFormat() != bitmap_->PixelFormat())
    copy_ = std::make_unique<TBitmap>(PowerOfTwoAtLeast(width), PowerOfTwoAtLeast(height), bitmap_->PixelFormat());
  // Copied row by row because the copy's rows may be longer than the bitmap's.
  for (int y = 0; y < height; ++y) std::memcpy(copy_->ScanLine(y), bitmap_->ScanLine(y), bitmap_->RowSize());
  bitmapChanged_ = false;
  TGLTexture* texture = material_->Texture();
  texture->SetDisabled(false);
  texture->AssignObject(copy_.get());
  // A 100-pixel width in a 128-pixel copy gives 0.78125, so the unused rest is not shown.
  u_ = float(width) / float(copy_->Width());
  v_ = float(height) / float(copy_->Height());
}

TGUISkinArea TGLCustomControl::PlacePicture() {
  const float x1 = centered_ ? -Width() / 2 : 0, y1 = centered_ ? -Height() / 2 : 0;
  const float x2 = centered_ ? Width() / 2 : Width(), y2 = centered_ ? Height() / 2 : Height();
  TGLGuiComponent* skin = SkinComponent();
  if (!skin) return {x1, y1, x2, y2};
  try {
    skin->RenderToArea(x1, y1, x2, y2, Areas(), NeedsRebuild(), 1);
  } catch (const std::exception& e) {
    // A failing skin is reported and the picture is still drawn.
    ReportGuiRenderError(e.what(), kCustomRenderErrorCaption);
  }
  return SkinAreas()[GLAlCenter];
}

void TGLCustomControl::InternalRender(TRenderContextInfo& rci) {
  if (OnRender) {
    OnRender(this, bitmap_.get());
    bitmapChanged_ = true;
  }
  // An empty bitmap stays marked, so it is copied once it has a size.
  if (bitmapChanged_ && !bitmap_->Empty()) RefreshTexture();
  const TGUISkinArea r = PlacePicture();
  // The layout's material is closed before the picture's own is applied, and prepared again at the
  // end for whatever is drawn next.
  GuiLayout()->Material()->FinishRender(rci);
  material_->PrepareRender(rci);
  GL->glBegin(GL_QUADS);
  GL->glTexCoord2f(0, 0), GL->glVertex2f(r.X1, -r.Y1);
  GL->glTexCoord2f(0, -v_), GL->glVertex2f(r.X1, -r.Y2);
  GL->glTexCoord2f(u_, -v_), GL->glVertex2f(r.X2, -r.Y2);
  GL->glTexCoord2f(u_, 0), GL->glVertex2f(r.X2, -r.Y1);
  GL->glEnd();
  material_->FinishRender(rci);
  GuiLayout()->Material()->PrepareRender(rci);
}

}  // namespace kv
