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
void AddCaption(TScrUnit& unit, const char* setName, const char* getName, const char* param) {
  DeclareGameFunction(unit, setName, "const ObjectName, " + std::string(param) + ": String", "",
                      [param](TProgramInfo& info) {
                        if (auto* control = FindObjectParamOf<Control>(info, "ObjectName"))
                          control->SetCaption(StringParam(info, param));
                      });
  DeclareGameFunction(unit, getName, "const ObjectName: String", "String", [](TProgramInfo& info) {
    if (auto* control = FindObjectParamOf<Control>(info, "ObjectName")) info.WriteResult(control->Caption());
  });
}

}  // namespace

void DeclareGuiTextFunctions(TScrUnit& unit) {
  AddCaption<TGameGUIEdit>(unit, "SetEditText", "GetEditText", "Text");
  AddCaption<TGameGUIButton>(unit, "SetButtonCaption", "GetButtonCaption", "Caption");
  AddCaption<TGameGUILabel>(unit, "SetLabelText", "GetLabelText", "Text");
  AddCaption<TGameGUIForm>(unit, "SetFormCaption", "GetFormCaption", "Caption");
  // Checking a box of a group unchecks the group's other checked box.
  DeclareGameFunction(unit, "SetCheckBoxChecked", "const ObjectName: String; const Checked: Boolean", "",
                      [](TProgramInfo& info) {
                        if (auto* box = FindObjectParamOf<TGameGUICheckBox>(info, "ObjectName"))
                          box->SetChecked(info.ReadVarValue("Checked").AsBoolean());
                      });
  DeclareGameFunction(unit, "GetCheckBoxChecked", "const ObjectName: String", "Boolean", [](TProgramInfo& info) {
    if (auto* box = FindObjectParamOf<TGameGUICheckBox>(info, "ObjectName")) info.WriteResult(box->Checked());
  });
  // A second call before HideLoadingScreen changes neither the picture nor the text.
  DeclareGameFunction(unit, "ShowLoadingScreen", "const MaterialName, Text: String; const TextX, TextY: Float", "",
                      [](TProgramInfo& info) {
                        GameSession(info).View().CreateLoadingScreen(
                            StringParam(info, "MaterialName"), StringParam(info, "Text"),
                            {SingleParam(info, "TextX"), SingleParam(info, "TextY"), 0}, kWindowTextColor);
                      });
  DeclareGameFunction(unit, "HideLoadingScreen", "", "",
                      [](TProgramInfo& info) { GameSession(info).View().FreeLoadingScreen(); });
}

}  // namespace kv
