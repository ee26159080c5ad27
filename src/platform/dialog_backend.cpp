// The interactive dialogs, over FLTK's message, input and native file choosers.
#include "platform/dialog_backend.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_ask.H>

#include <algorithm>

namespace kv::dialog_backend {

namespace {

// An '&' marks the shortcut letter for FLTK. The labels are literals, so the pointers stay valid
// while the box is open.
const char* ButtonLabel(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDTRYAGAIN: return "&Try Again";
    case IDCONTINUE: return "&Continue";
    default: return "?";
  }
}

// FLTK keeps one icon widget for its message boxes, so each case sets the label and both colours;
// otherwise the look of an earlier box would remain.
void SetIcon(unsigned flags) {
  Fl_Widget* icon = fl_message_icon();
  switch (flags & 0xF0) {
    case MB_ICONERROR: icon->label("X"); icon->labelcolor(FL_WHITE); icon->color(FL_RED); break;
    case MB_ICONQUESTION: icon->label("?"); icon->labelcolor(FL_BLUE); icon->color(FL_WHITE); break;
    case MB_ICONWARNING: icon->label("!"); icon->labelcolor(FL_BLACK); icon->color(FL_YELLOW); break;
    default: icon->label("i"); icon->labelcolor(FL_BLUE); icon->color(FL_WHITE); break;
  }
}

}  // namespace

// `buttons` must hold at least one ID, because the result is always picked from it.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                   const std::vector<int>& buttons) {
  SetIcon(flags);
  fl_message_title(caption.c_str());
  // fl_choice lays its buttons out right to left; Escape and closing the box choose the first,
  // which is therefore the rightmost Windows button (Cancel, No, Ignore or OK).
  const char* b[3] = {nullptr, nullptr, nullptr};
  size_t n = std::min<size_t>(buttons.size(), 3);
  // Yes, No, Cancel is passed as Cancel, No, Yes. The return line reverses this again: choice 0
  // gives buttons[2], Cancel, and choice 2 gives buttons[0], Yes.
  for (size_t i = 0; i < n; ++i) b[i] = ButtonLabel(buttons[n - 1 - i]);
  // The text is an argument of "%s", so percent signs in it are shown as they are.
  int chosen = fl_choice("%s", b[0], b[1], b[2], text.c_str());
  return buttons[n - 1 - size_t(std::clamp(chosen, 0, int(n) - 1))];
}

bool ShowInputBox(const std::string& caption, const std::string& prompt, std::string& value) {
  fl_message_title(caption.c_str());
  const char* answer = fl_input("%s", value.c_str(), prompt.c_str());
  if (!answer) return false;
  // The answer lies in memory owned by FLTK, so it is copied at once. On Cancel `value` keeps its
  // old content.
  value = answer;
  return true;
}

bool ShowFileDialog(const TFileDialogOptions& options, bool save, std::string& fileName) {
  Fl_Native_File_Chooser chooser(save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                                      : Fl_Native_File_Chooser::BROWSE_FILE);
  chooser.title(options.Title.c_str());
  std::string filter = FltkFilter(options.Filter);
  if (!filter.empty()) {
    chooser.filter(filter.c_str());
    // FilterIndex counts from 1 and FLTK from 0, so 2 selects entry 1; 0 or less selects the
    // first.
    chooser.filter_value(std::max(0, options.FilterIndex - 1));
  }
  if (!options.InitialDir.empty()) chooser.directory(options.InitialDir.c_str());
  if (!options.FileName.empty()) chooser.preset_file(options.FileName.c_str());
  if (save && options.OverwritePrompt) chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
  if (chooser.show() != 0 || !chooser.filename()) return false;
  fileName = chooser.filename();
  // Only the last path part is searched for a dot: with extension xml, /data.v1/report becomes
  // /data.v1/report.xml. Without a slash, npos + 1 wraps to 0 and the whole name is taken.
  std::string base = fileName.substr(fileName.find_last_of('/') + 1);
  if (!options.DefaultExt.empty() && base.find('.') == std::string::npos)
    fileName += "." + options.DefaultExt;
  return true;
}

}  // namespace kv::dialog_backend
