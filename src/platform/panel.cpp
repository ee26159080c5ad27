// The picture panel.
#include "platform/panel.h"

#include <FL/fl_draw.H>

#include <algorithm>

namespace kv {

KV_REGISTER_CLASS(TPanel, TComponent)

TPanel::TPanel(TComponent* owner, int x, int y, int w, int h) : TComponent(owner), Fl_Window(x, y, w, h) {
  end();  // the panel holds no FLTK children
  // FLTK windows start out flagged visible, and showing the parent would bring this one up too;
  // cleared, it stays hidden until SetVisible(true).
  clear_visible();
}

void TPanel::SetVisible(bool visible) {
  if (visible == Visible()) return;
  if (visible) {
    show();
  } else {
    hide();
  }
}

void TPanel::ShowPicture(TVideoFrame picture) {
  picture_ = std::move(picture);
  // A panel not yet shown just keeps the picture; draw() paints it once the window appears.
  if (shown()) redraw();
}

void TPanel::draw() {
  const int width = std::min(picture_.Width, w()), height = std::min(picture_.Height, h());
  if (width > 0 && height > 0) fl_draw_image(picture_.Rgb.data(), 0, 0, width, height, 3, picture_.Width * 3);
  // Two strips cover the rest: a 20x10 picture in a 28x28 panel leaves 8x28 at the right and 20x18
  // below.
  fl_rectf(width, 0, w() - width, h(), FL_BLACK);
  fl_rectf(0, height, width, h() - height, FL_BLACK);
}

}  // namespace kv
