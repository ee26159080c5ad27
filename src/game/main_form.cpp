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

// A child of `parent` of class T with a name.
template <class T>
T* NamedChild(TGLBaseSceneObject* parent, const char* name) {
  T* child = TGLBaseSceneObject::CreateAsChild<T>(parent);
  child->SetName(name);
  return child;
}

// A component of class T owned by `owner`, with a name.
template <class T>
T* NamedComponent(TComponent* owner, const char* name) {
  T* component = new T(owner);
  component->SetName(name);
  return component;
}
}  // namespace

void ShowException(const std::exception& error) {
  std::fprintf(stderr, "%s\n", FaultLine(error).c_str());
  MessageBox(error.what(), ApplicationTitle(), MB_OK | MB_ICONERROR);
}

TMainForm::TMainForm(TComponent* owner, TDataModule1& dataModule, std::string gameFolder, std::string executableName)
    : TComponent(owner),
      dataModule_(dataModule),
      session_(*this, dataModule, *this, *this, std::move(gameFolder), std::move(executableName)) {
  SetName("MainForm");
  window_ = std::make_unique<TGameWindow>(*this, kClientWidth, kClientHeight, "Game");
  CreateComponents();
  window_->end();
  window_->resizable(GameViewer);
  window_->position((Fl::w() - kClientWidth) / 2, (Fl::h() - kClientHeight) / 2);
  window_->callback([](Fl_Widget*, void* form) {
    // Escape is a game key, not a request to close.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    static_cast<TMainForm*>(form)->Close();
  }, this);
  CreateSceneTree();
  StartSound();
  ConnectInputHandlers();
  ConnectCollisionHandlers();
  FormCreate();
}

TMainForm::~TMainForm() {
  Fl::remove_timeout(&InitGameTimeout, this);
  Fl::remove_timeout(&CloseTimeout, this);
  Fl::remove_timeout(&TimerFPSTimeout, this);
  // The viewer is both a component and a child widget: it goes with the components, before the window.
  GLCadencer1->SetEnabled(false);
  DestroyComponents();
  window_.reset();
}

void TMainForm::CreateComponents() {
  // The fonts come before the scene: the scene's texts use them until the scene goes, and
  // components go last first.
  CreateFonts();
  GLMaterialLibrary1 = NamedComponent<TGLMaterialLibrary>(this, "GLMaterialLibrary1");
  GLMaterialLibrary1->Materials()->NewMaterial()->SetName("LibMaterial");
  TGLLibMaterial* eventMat = GLMaterialLibrary1->Materials()->NewMaterial();
  eventMat->SetName("EventMat");
  TGLMaterial* event = eventMat->Material();
  event->FrontProperties()->Ambient()->SetRGBA(0, 0, 1, 1);
  event->FrontProperties()->Diffuse()->SetRGBA(0.196078f, 0.196078f, 0.8f, 0);
  event->FrontProperties()->Emission()->SetRGBA(0, 0, 0.61f, 1);
  event->FrontProperties()->Specular()->SetRGBA(0, 0, 0.61f, 1);
  event->SetBlendingMode(bmTransparency);
  event->SetMaterialOptions(moNoLighting);
  MaterialLibrary = NamedComponent<TGLMaterialLibrary>(this, "MaterialLibrary");
  MatLib = NamedComponent<TGLMaterialLibrary>(this, "MatLib");

  GameScene = NamedComponent<TGLSceneGraph>(this, "GameScene");
  GameViewer = new TGLSceneViewer(this, 0, 0, kClientWidth, kClientHeight);  // a child of the window
  GameViewer->SetName("GameViewer");
  GameViewer->Buffer().SetBackgroundColor(0x000000);
  GameViewer->Buffer().SetContextOptions(roDoubleBuffer | roStencilBuffer | roRenderToWindow);
  // Smooth edges where the display offers multisampled configurations; elsewhere the window and its
  // context fall back to plain ones without a word. Software renderers pay for every sample, so
  // automated runs may turn it off.
  if (TestHooks().AntiAliasing) GameViewer->Buffer().SetAntiAliasing(TGLAntiAliasing::aa4x);
  GLFullScreenViewer1 = NamedComponent<TGLFullScreenViewer>(this, "GLFullScreenViewer1");
  GLFullScreenViewer1->SetWidth(800);
  GLFullScreenViewer1->SetHeight(600);
  GLFullScreenViewer1->Buffer().SetBackgroundColor(MakeColorFromRGB(98, 131, 206));
  GLFullScreenViewer1->SetRefreshRate(0);

  GLCadencer1 = NamedComponent<TGLCadencer>(this, "GLCadencer1");
  GLCadencer1->SetEnabled(false);
  GLCadencer1->OnProgress = [this](TObject* sender, double deltaTime, double newTime) {
    GLCadencer1Progress(sender, deltaTime, newTime);
  };
  GLCadencer1->SetScene(GameScene);
  CreateMovementComponents();

  GLBitmapHDS1 = NamedComponent<TGLBitmapHDS>(this, "GLBitmapHDS1");
  GLBitmapHDS1->MaxPoolSize = 0;
  SoundLibrary = NamedComponent<TGLSoundLibrary>(this, "SoundLibrary");
  GLSMFMOD1 = NamedComponent<TGLSMFMOD>(this, "GLSMFMOD1");
  GLSMFMOD1->SetCadencer(GLCadencer1);
  GLGuiLayout1 = NamedComponent<TGLGuiLayout>(this, "GLGuiLayout1");
  GLGuiLayout1->SetBitmapFont(GLWindowsBitmapFont1);
  GLGuiLayout1->Material()->Texture()->SetDisabled(false);  // the skin picture draws the GUI
  // After the viewer: the panel's X window stacks above the viewer's.
  VideoPanel = new TPanel(this, 0, 0, 28, 28);
  VideoPanel->SetName("VideoPanel");
  MediaPlayer1 = NamedComponent<TMediaPlayer>(this, "MediaPlayer1");
  MediaPlayer1->SetDisplay(VideoPanel);
}

void TMainForm::StartSound() {
  GLSMFMOD1->SetListener(Player);
  // Without a sound device the game plays silently: one line on stderr says why, and the sound
  // emitters, which then find no active sound manager, add none.
  try {
    GLSMFMOD1->SetActive(true);
  } catch (const Exception& e) {
    const std::string& reason = FSOUND_InitFailure();
    ReportSilentSound(reason.empty() ? e.Message() : reason);
    // Whoever runs the window (the program, a benchmark, a test): its emitters stay silent too.
    ReportSilentSoundOnce();
  }
}

void TMainForm::CreateFonts() {
  TBitmapFontRanges ranges;
  for (auto [start, stop] : {std::pair{32, 126}, {128, 128}, {130, 140}, {142, 142}, {145, 156}, {158, 255}})
    ranges.AddRange(uint8_t(start), uint8_t(stop));
  auto font = [&](const char* name, const char* face, TFontStyles style) {
    auto* bitmapFont = NamedComponent<TGLWindowsBitmapFont>(this, name);
    bitmapFont->Font().SetName(face);
    bitmapFont->Font().SetHeight(-11);
    bitmapFont->Font().SetColor(0xFFFFFF);
    bitmapFont->Font().SetStyle(style);
    bitmapFont->SetRanges(ranges);
    return bitmapFont;
  };
  GLWindowsBitmapFont1 = font("GLWindowsBitmapFont1", "MS Sans Serif", 0);
  GLWindowsBitmapFont2 = font("GLWindowsBitmapFont2", "MS Sans Serif", 0);
  GLWindowsBitmapFont3 = font("GLWindowsBitmapFont3", "Arial", fsBold);
}

void TMainForm::CreateMovementComponents() {
  GLNavigator1 = NamedComponent<TGLNavigator>(this, "GLNavigator1");
  GLNavigator1->SetVirtualUp({0, 2, 0, 0});
  GLNavigator1->SetUseVirtualUp(true);
  GLNavigator1->SetAutoUpdateObject(false);
  GLNavigator1->SetAngleLock(true);
  GLNavigator1->SetMoveUpWhenMovingForward(false);
  GLNavigator1->SetInvertHorizontalSteeringWhenUpsideDown(false);
  GLUserInterface1 = NamedComponent<TGLUserInterface>(this, "GLUserInterface1");
  GLUserInterface1->SetGLNavigator(GLNavigator1);
  GLUserInterface1->SetMouseSpeed(20);
  GLUserInterface1->SetInvertMouse(false);
  auto manager = [&](const char* name, float gravity, TDCECollisionSelection layers) {
    auto* dce = NamedComponent<TGLDCEManager>(this, name);
    dce->SetGravity(gravity);
    dce->SetWorldScale(1);
    dce->SetMovimentScale(1);
    dce->SetStandardiseLayers(layers);
    dce->SetManualStep(false);
    return dce;
  };
  GLDCEManager1 = manager("GLDCEManager1", -30, ccsDCEStandard);
  GLDCEManager2 = manager("GLDCEManager2", 0, ccsDCEStandard);
  GLDCEManager3 = manager("GLDCEManager3", 0, ccsHybrid);
  GLDCEManager3->SetWorldDirection({0, 0, 0, 0});
}

void TMainForm::CreateSceneTree() {
  TGLBaseSceneObject* root = GameScene->Objects();
  ShadowVolume = NamedChild<TGLShadowVolume>(root, "ShadowVolume");
  ShadowVolume->SetMode(svmDarkening);

  Player = NamedChild<TGLDummyCube>(ShadowVolume, "Player");
  Player->SetPositionXYZ(0, 5, 0);
  Legs = NamedChild<TGLActor>(Player, "Legs");
  Legs->SetRollAngle(-90);
  Legs->SetUp({1, 0, 0, 0});
  Torso = NamedChild<TGLActor>(Legs, "Torso");
  Head = NamedChild<TGLActor>(Torso, "Head");
  Weapon = NamedChild<TGLActor>(Torso, "Weapon");
  for (TGLActor* part : {Legs, Torso, Head, Weapon}) part->SetMaterialLibrary(MatLib);
  MainActor = NamedChild<TGLActor>(Player, "MainActor");
  MainActor->SetDirection({0, 0, 1, 0});
  MainActor->SetUp({1, 0, 0, 0});
  PActor = NamedChild<TGLCube>(MainActor, "PActor");
  PActor->SetVisible(false);
  PActor->SetShowAxes(true);
  PActor->Material()->SetMaterialOptions(moIgnoreFog | moNoLighting);
  PActor->Material()->SetFaceCulling(fcCull);
  MainCamera = NamedChild<TGLCamera>(Player, "MainCamera");
  MainCamera->SetDepthOfView(200);
  MainCamera->SetFocalLength(60);
  MainCamera->SetTargetObject(Player);
  MainCamera->SetUp({0, 1, 0, 0});

  Scene = NamedChild<TGLDummyCube>(ShadowVolume, "Scene");
  FPSText = NamedChild<TGLHUDText>(ShadowVolume, "FPSText");
  FPSText->SetPositionXYZ(10, 10, 0);
  FPSText->SetVisible(false);
  FPSText->SetBitmapFont(GLWindowsBitmapFont2);
  GLHUDText1 = NamedChild<TGLHUDText>(ShadowVolume, "GLHUDText1");
  GLHUDText1->SetVisible(false);
  GLHUDText1->SetText("Shaders not supported");
  GLHUDText1->SetBitmapFont(GLWindowsBitmapFont3);
  GLHUDText1->ModulateColor()->SetRGBA(1, 0, 0, 1);

  GLNavigator1->SetMovingObject(Player);
  GameViewer->SetCamera(MainCamera);
  GLFullScreenViewer1->SetCamera(MainCamera);
}

void TMainForm::ConnectCollisionHandlers() {
  auto handler = [this](TObject*, TGLBaseSceneObject* object1, TGLBaseSceneObject* object2, const TDCECollision&) {
    session_.Collision(object1, object2);
  };
  GLDCEManager1->OnCollision = handler;
  GLDCEManager2->OnCollision = handler;
}

void TMainForm::FormCreate() {
  MediaPlayer1->SetNotify(true);
  MediaPlayer1->OnNotify = [this](TMediaPlayer* player) { VideoNotifyHandler(player); };
  state_.VideoNotifyCount = 0;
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
  if (testRun_) testRun_->CadencerStarted(*GLCadencer1);
}

void TMainForm::ApplyProject(TClientDataSet& project) {
  auto flag = [&](const char* column) { return project.FieldByName(column).AsBoolean(); };
  LoadGameCursor();
  if (flag("MouseVisible")) ShowMouseCursor(true);
  if (flag("MouseLock")) GLUserInterface1->BeginMouseSteering();
  GLUserInterface1->SetMouseSpeed(float(project.FieldByName("MouseSpeed").AsInteger()));
  const std::string resolution = project.FieldByName("Resolucao").AsString();
  const bool small = resolution == "640x480", large = resolution == "1024x768";
  GLFullScreenViewer1->SetWidth(small ? 640 : large ? 1024 : 800);
  GLFullScreenViewer1->SetHeight(small ? 480 : large ? 768 : 600);
  if (flag("FullScreen")) GLFullScreenViewer1->SetFullScreenActive(true);
}

void TMainForm::LoadGameCursor() {
  const std::optional<std::string> file = GameContentPaths().TryResolve("Data\\Cursos.cur");
  if (!file) return;
  try {
    const TCursorImage cursor = LoadCursorFile(*file);
    Fl_RGB_Image image(cursor.Rgba.data(), cursor.Width, cursor.Height, 4);
    GameViewer->cursor(&image, cursor.HotSpotX, cursor.HotSpotY);
    state_.CustomCursor = true;
  } catch (const Exception& error) {
    // An unreadable cursor file keeps the default cursor.
    std::fprintf(stderr, "%s\n", error.what());
  }
}

void TMainForm::GLCadencer1Progress(TObject*, double deltaTime, double newTime) {
  session_.Tick(deltaTime);
  // F10 is tested after F11: holding both ends the tick windowed.
  if (IsVirtualKeyHeld(VK_F11) && !GLFullScreenViewer1->Active()) GLFullScreenViewer1->SetFullScreenActive(true);
  if (IsVirtualKeyHeld(VK_F10) && GLFullScreenViewer1->Active()) GLFullScreenViewer1->SetFullScreenActive(false);
  GLUserInterface1->ApplyMouseSteering();
  GLUserInterface1->SampleCursor();
  GameViewer->redraw();
  if (testRun_) testRun_->AfterTick(session_, deltaTime, newTime);
}

void TMainForm::TimerFPSTimer() {
  if (!state_.ShowFPSEnabled) return;
  FPSText->SetText(Format("%.1f FPS", double(GameViewer->CurrentFrameRate())));
  GameViewer->RestartFrameRateCount();
}

void TMainForm::ShowFPS() {
  state_.ShowFPSEnabled = true;
  FPSText->SetVisible(true);
}

void TMainForm::HideFPS() {
  state_.ShowFPSEnabled = false;
  FPSText->SetVisible(false);
}

void TMainForm::VideoNotifyHandler(TMediaPlayer* player) {
  if (state_.VideoNotifyCount++ == 1) {
    player->Close();
    state_.VideoNotifyCount = 0;
    VideoPanel->SetVisible(false);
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
  GLCadencer1->SetEnabled(false);
  movers_.StopAll();
  Fl::remove_timeout(&InitGameTimeout, this);
  if (GLFullScreenViewer1->Active()) GLFullScreenViewer1->SetFullScreenActive(false);
  window_->hide();
}

bool TMainForm::CloseAsked() { return X11CloseRequestPending(*window_); }

void TMainForm::FailAndClose() {
  exit_ = TGameExit::Failed;
  Close();
}

void TMainForm::SetCaption(const std::string& text) { window_->copy_label(Cp1252ToUtf8(text).c_str()); }

}  // namespace kv
