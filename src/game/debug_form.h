// TFormDebug: the script debug window ("Korvanta - Debug"). F12 opens it in projects that allow
// debugging; while it is shown, every game script that runs is loaded into its source view and
// stops before each statement, with the statement's line selected, until "Next" is pressed.
// "Run" (or closing the window) lets the scripts run freely again.
#pragma once
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <memory>

#include "platform/component.h"
#include "platform/source_view.h"

namespace kv {

struct TGameState;
struct TScriptPos;
class TProgram;
class TExpr;

class TFormDebug : public TComponent {
  KV_CLASS(TFormDebug)
public:
  // Hidden until shown; reads and sets the debug flags of `state` (DebugMode, DebugStepRequested).
  TFormDebug(TComponent* owner, TGameState& state);
  ~TFormDebug() override;

  // Shows the window (not modal), centred on the desktop, and turns debug mode on.
  void Show();
  // Hides the window: debug mode off, and every waiting step released.
  void Close();
  bool Visible() const;

  // The source view shows the text of the file the program's main code lies in (empty for a
  // program without code).
  void LoadSource(const TProgram& program);
  // The step hook, before each statement of a program the debugger is attached to: while the
  // window is shown, selects the statement's line and handles messages (buttons, timers, frames,
  // other scripts that step in turn) until "Next" or the window closes.
  void StepHook(TProgram& program, const TExpr& statement);
  // Step hooks waiting for "Next" now (nested ones count each).
  int WaitDepth() const { return waitDepth_; }

  // "Next": the waiting step (the innermost) goes on.
  void Button1Click();
  // "Run": closes the window.
  void Button2Click();

  // ---- Components ----
  TSourceView* CodeEdit = nullptr;
  Fl_Group* Panel1 = nullptr;
  // The form's Button1 and Button2: X11 takes those names for mouse-button macros.
  Fl_Button* NextButton = nullptr;  // "Next"
  Fl_Button* RunButton = nullptr;   // "Run"
  Fl_Window& Window();

private:
  class TWindow;
  void FormClose();
  void ShowStatement(const TScriptPos& pos);

  TGameState& state_;
  std::unique_ptr<TWindow> window_;
  int waitDepth_ = 0;
};

}  // namespace kv
