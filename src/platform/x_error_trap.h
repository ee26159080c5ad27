// TXErrorTrap: catches the X errors of the requests made while it lives. Xlib's default handler
// ends the process, and a window of another program that vanishes between two queries is enough
// to raise one.
#pragma once
#include <X11/Xlib.h>

namespace kv {

class TXErrorTrap {
public:
  // Flushes what was sent before, then traps (main thread; traps do not nest across threads).
  explicit TXErrorTrap(Display* display);
  // Puts the previous handler back.
  ~TXErrorTrap();
  TXErrorTrap(const TXErrorTrap&) = delete;
  TXErrorTrap& operator=(const TXErrorTrap&) = delete;

  // Waits for the server's answers; the code of the last X error trapped so far, 0 for none.
  int ErrorCode();

private:
  static int Handler(Display*, XErrorEvent* event);
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
  int saved_ = 0;  // the code an enclosing trap had caught
};

}  // namespace kv
