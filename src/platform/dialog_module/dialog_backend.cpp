// The interactive dialogs, over FLTK's message, input and native file choosers.
#include "platform/dialog_backend.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/fl_ask.H>

#include <algorithm>

namespace kv::dialog_backend {

namespace {

// An unknown ID still gets a visible label, because fl_choice takes a null pointer to mean that
// there is no such button.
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

void SetIcon(unsigned flags) {
  Fl_Widget* icon = fl_message_icon();
  // The mask keeps only the icon bits of the flags, so the button set and default button do not
  // affect the choice. Other values get the information look.
  switch (flags & 0xF0) {
    case MB_ICONERROR: icon->label("X"); icon->labelcolor(FL_WHITE); icon->color(FL_RED); break;
    case MB_ICONQUESTION: icon->label("?"); icon->labelcolor(FL_BLUE); icon->color(FL_WHITE); break;
    case MB_ICONWARNING: icon->label("!"); icon->labelcolor(FL_BLACK); icon->color(FL_YELLOW); break;
    default: icon->label("i"); icon->labelcolor(FL_BLUE); icon->color(FL_WHITE); break;
  }
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                   const std::vector<int>& buttons) {
  SetIcon(flags);
  fl_message_title(caption.c_str());
  // fl_choice lays its buttons out right to left; Escape and closing the box choose the first,
  // which is therefore the rightmost Windows button (Cancel, No, Ignore or OK).
  const char* b[3] = {nullptr, nullptr, nullptr};
  // fl_choice has room for three buttons, so IDs after the third are not shown and cannot be
  // returned.
  size_t n = std::min<size_t>(buttons.size(), 3);
  for (size_t i = 0; i < n; ++i) b[i] = ButtonLabel(buttons[n - 1 - i]);
  int chosen = fl_choice("%s", b[0], b[1], b[2], text.c_str());
  // Undoes the reversal above: with OK and Cancel, choice 0 gives buttons[1], Cancel, and choice 1
  // gives buttons[0], OK.
  return buttons[n - 1 - size_t(std::clamp(chosen, 0, int(n) - 1))];
}

bool ShowInputBox(const std::string& caption, const std::string& prompt, std::string& value) {
  fl_message_title(caption.c_str());
  const char* answer = fl_input("%s", value.c_str(), prompt.c_str());
  if (!answer) return false;
  value = answer;
  return true;
}

// Fills `fileNames` with one name, or with several for OpenMulti. The list is cleared only after a
// choice, so on Cancel the caller's content stays.
bool ShowFileDialog(const TFileDialogOptions& options, TFileDialogKind kind, std::vector<std::string>& fileNames) {
  bool save = kind == TFileDialogKind::Save;
  Fl_Native_File_Chooser chooser(save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                                 : kind == TFileDialogKind::OpenMulti ? Fl_Native_File_Chooser::BROWSE_MULTI_FILE
                                                                      : Fl_Native_File_Chooser::BROWSE_FILE);
  chooser.title(options.Title.c_str());
  // The filter arrives already in FLTK's form. Passing it through FltkFilter again would find no
  // '|' and return an empty text.
  if (!options.Filter.empty()) {
    chooser.filter(options.Filter.c_str());
    chooser.filter_value(std::max(0, options.FilterIndex - 1));
  }
  if (!options.InitialDir.empty()) chooser.directory(options.InitialDir.c_str());
  if (!options.FileName.empty()) chooser.preset_file(options.FileName.c_str());
  if (save && options.OverwritePrompt) chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
  if (chooser.show() != 0 || chooser.count() < 1) return false;
  fileNames.clear();
  for (int i = 0; i < chooser.count(); ++i) {
    std::string name = chooser.filename(i);
    std::string base = name.substr(name.find_last_of('/') + 1);
    // The extension is decided for each name separately, so one selection can mix names that had
    // one with names that get the default.
    if (!options.DefaultExt.empty() && base.find('.') == std::string::npos) name += "." + options.DefaultExt;
    fileNames.push_back(name);
  }
  return true;
}

int ShowSelectStringDialog(const std::string& title, const std::vector<std::string>& strings, int selected) {
  // The list is as wide as the widest string (with room for the title), at most 600 pixels and at
  // least 200, and at most 400 high; scroll bars take the rest.
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  // Text is measured in the font set just above, so that call has to come first.
  int width = static_cast<int>(fl_width((title + "XXXXXXXXXXXXXXX").c_str()));
  for (const std::string& s : strings) width = std::max(width, static_cast<int>(fl_width((s + "x").c_str())));
  int lineHeight = fl_height();
  int n = static_cast<int>(strings.size());
  int listWidth = std::max(std::min(width + 4, 600), 200);
  int listHeight = n * lineHeight + 4 < 400 ? n * lineHeight + (listWidth == 600 ? 24 : 4) : 400;
  // A list cut off at 400 scrolls vertically, and the extra 20 pixels keep that bar from covering
  // the text.
  if (listHeight == 400 && listWidth < 600) listWidth += 20;
  // A client width of 220 gives buttons of 88, placed at 14 and 116.
  int clientWidth = listWidth + 20, buttonWidth = clientWidth / 5 * 2;
  // The extra 55 pixels are three gaps of 10 and the button height of 25. Widgets created before
  // window.end() become its children; being declared after the window, they are destroyed first
  // and detach themselves, so it does not delete them.
  Fl_Double_Window window(clientWidth, listHeight + 55, title.c_str());
  Fl_Hold_Browser list(10, 10, listWidth, listHeight);
  for (const std::string& s : strings) list.add(s.c_str());
  list.value(selected >= 0 && selected < n ? selected + 1 : 1);
  Fl_Return_Button ok(clientWidth / 15, 20 + listHeight, buttonWidth, 25, "OK");
  Fl_Button cancel(clientWidth / 15 * 2 + buttonWidth, 20 + listHeight, buttonWidth, 25, "Cancel");
  int result = 0;  // 1 OK, -1 Cancel or closed
  // The callbacks are plain functions without captures, so they reach `result` through the
  // user-data pointer.
  ok.callback([](Fl_Widget*, void* r) { *static_cast<int*>(r) = 1; }, &result);
  cancel.callback([](Fl_Widget*, void* r) { *static_cast<int*>(r) = -1; }, &result);
  // Replaces FLTK's default close action, so closing the window counts as Cancel.
  window.callback([](Fl_Widget*, void* r) { *static_cast<int*>(r) = -1; }, &result);
  window.end();
  window.set_modal();
  window.position((Fl::w() - window.w()) / 2, (Fl::h() - window.h()) / 2);
  window.show();
  // A bounded wait: a callback run from a timeout sets the result without any event following.
  while (result == 0 && window.shown()) Fl::wait(0.1);
  // If the window was hidden without a choice, `result` is still 0 and the answer is -1, as it is
  // for OK with no line selected.
  return result == 1 && list.value() > 0 ? list.value() - 1 : -1;
}

}  // namespace kv::dialog_backend
