// The fixture of the GUI text function tests.
// Include after gameapi/game_functions.h or gameapi/window_functions.h: the fixture stands on
// whichever GameFunctions the program's tests use.
#pragma once
#include "game/game_gui_classes.h"

namespace kv {

// A GUI form "Dialog" below Scene holding an edit, a button, a label and two check boxes of
// group 1, as the map's GUI rows make them.
class GuiTextFunctions : public GameFunctions {
protected:
  GuiTextFunctions() {
    auto* dialog = Add<TGameGUIForm>(Parts().Scene, "Dialog");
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
    return *dynamic_cast<T*>(Parts().Scene->FindChildNamed(name));
  }
};

}  // namespace kv
