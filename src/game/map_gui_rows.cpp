// GUI rows: the in-game controls a map places below Scene (form, panel, check box, edit, label and
// button), skinned by the main window's GUI layout and written in its first font.
#include "game/data_module.h"
#include "game/game_gui_classes.h"
#include "game/game_scripts.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "gui/gui_layout.h"

namespace kv {

namespace {

const TGameKindInfo* GuiKindOf(const std::string& tipo) {
  const TGameKindInfo* kind = GameKindOfTipo(tipo);
  return kind && kind->Pass == TMapPass::Gui ? kind : nullptr;
}

}  // namespace

namespace {

// The click event of a GUI button: its click script, when it has one.
void GUIButtonClickHandler(TGameGUIButton& button, TGameScripts& scripts) {
  TGameObjectBlock& block = button.Game();
  scripts.Run(block.OnClickSource, block.OnClickProgram, {button.Name(), "OnClick"});
}

}  // namespace

void TMapLoader::LoadGuiRows(TLoad& load, TClientDataSet& map) {
  const TMapColumns columns(map);
  for (map.First(); !map.Eof(); map.Next())
    if (GuiKindOf(map.FieldByName("Tipo").AsString())) BuildGuiRow(load, columns.Read());
}

void TMapLoader::BuildGuiRow(TLoad& load, const TMapRow& row) {
  const TGameKindInfo& kind = *GuiKindOf(row.Tipo);
  auto* control = static_cast<TGLBaseControl*>(NewNamedObject(load, kind.Class, row.Nome));
  TGameObjectBlock& block = AsGameObject(control)->Game();
  block.CodMaterial = row.CodMaterial;
  block.CodObjeto = row.CodObjeto;
  control->SetPosition(row.Position);
  control->SetWidth(row.Scale.x);
  control->SetHeight(row.Scale.y);
  control->SetGuiLayout(world_.GuiLayout);
  auto* text = dynamic_cast<TGLBaseTextControl*>(control);
  if (text) {
    text->SetBitmapFont(world_.GuiFont);
    text->SetDefaultColor(world_.GuiFontColor);
    text->SetCaption(row.Caption);
  }
  switch (kind.Kind) {
    case TGameKind::GUIForm: {
      auto* form = static_cast<TGameGUIForm*>(control);
      form->SetTitleColor(world_.GuiFontColor);
      form->SetGuiLayoutName("form");
      break;
    }
    case TGameKind::GUIPanel: control->SetGuiLayoutName("panel"); break;
    case TGameKind::GUICheckBox: {
      auto* box = static_cast<TGameGUICheckBox*>(control);
      box->SetGuiLayoutName("checkbox_unchecked");
      box->SetGuiLayoutNameChecked("checkbox_checked");
      break;
    }
    case TGameKind::GUIEdit: control->SetGuiLayoutName("edit"); break;
    case TGameKind::GUILabel: break;
    case TGameKind::GUIButton: {
      auto* button = static_cast<TGameGUIButton*>(control);
      button->SetFocusedColor(world_.GuiFontColor);
      button->SetGuiLayoutName("button_up");
      button->SetGuiLayoutNamePressed("button_down");
      // The click script's compile messages are not shown here.
      block.OnClickSource = row.ScriptOnInteract;
      if (!row.ScriptOnInteract.empty()) block.OnClickProgram = world_.Scripts->Compile(row.ScriptOnInteract);
      TGameScripts* scripts = world_.Scripts;
      button->OnButtonClick = [button, scripts](TObject*) { GUIButtonClickHandler(*button, *scripts); };
      break;
    }
    default: break;
  }
}

}  // namespace kv
