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
// Which file dialog to show.
enum class TFileDialogKind { Open, OpenMulti, Save };
// Fl_Native_File_Chooser; false on Cancel.
bool ShowFileDialog(const TFileDialogOptions& options, TFileDialogKind kind, std::vector<std::string>& fileNames);
// A modal window with a list and OK and Cancel buttons; the index chosen with OK, or -1.
int ShowSelectStringDialog(const std::string& title, const std::vector<std::string>& strings, int selected);

}  // namespace kv::dialog_backend
