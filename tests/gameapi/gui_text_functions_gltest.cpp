// The GUI text functions on a map's GUI controls.
#include <gtest/gtest.h>

#include <string>

#include "game/game_gui_classes.h"
#include "gameapi/game_functions.h"
#include "gameapi/gui_text_fixture.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"

namespace kv {
namespace {

// Scripts run against the form "Dialog" that the fixture builds below Scene, and what they print
// is compared with the engine controls and with the log of message boxes. The fixture is made anew
// for each test, so captions, checks and the log start fresh. Within one test the log grows box by
// box, which makes the order of the calls part of the expectation.
TEST_F(GuiTextFunctions, EachControlClassHasItsTextPair) {
  struct Case {
    const char *Set, *Get, *Name;
  } cases[] = {{"SetEditText", "GetEditText", "Name"},
               {"SetButtonCaption", "GetButtonCaption", "Go"},
               {"SetLabelText", "GetLabelText", "Hint"},
               {"SetFormCaption", "GetFormCaption", "Dialog"}};
  // For the edit the script reads SetEditText('Name', 'T''Name'); PrintLn(GetEditText('Name'));
  // where the doubled quote stands for one, so T'Name is printed.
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
  // 'Go' is a button, 'Name' an edit and 'Hint' a label, so three calls meet the wrong class and
  // one finds no control. The script runs on after each box.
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
  // 'hard' finds "Hard", so case does not matter in control names. Unchecking Hard leaves Easy
  // unchecked: a group may have no checked box.
  EXPECT_EQ(Run("SetCheckBoxChecked('Easy', True); Print(GetCheckBoxChecked('Easy'));"
                "SetCheckBoxChecked('hard', True); Print(GetCheckBoxChecked('Easy')); PrintLn(GetCheckBoxChecked('Hard'));"
                "SetCheckBoxChecked('Hard', False); Print(GetCheckBoxChecked('Easy')); PrintLn(GetCheckBoxChecked('Hard'));"),
            "TrueFalseTrue\r\nFalseFalse\r\n");
}

}  // namespace
}  // namespace kv
