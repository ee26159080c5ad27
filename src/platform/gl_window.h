// A plain FLTK window that OpenGL contexts can render into: it takes an X visual with a double-buffered
// RGBA GLX configuration (depth and stencil buffers, destination alpha), leaves painting to its owner,
// and tells the contexts tracking it before its X window goes away.
#pragma once
#include <FL/Fl_Window.H>

#include <functional>

#include "platform/glx_display.h"

namespace kv {

class TGLWindow : public Fl_Window {
public:
  TGLWindow(int x, int y, int w, int h, const char* label = nullptr);
  TGLWindow(int w, int h, const char* label = nullptr);
  ~TGLWindow() override;

  // Creates the X window with a GL-capable visual (raises EOSError when the display has none).
  void show() override;
  // Tells the tracking contexts, then destroys the X window.
  void hide() override;
  // Calls OnPaint; the window itself draws nothing.
  void draw() override;
  // Paints now when a repaint is pending, as the message loop would next; nothing otherwise.
  void PaintPendingNow();

  // The X window the contexts render to; 0 before show().
  TGLDevice Device() const;
  // Samples per pixel the window's visual should have (0: none); takes effect when the X window is
  // next created. A display without such a visual gives the plain one.
  int SampleCount() const { return sampleCount_; }
  void SetSampleCount(int samples) { sampleCount_ = samples; }
  // Called when FLTK wants the window painted.
  std::function<void()> OnPaint;

private:
  int sampleCount_ = 0;
};

}  // namespace kv
