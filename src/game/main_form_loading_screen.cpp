// The loading screen: a picture over the whole windowed view with a line of text, shown by the
// scripts while a map loads. It lives below Scene under a name no map file uses, so a map
// change does not free it.
#include <FL/Fl.H>

#include "game/main_form.h"

namespace kv {

namespace {
constexpr const char* kLoadImage = "LoadImg";
constexpr const char* kLoadText = "LoadText";
}  // namespace

void TMainForm::CreateLoadingScreen(const std::string& materialName, const std::string& text,
                                    TAffineVector3f textPosition, uint32_t textColor) {
  if (parts_.Scene->FindChildNamed(kLoadImage)) return;
  auto* image = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(parts_.Scene);
  image->SetName(kLoadImage);
  const float width = float(parts_.GameViewer->w()), height = float(parts_.GameViewer->h());
  image->SetPositionXYZ(width / 2, height / 2, 0);
  image->SetWidth(width);
  image->SetHeight(height);
  image->Material()->SetMaterialLibrary(parts_.MaterialLibrary);
  image->Material()->SetLibMaterialName(materialName);
  auto* caption = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(image);
  caption->SetName(kLoadText);
  caption->Position()->SetPoint(textPosition.x, textPosition.y, textPosition.z);
  caption->ModulateColor()->SetFromTColor(textColor);
  caption->SetBitmapFont(parts_.GLWindowsBitmapFont2);
  caption->SetText(text);
  parts_.GameViewer->redraw();
  Fl::flush();
}

void TMainForm::FreeLoadingScreen() {
  if (TGLBaseSceneObject* image = parts_.Scene->FindChildNamed(kLoadImage)) image->Free();
}

}  // namespace kv
