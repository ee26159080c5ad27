// The interactive side of the dialog service, one FLTK call per kind of box (UTF-8 texts).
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
// Fl_Native_File_Chooser; false on Cancel.
bool ShowFileDialog(const TFileDialogOptions& options, bool save, std::string& fileName);

}  // namespace kv::dialog_backend
