// GUI text functions: the captions and check marks of a map's GUI controls, each function for one
// control class; and the loading screen shown over the view while a map loads.
#include "game/game_gui_classes.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"

namespace kv {

namespace {

// The system window-text colour: the script host window's font colour.
constexpr uint32_t kWindowTextColor = 0x80000008u;

// `setName` stores the String parameter `param` as the Caption of the Control ObjectName names;
// `getName` returns that Caption.
template <class Control>
void AddCaption(TBasicClassesHandlers& h, const char* setName, const char* getName, const char* param) {
  h.emplace_back(setName, [param](TProgramInfo& info) {
    if (auto* control = FindObjectParamOf<Control>(info, "ObjectName")) control->SetCaption(StringParam(info, param));
  });
  h.emplace_back(getName, [](TProgramInfo& info) {
    if (auto* control = FindObjectParamOf<Control>(info, "ObjectName")) info.WriteResult(control->Caption());
  });
}

}  // namespace

void AddGuiTextHandlers(TBasicClassesHandlers& h) {
  AddCaption<TGameGUIEdit>(h, "SetEditText", "GetEditText", "Text");
  AddCaption<TGameGUIButton>(h, "SetButtonCaption", "GetButtonCaption", "Caption");
  AddCaption<TGameGUILabel>(h, "SetLabelText", "GetLabelText", "Text");
  AddCaption<TGameGUIForm>(h, "SetFormCaption", "GetFormCaption", "Caption");
  // Checking a box of a group unchecks the group's other checked box.
  h.emplace_back("SetCheckBoxChecked", [](TProgramInfo& info) {
    if (auto* box = FindObjectParamOf<TGameGUICheckBox>(info, "ObjectName"))
      box->SetChecked(info.ReadVarValue("Checked").AsBoolean());
  });
  h.emplace_back("GetCheckBoxChecked", [](TProgramInfo& info) {
    if (auto* box = FindObjectParamOf<TGameGUICheckBox>(info, "ObjectName")) info.WriteResult(box->Checked());
  });
  // A second call before HideLoadingScreen changes neither the picture nor the text.
  h.emplace_back("ShowLoadingScreen", [](TProgramInfo& info) {
    GameSession(info).View().CreateLoadingScreen(StringParam(info, "MaterialName"), StringParam(info, "Text"),
                                           {SingleParam(info, "TextX"), SingleParam(info, "TextY"), 0},
                                           kWindowTextColor);
  });
  h.emplace_back("HideLoadingScreen", [](TProgramInfo& info) { GameSession(info).View().FreeLoadingScreen(); });
}

}  // namespace kv
