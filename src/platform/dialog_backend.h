// The interactive side of the dialog service, one FLTK call per kind of box (UTF-8 texts). Programs
// link it in (kv_dialog_backend); kvscript instead loads it, as the module kvscript_dialogs.so, the
// first time a script shows a box, so that a plain script run maps none of FLTK's libraries.
#pragma once
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace kv::dialog_backend {

// Shows the buttons (IDs, left to right) with the icon of `flags`; returns the ID chosen.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                   const std::vector<int>& buttons);
// fl_input; false on Cancel.
bool ShowInputBox(const std::string& caption, const std::string& prompt, std::string& value);
// Which file dialog to show.
enum class TFileDialogKind { Open, OpenMulti, Save };
// Fl_Native_File_Chooser, with the filter of `options` in FLTK's form (FltkFilter); false on Cancel.
bool ShowFileDialog(const TFileDialogOptions& options, TFileDialogKind kind, std::vector<std::string>& fileNames);
// A modal window with a list and OK and Cancel buttons; the index chosen with OK, or -1.
int ShowSelectStringDialog(const std::string& title, const std::vector<std::string>& strings, int selected);

// The routines as the module hands them over, through its one exported function.
struct TDialogBackendTable {
  decltype(&ShowMessageBox) MessageBox;
  decltype(&ShowInputBox) InputBox;
  decltype(&ShowFileDialog) FileDialog;
  decltype(&ShowSelectStringDialog) SelectStringDialog;
};
inline constexpr const char* kDialogModuleName = "kvscript_dialogs.so";
inline constexpr const char* kDialogModuleEntry = "kv_dialog_backend_table";

}  // namespace kv::dialog_backend
