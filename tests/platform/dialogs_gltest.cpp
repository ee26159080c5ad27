// The interactive message box under an X display: the button a person presses is the ID returned.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include <cstring>

#include "platform/dialogs.h"

namespace kv {
namespace {

// Presses, once the box is up, the button whose label is `pressLabel`.
const char* pressLabel = nullptr;
std::string seenTitle;

void PressButton(void*) {
  Fl_Window* box = Fl::first_window();
  if (!box) {
    Fl::repeat_timeout(0.05, PressButton);
    return;
  }
  seenTitle = box->label() ? box->label() : "";
  for (int i = 0; i < box->children(); ++i) {
    auto* button = dynamic_cast<Fl_Button*>(box->child(i));
    if (button && button->visible() && button->label() && std::strcmp(button->label(), pressLabel) == 0) {
      button->do_callback();
      return;
    }
  }
  ADD_FAILURE() << "no button " << pressLabel;
  box->hide();
}

TEST(DialogsOnDisplay, PressedButtonIsReturned) {
  TDialogScript saved = DialogScript();
  SetDialogScript({true, "", {}});
  const std::tuple<unsigned, const char*, int> cases[] = {
      {MB_ABORTRETRYIGNORE | MB_ICONERROR, "&Abort", IDABORT},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR, "&Retry", IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR, "&Ignore", IDIGNORE},
      {MB_YESNO | MB_ICONQUESTION, "&Yes", IDYES},
      {MB_OKCANCEL | MB_ICONWARNING, "Cancel", IDCANCEL},
      {MB_OK | MB_ICONINFORMATION, "OK", IDOK},
  };
  for (auto [flags, label, id] : cases) {
    pressLabel = label;
    Fl::add_timeout(0.05, PressButton);
    EXPECT_EQ(MessageBox("Pre\xe7o", "Caption \x80", flags), id) << label;
    EXPECT_EQ(seenTitle, "Caption \xe2\x82\xac");  // shown in UTF-8
  }
  SetDialogScript(saved);
}

}  // namespace
}  // namespace kv
