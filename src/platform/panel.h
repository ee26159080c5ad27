// TPanel: a rectangle of a window that shows one picture, as the window toolkit's panel serves as
// a video surface. It is an X subwindow of its own, so that it shows above the GL viewers that
// share its parent window.
#pragma once
#include <FL/Fl_Window.H>

#include "platform/component.h"
#include "platform/video_file.h"

namespace kv {

class TPanel : public TComponent, public Fl_Window {
  KV_CLASS(TPanel)
public:
  // A hidden w x h panel at (x, y) of its FLTK parent (the current group).
  explicit TPanel(TComponent* owner = nullptr, int x = 0, int y = 0, int w = 28, int h = 28);

  bool Visible() const { return Fl_Window::visible() != 0; }
  void SetVisible(bool visible);
  int Left() const { return x(); }
  int Top() const { return y(); }
  int Width() const { return w(); }
  int Height() const { return h(); }
  void SetLeft(int left) { position(left, y()); }
  void SetTop(int top) { position(x(), top); }
  void SetWidth(int width) { size(width, h()); }
  void SetHeight(int height) { size(w(), height); }

  // Shows `picture` from the panel's top-left corner, the rest black; an empty one blanks it.
  void ShowPicture(TVideoFrame picture);
  const TVideoFrame& Picture() const { return picture_; }
  void draw() override;

private:
  TVideoFrame picture_;
};

}  // namespace kv
