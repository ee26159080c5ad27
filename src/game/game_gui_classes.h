// The game object classes of the in-game GUI controls (kept apart: the GUI's event types are not
// the viewers').
#pragma once
#include "game/game_classes.h"
#include "gui/gui_controls.h"

namespace kv {

using TGameGUIForm = TGameClass<TGLForm, "TGameGUIForm", TGameKind::GUIForm>;
using TGameGUIPanel = TGameClass<TGLPanel, "TGameGUIPanel", TGameKind::GUIPanel>;
using TGameGUICheckBox = TGameClass<TGLCheckBox, "TGameGUICheckBox", TGameKind::GUICheckBox>;
using TGameGUIEdit = TGameClass<TGLEdit, "TGameGUIEdit", TGameKind::GUIEdit>;
using TGameGUILabel = TGameClass<TGLLabel, "TGameGUILabel", TGameKind::GUILabel>;
using TGameGUIButton = TGameClass<TGLButton, "TGameGUIButton", TGameKind::GUIButton>;

}  // namespace kv
