// The application object over FLTK's event loop.
#include "platform/application.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "platform/dialogs.h"
#include "platform/x11_display.h"

namespace kv {

const std::string& TApplication::Title() const { return ApplicationTitle(); }

void TApplication::SetTitle(const std::string& title) { SetApplicationTitle(title); }

void TApplication::ProcessMessages() {
  if (X11Display()) Fl::check();
}

void TApplication::HandleMessage() {
  if (X11Display()) Fl::wait(0.1);
}

void TApplication::Terminate() {
  terminated_ = true;
  // Fl::run returns once no window is shown.
  while (Fl_Window* w = Fl::first_window()) w->hide();
}

TApplication& ApplicationInstance() {
  static TApplication application;
  return application;
}

}  // namespace kv
