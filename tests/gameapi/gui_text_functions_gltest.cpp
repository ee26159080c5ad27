// The GUI text functions on a map's GUI controls, and the loading screen.
#include <gtest/gtest.h>

#include <string>

#include "game/game_gui_classes.h"
#include "gameapi/game_functions.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"

namespace kv {
namespace {

// A GUI form "Dialog" below Scene holding an edit, a button, a label and two check boxes of
// group 1, as the map's GUI rows make them.
class GuiTextFunctions : public GameFunctions {
protected:
  GuiTextFunctions() {
    auto* dialog = Add<TGameGUIForm>(form_.Parts().Scene, "Dialog");
    Add<TGameGUIEdit>(dialog, "Name");
    Add<TGameGUIButton>(dialog, "Go");
    Add<TGameGUILabel>(dialog, "Hint");
    for (const char* name : {"Easy", "Hard"}) Add<TGameGUICheckBox>(dialog, name)->SetGroup(1);
  }
  template <class T>
  T* Add(TGLBaseSceneObject* parent, const char* name) {
    T* control = TGLBaseSceneObject::CreateAsChild<T>(parent);
    control->SetName(name);
    return control;
  }
  template <class T>
  T& Control(const char* name) {
    return *dynamic_cast<T*>(form_.Parts().Scene->FindChildNamed(name));
  }
};

TEST_F(GuiTextFunctions, EachControlClassHasItsTextPair) {
  struct Case {
    const char *Set, *Get, *Name;
  } cases[] = {{"SetEditText", "GetEditText", "Name"},
               {"SetButtonCaption", "GetButtonCaption", "Go"},
               {"SetLabelText", "GetLabelText", "Hint"},
               {"SetFormCaption", "GetFormCaption", "Dialog"}};
  for (const Case& c : cases)
    EXPECT_EQ(Run(std::string(c.Set) + "('" + c.Name + "', 'T''" + c.Name + "'); PrintLn(" + c.Get + "('" +
                  c.Name + "'));"),
              std::string("T'") + c.Name + "\r\n")
        << c.Set;
  EXPECT_EQ(Control<TGLEdit>("Name").Caption(), "T'Name");
  EXPECT_EQ(Control<TGLForm>("Dialog").Caption(), "T'Dialog");
  EXPECT_EQ(Boxes(), "");
}

TEST_F(GuiTextFunctions, AWrongClassOrAMissingControlSaysSoAndGettersGiveDefaults) {
  EXPECT_EQ(Run("SetEditText('Go', 'x'); PrintLn('[' + GetLabelText('Name') + ']');"
                "PrintLn(GetCheckBoxChecked('Hint')); SetFormCaption('Nope', 'x');"),
            "[]\r\nFalse\r\n");
  EXPECT_EQ(Boxes(),
            "Script Error|2|Object \"Go\" not is compatible.\n"
            "Script Error|2|Object \"Name\" not is compatible.\n"
            "Script Error|2|Object \"Hint\" not is compatible.\n"
            "Script Error|2|Object \"Nope\" not found.\n");
  EXPECT_EQ(Control<TGLButton>("Go").Caption(), "");
}

TEST_F(GuiTextFunctions, CheckingABoxUnchecksTheOtherOfItsGroup) {
  EXPECT_EQ(Run("SetCheckBoxChecked('Easy', True); Print(GetCheckBoxChecked('Easy'));"
                "SetCheckBoxChecked('hard', True); Print(GetCheckBoxChecked('Easy')); PrintLn(GetCheckBoxChecked('Hard'));"
                "SetCheckBoxChecked('Hard', False); Print(GetCheckBoxChecked('Easy')); PrintLn(GetCheckBoxChecked('Hard'));"),
            "TrueFalseTrue\r\nFalseFalse\r\n");
}

TEST_F(GuiTextFunctions, TheLoadingScreenCoversTheViewerOnceAndGoesAway) {
  form_.Parts().GameViewer->size(200, 100);
  Run("ShowLoadingScreen('Splash', 'Loading...', 10, 20);");
  auto* image = dynamic_cast<TGLHUDSprite*>(form_.Parts().Scene->FindChildNamed("LoadImg"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Parent(), form_.Parts().Scene);
  ExpectVector(*image->Position(), 100, 50, 0);
  EXPECT_EQ(image->Width(), 200);
  EXPECT_EQ(image->Height(), 100);
  EXPECT_EQ(image->Material()->LibMaterialName(), "Splash");
  ASSERT_EQ(image->ChildCount(), 1);
  auto* text = dynamic_cast<TGLHUDText*>(image->ChildAt(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Name(), "LoadText");
  EXPECT_EQ(text->Text(), "Loading...");
  ExpectVector(*text->Position(), 10, 20, 0);
  EXPECT_EQ(text->BitmapFont(), form_.Parts().GLWindowsBitmapFont2);

  // A second call changes neither the picture nor the text.
  Run("ShowLoadingScreen('Other', 'Again', 1, 2);");
  EXPECT_EQ(form_.Parts().Scene->FindChildNamed("LoadImg"), image);
  EXPECT_EQ(text->Text(), "Loading...");
  EXPECT_EQ(image->Material()->LibMaterialName(), "Splash");

  Run("HideLoadingScreen; HideLoadingScreen;");
  EXPECT_EQ(form_.Parts().Scene->FindChildNamed("LoadImg"), nullptr);
  EXPECT_EQ(form_.Parts().Scene->FindChildNamed("LoadText"), nullptr);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace kv
