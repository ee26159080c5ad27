// The source view's positions and selections: two positions for every line break whatever the text
// uses, whole lines or a character range, and Windows-1252 text shown as UTF-8.
#include <gtest/gtest.h>

#include "platform/source_view.h"

namespace kv {
namespace {

TEST(SourceView, PositionsCountTwoForEachLineBreakAndSelectLinesOrCharacters) {
  TSourceView view(0, 0, 300, 200);
  for (const char* text : {"ab\ncaf\xE9 x\nlast", "ab\r\ncaf\xE9 x\r\nlast"}) {
    view.SetText(text);
    ASSERT_EQ(view.LineCount(), 3);
    EXPECT_EQ(view.CharIndex(2, 1), 4);
    EXPECT_EQ(view.CharIndex(3, 2), 13);
    EXPECT_EQ(view.CharIndex(9, 9), 16);  // clamped to the end
    view.LineSelection = true;
    view.SetSelStart(5);
    view.SetSelLength(2);
    EXPECT_EQ(view.SelectedText(), "caf\xC3\xA9 x\n");
    // A range from a line's last character into its line break stays on that line.
    view.SetSelStart(9);
    view.SetSelLength(2);
    EXPECT_EQ(view.SelectedFirstLine(), 2);
    EXPECT_EQ(view.SelectedLastLine(), 2);
    view.LineSelection = false;
    view.SetSelStart(6);
    view.SetSelLength(7);
    EXPECT_EQ(view.SelectedText(), "f\xC3\xA9 x\nl");
    view.SetSelStart(3);
    EXPECT_EQ(view.SelectedFirstLine(), 0);  // a start alone selects nothing
  }
}

TEST(SourceView, LoneCarriageReturnIsNoLineBreakAndEmptyTextHasOneLine) {
  TSourceView view(0, 0, 300, 200);
  view.SetText("a\rb\nc");
  EXPECT_EQ(view.LineCount(), 2);
  EXPECT_EQ(view.CharIndex(2, 1), 5);
  view.Clear();
  EXPECT_EQ(view.LineCount(), 1);
  EXPECT_EQ(view.Text(), "");
  view.SetSelStart(3);
  view.SetSelLength(2);
  EXPECT_EQ(view.SelectedText(), "");
}

}  // namespace
}  // namespace kv
