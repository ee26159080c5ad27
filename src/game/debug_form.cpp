// The debug window and its step hook.
#include "game/debug_form.h"

#include <FL/Fl.H>

#include "game/game_state.h"
#include "platform/application.h"
#include "platform/scope_exit.h"
#include "script/expr.h"
#include "script/program.h"

namespace kv {

KV_REGISTER_CLASS(TFormDebug, TComponent)

namespace {
constexpr int kClientWidth = 469, kClientHeight = 310;
constexpr int kPanelHeight = 41;
constexpr int kButtonWidth = 75, kButtonHeight = 25, kButtonGap = 8;
}  // namespace

// The window: every way it is hidden (its close box, Escape, "Run", the application ending) is
// the form's closing.
class TFormDebug::TWindow : public Fl_Window {
public:
  TWindow(TFormDebug& form) : Fl_Window(kClientWidth, kClientHeight, "Korvanta - Debug"), form_(form) {}
  void hide() override {
    const bool wasShown = shown();
    Fl_Window::hide();
    if (wasShown) form_.FormClose();
  }

private:
  TFormDebug& form_;
};

TFormDebug::TFormDebug(TComponent* owner, TGameState& state)
    : TComponent(owner), state_(state), window_(std::make_unique<TWindow>(*this)) {
  SetName("FormDebug");
  const int panelTop = kClientHeight - kPanelHeight;
  CodeEdit = new TSourceView(0, 0, kClientWidth, panelTop);
  Panel1 = new Fl_Group(0, panelTop, kClientWidth, kPanelHeight);
  Panel1->box(FL_UP_BOX);
  const int buttonTop = panelTop + (kPanelHeight - kButtonHeight) / 2;
  const int runLeft = kClientWidth - kButtonGap - kButtonWidth;
  NextButton = new Fl_Button(runLeft - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight, "Next");
  RunButton = new Fl_Button(runLeft, buttonTop, kButtonWidth, kButtonHeight, "Run");
  NextButton->callback([](Fl_Widget*, void* form) { static_cast<TFormDebug*>(form)->Button1Click(); }, this);
  RunButton->callback([](Fl_Widget*, void* form) { static_cast<TFormDebug*>(form)->Button2Click(); }, this);
  Panel1->end();
  window_->end();
}

TFormDebug::~TFormDebug() = default;

void TFormDebug::Show() {
  if (!Visible()) {
    window_->position((Fl::w() - kClientWidth) / 2, (Fl::h() - kClientHeight) / 2);
    // A "Next" pressed while nothing waited must not skip the first statement shown.
    state_.DebugStepRequested = false;
  }
  window_->show();
  state_.DebugMode = true;
}

void TFormDebug::Close() { window_->hide(); }

Fl_Window& TFormDebug::Window() { return *window_; }

bool TFormDebug::Visible() const { return window_->shown(); }

void TFormDebug::FormClose() {
  state_.DebugMode = false;
  state_.DebugStepRequested = true;
}

void TFormDebug::Button1Click() { state_.DebugStepRequested = true; }

void TFormDebug::Button2Click() { Close(); }

void TFormDebug::LoadSource(const TProgram& program) {
  const TSourceFile* file = program.Expr ? program.Expr->Pos.SourceFile : nullptr;
  CodeEdit->SetText(file ? file->SourceCode : std::string());
}

void TFormDebug::ShowStatement(const TScriptPos& pos) {
  // A statement of an included file, or of a script that ran in between, is shown in its own text.
  if (pos.SourceFile && pos.SourceFile->SourceCode != CodeEdit->Text()) CodeEdit->SetText(pos.SourceFile->SourceCode);
  // The engine counts lines at LF and columns after it, so CR LF and LF texts alike land on the
  // statement's own line.
  CodeEdit->SetSelStart(CodeEdit->CharIndex(pos.Line, pos.Col));
  CodeEdit->SetSelLength(2);
}

void TFormDebug::StepHook(TProgram&, const TExpr& statement) {
  if (!Visible()) return;
  ShowStatement(statement.Pos);
  ++waitDepth_;
  TScopeExit leave([this] { --waitDepth_; });
  // Closing ends every wait, the outer ones of nested scripts too.
  while (!state_.DebugStepRequested && Visible()) ApplicationInstance().HandleMessage();
  state_.DebugStepRequested = false;
}

}  // namespace kv
