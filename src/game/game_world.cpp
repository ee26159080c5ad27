// The game's world: its components and the fixed scene tree.
#include "game/game_world.h"

#include <filesystem>
#include <string>
#include <utility>

#include "collision/dce_manager.h"
#include "collision/navigator.h"
#include "core/material/material_library.h"
#include "core/material/texture_image.h"
#include "core/scene/camera.h"
#include "core/scene/scene_graph.h"
#include "core/view/cadencer.h"
#include "gui/gui_layout.h"
#include "gui/hud_text.h"
#include "game/named_parts.h"
#include "gui/windows_bitmap_font.h"
#include "mesh/actor.h"
#include "platform/content_path.h"
#include "sound/sound_library.h"
#include "world/cube.h"
#include "world/dummy_cube.h"
#include "world/height_data.h"
#include "world/shadow_volume.h"

namespace kv {

// Builds everything a game is played in and tears it down again. The constructor runs the Create
// methods in a fixed order, because each stores its components in parts_ and later steps read them
// there: fonts before the GUI layout and HUD texts, material libraries and navigator before the
// scene tree that is linked to them. Components are made under the world itself, scene objects
// under their parent in the tree. The cadencer is still off when construction ends.
KV_REGISTER_CLASS(TGameWorld, TComponent)

TGameWorld::TGameWorld(const TContentPathResolver& paths) : paths_(paths) {
  SetName("GameWorld");
  // The fonts come before the scene: the scene's texts use them until the scene goes, and
  // components go last first.
  CreateFonts();
  CreateMaterialLibraries();
  parts_.GameScene = NamedComponent<TGLSceneGraph>(this, "GameScene");
  parts_.GLCadencer1 = NamedComponent<TGLCadencer>(this, "GLCadencer1");
  // Switched off before it gets its scene, so that no tick reaches a world still being built.
  parts_.GLCadencer1->SetEnabled(false);
  parts_.GLCadencer1->SetScene(parts_.GameScene);
  CreateMovementComponents();
  parts_.GLBitmapHDS1 = NamedComponent<TGLBitmapHDS>(this, "GLBitmapHDS1");
  parts_.GLBitmapHDS1->MaxPoolSize = 0;
  parts_.SoundLibrary = NamedComponent<TGLSoundLibrary>(this, "SoundLibrary");
  parts_.GLGuiLayout1 = NamedComponent<TGLGuiLayout>(this, "GLGuiLayout1");
  parts_.GLGuiLayout1->SetBitmapFont(parts_.GLWindowsBitmapFont1);
  TGLTexture& skin = *parts_.GLGuiLayout1->Material()->Texture();
  skin.SetDisabled(false);  // the skin picture draws the GUI
  // The skin's material is in no library: the game folder's resolver finds its picture here.
  // The image looks the name up again through the process's folder resolver: it gets the file's
  // absolute path, or "" (no file) when the game folder holds none.
  skin.OnTextureNeeded = [this](TGLTextureImage*, std::string& fileName) {
    // fileName carries the wanted name in and the found path out. An empty result is passed on as
    // it is, because absolute() need not give back an empty path as empty, and "" is the mark for
    // no file.
    const std::string found = LocateImageFile(paths_, fileName);
    fileName = found.empty() ? found : std::filesystem::absolute(found).string();
  };
  CreateSceneTree();
}

TGameWorld::~TGameWorld() {
  // Ticks stop before the parts they work on are freed. The components go here, while parts_ and
  // paths_ still exist: members are gone by the time the base class destructor runs, and the
  // skin's handler reads paths_ through this.
  parts_.GLCadencer1->SetEnabled(false);
  DestroyComponents();
}

void TGameWorld::CreateFonts() {
  TBitmapFontRanges ranges;
  // These are the character codes that get a glyph. Left out are the control codes 0 to 31, 127,
  // and the five codes Windows-1252 leaves unassigned: 129, 141, 143, 144 and 157. Both ends are
  // inclusive and must fit a byte, so 255 is the highest stop possible.
  for (auto [start, stop] : {std::pair{32, 126}, {128, 128}, {130, 140}, {142, 142}, {145, 156}, {158, 255}})
    ranges.AddRange(uint8_t(start), uint8_t(stop));
  auto font = [&](const char* name, const char* face, TFontStyles style) {
    auto* bitmapFont = NamedComponent<TGLWindowsBitmapFont>(this, name);
    bitmapFont->Font().SetName(face);
    bitmapFont->Font().SetHeight(-11);
    // White glyphs leave the final colour to the text that draws them, such as the red of
    // GLHUDText1.
    bitmapFont->Font().SetColor(0xFFFFFF);
    bitmapFont->Font().SetStyle(style);
    bitmapFont->SetRanges(ranges);
    return bitmapFont;
  };
  // The first font serves the GUI layout, the second FPSText and the third GLHUDText1.
  parts_.GLWindowsBitmapFont1 = font("GLWindowsBitmapFont1", "MS Sans Serif", 0);
  parts_.GLWindowsBitmapFont2 = font("GLWindowsBitmapFont2", "MS Sans Serif", 0);
  parts_.GLWindowsBitmapFont3 = font("GLWindowsBitmapFont3", "Arial", fsBold);
}

void TGameWorld::CreateMaterialLibraries() {
  parts_.GLMaterialLibrary1 = NamedComponent<TGLMaterialLibrary>(this, "GLMaterialLibrary1");
  parts_.GLMaterialLibrary1->Materials()->NewMaterial()->SetName("LibMaterial");
  TGLLibMaterial* eventMat = parts_.GLMaterialLibrary1->Materials()->NewMaterial();
  eventMat->SetName("EventMat");
  TGLMaterial* event = eventMat->Material();
  event->FrontProperties()->Ambient()->SetRGBA(0, 0, 1, 1);
  event->FrontProperties()->Diffuse()->SetRGBA(0.196078f, 0.196078f, 0.8f, 0);
  event->FrontProperties()->Emission()->SetRGBA(0, 0, 0.61f, 1);
  event->FrontProperties()->Specular()->SetRGBA(0, 0, 0.61f, 1);
  event->SetBlendingMode(bmTransparency);
  event->SetMaterialOptions(moNoLighting);
  parts_.MaterialLibrary = NamedComponent<TGLMaterialLibrary>(this, "MaterialLibrary");
  parts_.MatLib = NamedComponent<TGLMaterialLibrary>(this, "MatLib");
  // One store of decoded pictures serves the game: a picture is decoded once, and their sum is held
  // to one budget.
  for (TGLMaterialLibrary* library : {parts_.GLMaterialLibrary1, parts_.MaterialLibrary, parts_.MatLib}) {
    // The loop runs once all three libraries exist. MaterialLibrary provides the picture store and
    // is handed its own, so the three need no separate cases.
    library->SetContentPaths(&paths_);
    library->SetPictures(parts_.MaterialLibrary->SharedPictures());
  }
}

void TGameWorld::CreateMovementComponents() {
  // The navigator has no object to move yet: Player is made later, and the end of CreateSceneTree
  // connects the two.
  parts_.GLNavigator1 = NamedComponent<TGLNavigator>(this, "GLNavigator1");
  TGLNavigator* navigator = parts_.GLNavigator1;
  navigator->SetVirtualUp({0, 2, 0, 0});
  navigator->SetUseVirtualUp(true);
  navigator->SetAutoUpdateObject(false);
  navigator->SetAngleLock(true);
  navigator->SetMoveUpWhenMovingForward(false);
  navigator->SetInvertHorizontalSteeringWhenUpsideDown(false);
  // Holds the settings the three managers share; they differ in gravity and layers, and only the
  // first has a gravity other than 0.
  auto manager = [&](const char* name, float gravity, TDCECollisionSelection layers) {
    auto* dce = NamedComponent<TGLDCEManager>(this, name);
    dce->SetGravity(gravity);
    dce->SetWorldScale(1);
    dce->SetMovimentScale(1);
    dce->SetStandardiseLayers(layers);
    dce->SetManualStep(false);
    return dce;
  };
  parts_.GLDCEManager1 = manager("GLDCEManager1", -30, ccsDCEStandard);
  parts_.GLDCEManager2 = manager("GLDCEManager2", 0, ccsDCEStandard);
  parts_.GLDCEManager3 = manager("GLDCEManager3", 0, ccsHybrid);
  // Set outside the helper because the other two managers keep their default direction.
  parts_.GLDCEManager3->SetWorldDirection({0, 0, 0, 0});
}

void TGameWorld::CreateSceneTree() {
  TGameParts& p = parts_;
  TGLBaseSceneObject* root = p.GameScene->Objects();
  // Player, Scene and both HUD texts hang below this node, so whatever is added under them is
  // inside the shadow volume too.
  p.ShadowVolume = NamedChild<TGLShadowVolume>(root, "ShadowVolume");
  p.ShadowVolume->SetMode(svmDarkening);

  p.Player = NamedChild<TGLDummyCube>(p.ShadowVolume, "Player");
  p.Player->SetPositionXYZ(0, 5, 0);
  p.Legs = NamedChild<TGLActor>(p.Player, "Legs");
  p.Legs->SetRollAngle(-90);
  p.Legs->SetUp({1, 0, 0, 0});
  // The body is a chain: Torso follows Legs, and Head and Weapon follow Torso, so moving the Legs
  // carries the whole figure.
  p.Torso = NamedChild<TGLActor>(p.Legs, "Torso");
  p.Head = NamedChild<TGLActor>(p.Torso, "Head");
  p.Weapon = NamedChild<TGLActor>(p.Torso, "Weapon");
  // MainActor is not in this list: it gets the content paths below, but not MatLib.
  for (TGLActor* part : {p.Legs, p.Torso, p.Head, p.Weapon}) part->SetMaterialLibrary(p.MatLib);
  p.MainActor = NamedChild<TGLActor>(p.Player, "MainActor");
  for (TGLActor* actor : {p.Legs, p.Torso, p.Head, p.Weapon, p.MainActor}) actor->SetContentPaths(&paths_);
  // Direction and up must stay perpendicular to form an object's axes, as +z and +x do here.
  p.MainActor->SetDirection({0, 0, 1, 0});
  p.MainActor->SetUp({1, 0, 0, 0});
  p.PActor = NamedChild<TGLCube>(p.MainActor, "PActor");
  p.PActor->SetVisible(false);
  p.PActor->SetShowAxes(true);
  p.PActor->Material()->SetMaterialOptions(moIgnoreFog | moNoLighting);
  p.PActor->Material()->SetFaceCulling(fcCull);
  p.MainCamera = NamedChild<TGLCamera>(p.Player, "MainCamera");
  // Depth of view and focal length are starting values: LoadMainCamera replaces them when its
  // table has a row, and they stay in force when it is empty.
  p.MainCamera->SetDepthOfView(200);
  p.MainCamera->SetFocalLength(60);
  p.MainCamera->SetTargetObject(p.Player);
  p.MainCamera->SetUp({0, 1, 0, 0});

  p.Scene = NamedChild<TGLDummyCube>(p.ShadowVolume, "Scene");
  p.FPSText = NamedChild<TGLHUDText>(p.ShadowVolume, "FPSText");
  p.FPSText->SetPositionXYZ(10, 10, 0);
  // Hidden until TMainForm::ShowFPS shows it; the form's timer writes its text.
  p.FPSText->SetVisible(false);
  p.FPSText->SetBitmapFont(p.GLWindowsBitmapFont2);
  p.GLHUDText1 = NamedChild<TGLHUDText>(p.ShadowVolume, "GLHUDText1");
  p.GLHUDText1->SetVisible(false);
  p.GLHUDText1->SetText("Shaders not supported");
  p.GLHUDText1->SetBitmapFont(p.GLWindowsBitmapFont3);
  p.GLHUDText1->ModulateColor()->SetRGBA(1, 0, 0, 1);

  // Comes last because it needs both the navigator and the finished Player.
  p.GLNavigator1->SetMovingObject(p.Player);
}

}  // namespace kv
