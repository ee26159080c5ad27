// The X error trap.
#include "platform/x_error_trap.h"

namespace kv {

namespace {
int trapped = 0;  // the last error code caught by the innermost trap
}

TXErrorTrap::TXErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);
  saved_ = trapped;
  trapped = 0;
  previous_ = XSetErrorHandler(&Handler);
}

TXErrorTrap::~TXErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
  if (trapped == 0) trapped = saved_;
}

int TXErrorTrap::ErrorCode() {
  XSync(display_, False);
  return trapped;
}

int TXErrorTrap::Handler(Display*, XErrorEvent* event) {
  trapped = event->error_code;
  return 0;
}

}  // namespace kv
