// The interactive list dialog under an X display: its list's size and preselection, and the index
// that OK, Cancel and closing the window give.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <functional>

#include "platform/dialogs.h"

namespace kv {
namespace {

// What the test does once the dialog is up: looks at it and closes it somehow.
std::function<void(Fl_Window&, Fl_Hold_Browser&)> onShown;

void WhenShown(void*) {
  Fl_Window* window = Fl::first_window();
  Fl_Hold_Browser* list = nullptr;
  for (int i = 0; window && i < window->children(); ++i)
    if (!list) list = dynamic_cast<Fl_Hold_Browser*>(window->child(i));
  if (!list) {
    Fl::repeat_timeout(0.05, WhenShown);
    return;
  }
  onShown(*window, *list);
}

void Press(Fl_Window& window, const char* label) {
  for (int i = 0; i < window.children(); ++i) {
    auto* button = dynamic_cast<Fl_Button*>(window.child(i));
    if (button && button->label() && std::strcmp(button->label(), label) == 0) {
      button->do_callback();
      return;
    }
  }
  ADD_FAILURE() << "no button " << label;
  window.do_callback();
}

int Show(const std::vector<std::string>& strings, int selected, std::function<void(Fl_Window&, Fl_Hold_Browser&)> act) {
  onShown = std::move(act);
  Fl::add_timeout(0.05, WhenShown);
  return SelectStringDialog("Pick", strings, selected);
}

class SelectStringDialogOnDisplay : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = DialogScript();
    SetDialogScript({true, "", {}});
  }
  void TearDown() override { SetDialogScript(saved_); }
  TDialogScript saved_;
};

TEST_F(SelectStringDialogOnDisplay, OkGivesTheChosenIndexAndEveryOtherWayMinusOne) {
  const std::vector<std::string> three = {"one", "two", "three"};
  int preselected = 0;
  EXPECT_EQ(Show(three, 7, [&](Fl_Window& w, Fl_Hold_Browser& list) {
              preselected = list.value();
              list.value(3);
              Press(w, "OK");
            }),
            2);
  EXPECT_EQ(preselected, 1);  // out of range: the first string
  EXPECT_EQ(Show(three, 1, [](Fl_Window& w, Fl_Hold_Browser&) { Press(w, "Cancel"); }), -1);
  EXPECT_EQ(Show(three, 1, [](Fl_Window& w, Fl_Hold_Browser&) { w.do_callback(); }), -1);  // closed
}

TEST_F(SelectStringDialogOnDisplay, TheListFitsItsStringsWithinBounds) {
  int width = 0, height = 0;
  const auto measure = [&](Fl_Window& w, Fl_Hold_Browser& list) {
    width = list.w();
    height = list.h();
    Press(w, "OK");
  };
  Show(std::vector<std::string>(100, "x"), 0, measure);
  EXPECT_EQ(height, 400);  // a long list scrolls
  EXPECT_GE(width, 220);   // at least 200, and room for the scroll bar
  Show({std::string(300, 'W'), "short"}, 0, measure);
  EXPECT_EQ(width, 600);   // a wide string scrolls sideways
  EXPECT_LT(height, 400);
}

}  // namespace
}  // namespace kv
