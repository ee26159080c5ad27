// IGameView: what the game asks of the window that shows it (the main window implements it):
// closing, the caption, the frame-rate text, the project's display settings and the loading
// screen.
#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "core/math/vector_types.h"

namespace kv {

class TClientDataSet;
class TComponent;

class IGameView {
public:
  virtual ~IGameView() = default;
  // Closes the window, which ends the program; asked for while a script runs, it happens once
  // the run has ended.
  virtual void Close() = 0;
  // Closes after a failure: the program then ends with status 1.
  virtual void FailAndClose() = 0;
  // True when a close of the window waits in its event queue (looked at while a script holds
  // the event loop).
  virtual bool CloseAsked() { return false; }
  // The window's caption (Windows-1252).
  virtual void SetCaption(const std::string& text) = 0;
  // The script functions ShowFPS and HideFPS.
  virtual void ShowFPS() = 0;
  virtual void HideFPS() = 0;
  // The display settings of the project row the game starts with: cursor, mouse, resolution and
  // full screen.
  virtual void ApplyProject(TClientDataSet& project) = 0;
  // The loading picture with its text; FreeLoadingScreen takes it away.
  virtual void CreateLoadingScreen(const std::string& materialName, const std::string& text,
                                   TAffineVector3f textPosition, uint32_t textColor) = 0;
  virtual void FreeLoadingScreen() = 0;
  // The view's own components (none without a window): a game object may not take their names.
  virtual const TComponent* ViewComponents() const { return nullptr; }
  // A video is about to play: the media player's notifications count from here.
  virtual void RestartVideoNotifyCount() {}
};

// Shows an exception that escaped to the message loop as the application's default box (the
// application title as caption, the error icon, its message) and writes the message to stderr.
void ShowException(const std::exception& error);

}  // namespace kv
