// The application object: the program's title, its message pumping and its end.
#pragma once
#include <string>

namespace kv {

// The one application of the process (see ApplicationInstance).
class TApplication {
public:
  // Caption of plain messages (the dialog service's application title).
  const std::string& Title() const;
  void SetTitle(const std::string& title);
  // Handles the window events and timers that are due, without waiting.
  void ProcessMessages();
  // Waits for the next window event or due timer (a tenth of a second at most) and handles what
  // has come: the body of a loop that waits for the user without spinning.
  void HandleMessage();
  // Asks the message loop to end; Terminated tells whether that was asked.
  void Terminate();
  bool Terminated() const { return terminated_; }

private:
  bool terminated_ = false;
};

// The application object of this process.
TApplication& ApplicationInstance();

}  // namespace kv
