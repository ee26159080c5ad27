// TGameParts: the components and the fixed scene tree the game is played and shown with, as views:
// the world (TGameWorld) owns what the game is played in and never replaces it; the window that
// shows the world owns the view's parts and fills them in (they stay null without a window). The
// session, the loaders and the script functions reach them through this struct.
#pragma once

namespace kv {

class TComponent;
class TGLActor;
class TGLBitmapHDS;
class TGLCadencer;
class TGLCamera;
class TGLCube;
class TGLDCEManager;
class TGLDummyCube;
class TGLFullScreenViewer;
class TGLGuiLayout;
class TGLHUDText;
class TGLMaterialLibrary;
class TGLNavigator;
class TGLSMFMOD;
class TGLSceneGraph;
class TGLSceneViewer;
class TGLShadowVolume;
class TGLSoundLibrary;
class TGLUserInterface;
class TGLWindowsBitmapFont;
class TMediaPlayer;
class TPanel;

struct TGameParts {
  // ---- The view's (the window's; null without one) ----
  TGLSceneViewer* GameViewer = nullptr;
  TGLFullScreenViewer* GLFullScreenViewer1 = nullptr;
  TGLUserInterface* GLUserInterface1 = nullptr;
  TGLSMFMOD* GLSMFMOD1 = nullptr;        // active from the window's creation on; listens at Player
  TPanel* VideoPanel = nullptr;          // hidden; PlayVideo shows it centred on the view
  TMediaPlayer* MediaPlayer1 = nullptr;  // display VideoPanel

  // ---- The world's components ----
  TGLSceneGraph* GameScene = nullptr;
  TGLCadencer* GLCadencer1 = nullptr;
  TGLNavigator* GLNavigator1 = nullptr;
  TGLDCEManager *GLDCEManager1 = nullptr, *GLDCEManager2 = nullptr, *GLDCEManager3 = nullptr;
  TGLMaterialLibrary *GLMaterialLibrary1 = nullptr, *MaterialLibrary = nullptr, *MatLib = nullptr;
  TGLBitmapHDS* GLBitmapHDS1 = nullptr;
  TGLSoundLibrary* SoundLibrary = nullptr;
  TGLGuiLayout* GLGuiLayout1 = nullptr;
  TGLWindowsBitmapFont *GLWindowsBitmapFont1 = nullptr, *GLWindowsBitmapFont2 = nullptr,
                       *GLWindowsBitmapFont3 = nullptr;

  // ---- The world's fixed scene tree ----
  TGLShadowVolume* ShadowVolume = nullptr;
  TGLDummyCube* Player = nullptr;
  TGLActor *Legs = nullptr, *Torso = nullptr, *Head = nullptr, *Weapon = nullptr, *MainActor = nullptr;
  TGLCube* PActor = nullptr;
  TGLCamera* MainCamera = nullptr;
  TGLDummyCube* Scene = nullptr;
  TGLHUDText *FPSText = nullptr, *GLHUDText1 = nullptr;
};

}  // namespace kv
