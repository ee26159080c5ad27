// The main window: components, the fixed scene tree and the window's own handlers.
#include "game/main_form.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>

#include <cstdio>

#include "core/image/platform_helpers.h"
#include "core/view/keyboard.h"
#include "game/cursor_file.h"
#include "game/data_module.h"
#include "game/debug_form.h"
#include "game/named_parts.h"
#include "game/silent_sound.h"
#include "game/start_faults.h"
#include "game/test_run.h"
#include "platform/content_path.h"
#include "platform/dialogs.h"
#include "platform/sound_output.h"
#include "platform/test_hooks.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"
#include "platform/virtual_keys.h"
#include "platform/x11_display.h"

namespace kv {

KV_REGISTER_CLASS(TMainForm, TComponent)

namespace {
constexpr int kClientWidth = 792, kClientHeight = 568;

// A failure of the game start ends the program: a game that never ticks helps no one.
void InitGameTimeout(void* data) {
  auto* form = static_cast<TMainForm*>(data);
  try {
    form->InitGameTimer();
  } catch (const std::exception& error) {
    ShowException(error);
    form->FailAndClose();
  }
}

// Fires from an event loop: runs still under way then wait in a nested loop (a box, the debug
// window) and are stopped, so that the close is not put off for ever.
void CloseTimeout(void* data) {
  auto* form = static_cast<TMainForm*>(data);
  // A step wait that the close has ended is not waiting: its loop returns to its script, which runs
  // on to its end. Fired inside that loop, before it saw the debug window go, this waits once more.
  const TFormDebug* debugger = form->Session().Scripts().Debugger;
  if (debugger && debugger->WaitDepth() > 0 && !debugger->Visible()) return Fl::add_timeout(0.01, &CloseTimeout, data);
  form->Session().Scripts().StopRuns();
  form->Close();
}
// The frame-rate text's timer: every second while the window lives.
void TimerFPSTimeout(void* data) {
  static_cast<TMainForm*>(data)->TimerFPSTimer();
  Fl::repeat_timeout(1.0, &TimerFPSTimeout, data);
}

// The main window: its wheel and key events go to the form.
class TGameWindow : public Fl_Window {
public:
  TGameWindow(TMainForm& form, int w, int h, const char* title) : Fl_Window(w, h, title), form_(form) {}
  int handle(int event) override { return form_.HandleWindowEvent(event) || Fl_Window::handle(event); }

private:
  TMainForm& form_;
};
}  // namespace

void ShowException(const std::exception& error) {
  std::fprintf(stderr, "%s\n", FaultLine(error).c_str());
  MessageBox(error.what(), ApplicationTitle(), MB_OK | MB_ICONERROR);
}

TMainForm::TMainForm(TComponent* owner, TDataModule1& dataModule, std::string gameFolder, std::string executableName,
                     TWorkingFolder workingFolder)
    : TComponent(owner),
      dataModule_(dataModule),
      session_(dataModule, *this, std::move(gameFolder), std::move(executableName), workingFolder) {
  SetName("MainForm");
  window_ = std::make_unique<TGameWindow>(*this, kClientWidth, kClientHeight, "Game");
  CreateViewComponents();
  window_->end();
  window_->resizable(parts_.GameViewer);
  window_->position((Fl::w() - kClientWidth) / 2, (Fl::h() - kClientHeight) / 2);
  window_->callback([](Fl_Widget*, void* form) {
    // Escape is a game key, not a request to close.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    static_cast<TMainForm*>(form)->Close();
  }, this);
  parts_.GLCadencer1->OnProgress = [this](TObject* sender, double deltaTime, double newTime) {
    GLCadencer1Progress(sender, deltaTime, newTime);
  };
  StartSound();
  ConnectInputHandlers();
  FormCreate();
}

TMainForm::~TMainForm() {
  Fl::remove_timeout(&InitGameTimeout, this);
  Fl::remove_timeout(&CloseTimeout, this);
  Fl::remove_timeout(&TimerFPSTimeout, this);
  // The viewer is both a component and a child widget: it goes with the components, before the
  // window; the view's parts go before the world they show.
  parts_.GLCadencer1->SetEnabled(false);
  DestroyComponents();
  parts_.GameViewer = nullptr;
  parts_.GLFullScreenViewer1 = nullptr;
  parts_.GLUserInterface1 = nullptr;
  parts_.GLSMFMOD1 = nullptr;
  parts_.VideoPanel = nullptr;
  parts_.MediaPlayer1 = nullptr;
  window_.reset();
}

void TMainForm::CreateViewComponents() {
  parts_.GameViewer = new TGLSceneViewer(this, 0, 0, kClientWidth, kClientHeight);  // a child of the window
  parts_.GameViewer->SetName("GameViewer");
  parts_.GameViewer->Buffer().SetBackgroundColor(0x000000);
  parts_.GameViewer->Buffer().SetContextOptions(roDoubleBuffer | roStencilBuffer | roRenderToWindow);
  // Smooth edges where the display offers multisampled configurations; elsewhere the window and its
  // context fall back to plain ones without a word. Software renderers pay for every sample, so
  // automated runs may turn it off.
  if (TestHooks().AntiAliasing) parts_.GameViewer->Buffer().SetAntiAliasing(TGLAntiAliasing::aa4x);
  parts_.GLFullScreenViewer1 = NamedComponent<TGLFullScreenViewer>(this, "GLFullScreenViewer1");
  parts_.GLFullScreenViewer1->SetWidth(800);
  parts_.GLFullScreenViewer1->SetHeight(600);
  parts_.GLFullScreenViewer1->Buffer().SetBackgroundColor(MakeColorFromRGB(98, 131, 206));
  parts_.GLFullScreenViewer1->SetRefreshRate(0);
  parts_.GLUserInterface1 = NamedComponent<TGLUserInterface>(this, "GLUserInterface1");
  parts_.GLUserInterface1->SetGLNavigator(parts_.GLNavigator1);
  parts_.GLUserInterface1->SetMouseSpeed(20);
  parts_.GLUserInterface1->SetInvertMouse(false);
  parts_.GLSMFMOD1 = NamedComponent<TGLSMFMOD>(this, "GLSMFMOD1");
  parts_.GLSMFMOD1->SetCadencer(parts_.GLCadencer1);
  // After the viewer: the panel's X window stacks above the viewer's.
  parts_.VideoPanel = new TPanel(this, 0, 0, 28, 28);
  parts_.VideoPanel->SetName("VideoPanel");
  parts_.MediaPlayer1 = NamedComponent<TMediaPlayer>(this, "MediaPlayer1");
  parts_.MediaPlayer1->SetDisplay(parts_.VideoPanel);
  parts_.GameViewer->SetCamera(parts_.MainCamera);
  parts_.GLFullScreenViewer1->SetCamera(parts_.MainCamera);
}

void TMainForm::StartSound() {
  parts_.GLSMFMOD1->SetListener(parts_.Player);
  // Without a sound device the game plays silently: one line on stderr says why, and the sound
  // emitters, which then find no active sound manager, add none.
  try {
    parts_.GLSMFMOD1->SetActive(true);
  } catch (const Exception& e) {
    const std::string& reason = FSOUND_InitFailure();
    ReportSilentSound(reason.empty() ? e.Message() : reason);
    // Whoever runs the window (the program, a benchmark, a test): its emitters stay silent too.
    ReportSilentSoundOnce();
  }
}

void TMainForm::FormCreate() {
  parts_.MediaPlayer1->SetNotify(true);
  parts_.MediaPlayer1->OnNotify = [this](TMediaPlayer* player) { VideoNotifyHandler(player); };
  videoNotifyCount_ = 0;
  initGameArmed_ = true;
  Fl::add_timeout(0.001, &InitGameTimeout, this);
  Fl::add_timeout(1.0, &TimerFPSTimeout, this);
}

void TMainForm::InitGameTimer() {
  initGameArmed_ = false;
  if (!session_.Start()) return;
  // 23, 25-26
  SleepMilliseconds(TestHooks().StartPauseMilliseconds);
  session_.Play();
  if (testRun_) testRun_->CadencerStarted(*parts_.GLCadencer1);
}

void TMainForm::ApplyProject(TClientDataSet& project) {
  auto flag = [&](const char* column) { return project.FieldByName(column).AsBoolean(); };
  LoadGameCursor();
  if (flag("MouseVisible")) ShowMouseCursor(true);
  if (flag("MouseLock")) parts_.GLUserInterface1->BeginMouseSteering();
  parts_.GLUserInterface1->SetMouseSpeed(float(project.FieldByName("MouseSpeed").AsInteger()));
  const std::string resolution = project.FieldByName("Resolucao").AsString();
  const bool small = resolution == "640x480", large = resolution == "1024x768";
  parts_.GLFullScreenViewer1->SetWidth(small ? 640 : large ? 1024 : 800);
  parts_.GLFullScreenViewer1->SetHeight(small ? 480 : large ? 768 : 600);
  if (flag("FullScreen")) parts_.GLFullScreenViewer1->SetFullScreenActive(true);
}

void TMainForm::LoadGameCursor() {
  const std::optional<std::string> file = session_.Paths().TryResolve("Data\\Cursos.cur");
  if (!file) return;
  try {
    const TCursorImage cursor = LoadCursorFile(*file);
    Fl_RGB_Image image(cursor.Rgba.data(), cursor.Width, cursor.Height, 4);
    parts_.GameViewer->cursor(&image, cursor.HotSpotX, cursor.HotSpotY);
    state_.CustomCursor = true;
  } catch (const Exception& error) {
    // An unreadable cursor file keeps the default cursor.
    std::fprintf(stderr, "%s\n", error.what());
  }
}

void TMainForm::GLCadencer1Progress(TObject*, double deltaTime, double newTime) {
  session_.Tick(deltaTime);
  // F10 is tested after F11: holding both ends the tick windowed.
  if (IsVirtualKeyHeld(VK_F11) && !parts_.GLFullScreenViewer1->Active()) parts_.GLFullScreenViewer1->SetFullScreenActive(true);
  if (IsVirtualKeyHeld(VK_F10) && parts_.GLFullScreenViewer1->Active()) parts_.GLFullScreenViewer1->SetFullScreenActive(false);
  parts_.GLUserInterface1->ApplyMouseSteering();
  parts_.GLUserInterface1->SampleCursor();
  parts_.GameViewer->redraw();
  if (testRun_) testRun_->AfterTick(session_, deltaTime, newTime);
}

void TMainForm::TimerFPSTimer() {
  if (!state_.ShowFPSEnabled) return;
  parts_.FPSText->SetText(Format("%.1f FPS", double(parts_.GameViewer->CurrentFrameRate())));
  parts_.GameViewer->RestartFrameRateCount();
}

void TMainForm::ShowFPS() {
  state_.ShowFPSEnabled = true;
  parts_.FPSText->SetVisible(true);
}

void TMainForm::HideFPS() {
  state_.ShowFPSEnabled = false;
  parts_.FPSText->SetVisible(false);
}

void TMainForm::VideoNotifyHandler(TMediaPlayer* player) {
  if (videoNotifyCount_++ == 1) {
    player->Close();
    videoNotifyCount_ = 0;
    parts_.VideoPanel->SetVisible(false);
  }
  player->SetNotify(true);
}

void TMainForm::Show() { window_->show(); }

void TMainForm::FormClose() { state_.GameClosing = true; }

void TMainForm::Close() {
  if (state_.GameClosing) return;
  // The debug window goes with the game, and a script stopped at a step runs on, so that the
  // close below is not put off for ever.
  if (scripts_.Debugger) scripts_.Debugger->Close();
  // Nothing is freed under a running script: close once it has ended.
  if (scripts_.RunDepth() > 0) {
    // A request that is already pending keeps its time: re-arming it on every call let a script
    // that asks to close every frame (a collision script) put the close off for as long as
    // frames came faster than the delay.
    if (!Fl::has_timeout(&CloseTimeout, this)) Fl::add_timeout(0.01, &CloseTimeout, this);
    return;
  }
  FormClose();
  parts_.GLCadencer1->SetEnabled(false);
  movers_.StopAll();
  Fl::remove_timeout(&InitGameTimeout, this);
  if (parts_.GLFullScreenViewer1->Active()) parts_.GLFullScreenViewer1->SetFullScreenActive(false);
  window_->hide();
}

bool TMainForm::CloseAsked() { return X11CloseRequestPending(*window_); }

void TMainForm::FailAndClose() {
  exit_ = TGameExit::Failed;
  Close();
}

void TMainForm::SetCaption(const std::string& text) { window_->copy_label(Cp1252ToUtf8(text).c_str()); }

}  // namespace kv
