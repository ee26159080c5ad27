// GUI controls without a GL context: hit tests and shown state, hover, focus order with Tab,
// form dragging by its title bar, button groups, check boxes and the edit's keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui_controls.h"

namespace kv {
namespace {

// Left and top are screen coordinates, not relative to the parent: a control at 110 lies 10 pixels
// inside a form at 100. The control joins its parent first and is placed afterwards.
template <class T>
T* Place(TGLBaseSceneObject* parent, float left, float top, float width, float height) {
  T* control = TGLBaseSceneObject::CreateAsChild<T>(parent);
  control->SetLeft(left);
  control->SetTop(top);
  control->SetWidth(width);
  control->SetHeight(height);
  return control;
}

class Controls : public ::testing::Test {
protected:
  std::vector<std::string> log;
  // The handlers write to the fixture's log, so one list shows the order of events across several
  // controls.
  void Record(TGLBaseControl* control, const std::string& name) {
    control->OnMouseDown = [this, name](TObject*, TGLMouseButton, TShiftState, int, int) { log.push_back(name + " down"); };
    control->OnMouseUp = [this, name](TObject*, TGLMouseButton, TShiftState, int, int) { log.push_back(name + " up"); };
    control->OnMouseEnter = [this, name](TObject*) { log.push_back(name + " enter"); };
    control->OnMouseLeave = [this, name](TObject*) { log.push_back(name + " leave"); };
  }
  // Both events go in at the target, which passes them on to the child under the point; the tests
  // therefore click on the form to reach its buttons.
  void Click(TGLBaseControl* target, int x, int y, TGLMouseButton button = mbLeft) {
    target->RouteMouseDown(nullptr, button, 0, x, y);
    target->RouteMouseUp(nullptr, button, 0, x, y);
  }
  // Must stay above form, whose initialiser already uses it as the parent.
  TGLBaseSceneObject root;  // a plain scene object, as the game's scene root
  TGLForm* form = Place<TGLForm>(&root, 100, 100, 200, 150);
};

TEST_F(Controls, HitTestIncludesLeftAndTopEdgesOnly) {
  const struct {
    int x, y;
    // The form covers 100 to 299 across and 100 to 249 down: 100 + 200 and 100 + 150 are the first
    // pixels outside.
    bool inside;
  } cases[] = {{100, 100, true}, {299, 249, true}, {300, 120, false}, {120, 250, false}, {99, 120, false}};
  for (const auto& c : cases) EXPECT_EQ(form->RouteMouseMove(nullptr, 0, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(Controls, TheHigherChildHandlesOverlapsAndHoverFollowsTheMouse) {
  // The panels overlap from x 140 to 169. The one added later lies on top, so the point at 150
  // belongs to upper and 125 to lower alone.
  auto* lower = Place<TGLPanel>(form, 120, 140, 50, 50);
  auto* upper = Place<TGLPanel>(form, 140, 140, 50, 50);
  Record(lower, "lower");
  Record(upper, "upper");
  form->RouteMouseDown(nullptr, mbLeft, 0, 150, 150);
  form->RouteMouseMove(nullptr, 0, 150, 150);
  form->RouteMouseMove(nullptr, 0, 125, 150);
  // Inside the form but on neither panel, so lower is left and nothing is entered.
  form->RouteMouseMove(nullptr, 0, 250, 240);
  // The press alone causes no enter event; hover changes only with a move, and the old control is
  // left before the new one is entered.
  EXPECT_EQ(log, (std::vector<std::string>{"upper down", "upper enter", "upper leave", "lower enter", "lower leave"}));
}

TEST(ControlSiblings, AControlListensToItsSiblingsOnlyWhileItHoldsOneAndAnyLeavingEndsTheHover) {
  // Controls owned together, as a map's GUI rows are: only one that holds a hovered, captured or
  // focused control hears of the others coming and going.
  TComponent owner;
  TGLBaseSceneObject root;
  // Unlike Place, this gives the controls a common owner, which makes them siblings whatever their
  // parents in the scene are. They all stay at 0, 0.
  auto place = [&](TGLBaseSceneObject* parent, TGLBaseControl* control, float size) {
    parent->AddChild(control);
    control->SetWidth(size);
    control->SetHeight(size);
    return control;
  };
  TGLBaseControl* form = place(&root, new TGLForm(&owner), 400);
  TGLBaseControl* panel = place(form, new TGLPanel(&owner), 50);
  // Outside the form's children, but a sibling of the form through the owner.
  TGLBaseControl* other = place(&root, new TGLPanel(&owner), 10);
  EXPECT_FALSE(form->ListensToSiblings());
  form->RouteMouseMove(nullptr, 0, 20, 20);
  EXPECT_EQ(form->HoveredChild(), panel);
  EXPECT_TRUE(form->ListensToSiblings());
  // The form was not hovering this control, yet it gives up its hover when any sibling goes, and
  // with nothing held it stops listening.
  delete other;
  EXPECT_EQ(form->HoveredChild(), nullptr);
  EXPECT_FALSE(form->ListensToSiblings());
}

TEST_F(Controls, AHiddenFormsChildrenTakeNoMouseAndShowingItShowsThemAll) {
  auto* panel = Place<TGLPanel>(form, 120, 140, 50, 50);
  auto* hiddenChild = Place<TGLPanel>(form, 200, 140, 50, 50);
  hiddenChild->SetVisible(false);
  EXPECT_FALSE(hiddenChild->Shown());
  form->SetVisible(false);
  EXPECT_FALSE(panel->Shown());
  // The event is given straight to the panel, at a point inside it, so it is the panel itself that
  // refuses while its form is hidden.
  EXPECT_FALSE(panel->RouteMouseDown(nullptr, mbLeft, 0, 130, 150));
  form->SetVisible(true);
  EXPECT_TRUE(panel->Shown());
  EXPECT_TRUE(hiddenChild->Shown());  // shown with its form whatever its own Visible
}

class FocusOrder : public Controls {
protected:
  void SetUp() override {
    // Tab order is the order of creation, here from top to bottom.
    for (int i = 0; i < 3; ++i) edits.push_back(Place<TGLEdit>(form, 110, 120 + 30 * float(i), 80, 20));
  }
  void Tab(TGLFocusControl* from, TShiftState shift = 0) {
    // The key code of Tab.
    uint16_t key = 9;
    from->RouteKeyDown(nullptr, key, shift);
  }
  std::vector<TGLEdit*> edits;
};

TEST_F(FocusOrder, TabGoesBackShiftTabForwardBothWrapping) {
  edits[2]->TakeFocus();
  EXPECT_EQ(form->FocusedControl(), edits[2]);
  Tab(edits[2]);
  EXPECT_EQ(form->FocusedControl(), edits[1]);
  EXPECT_TRUE(edits[1]->Focused());
  EXPECT_FALSE(edits[2]->Focused());
  // The focus is on edits[1], but the step is counted from the control that gets the key: forward
  // from edits[2] wraps to edits[0], while from the focused one it would give edits[2].
  Tab(edits[2], ssShift);  // from the last, forward wraps to the first
  EXPECT_EQ(form->FocusedControl(), edits[0]);
  Tab(edits[0]);  // from the first, back wraps to the last
  EXPECT_EQ(form->FocusedControl(), edits[2]);
}

TEST_F(FocusOrder, HidingTheFocusedControlMovesTheFocusOnUntilNoneIsLeft) {
  edits[0]->TakeFocus();
  // A hidden control may not keep the focus. It goes to the next one that is still visible, and to
  // null when there is none.
  edits[0]->SetVisible(false);
  EXPECT_EQ(form->FocusedControl(), edits[1]);
  edits[1]->SetVisible(false);
  EXPECT_EQ(form->FocusedControl(), edits[2]);
  edits[2]->SetVisible(false);
  EXPECT_EQ(form->FocusedControl(), nullptr);
}

TEST_F(Controls, FormIsDraggedByItsTitleBarAndClicksBelowItFire) {
  TGLGuiLayout layout;
  // The form takes its title bar from the skin: the height of the element aligned to the top, here
  // 20. The component's name must match the form's layout name or no skin is found.
  TGLGuiElement* title = layout.GuiComponents().Add()->Elements().Add();
  layout.GuiComponents().Items(0)->SetName("form");
  title->SetAlign(GLAlTop);
  title->BottomRight()->SetX(4);
  title->BottomRight()->SetY(20);
  form->SetGuiLayoutName("form");
  form->SetGuiLayout(&layout);
  // No frame is drawn in this test, so the areas are worked out by an explicit call.
  form->UpdateSkinAreas();
  ASSERT_EQ(form->TitleBarHeight(), 20);
  auto* child = Place<TGLPanel>(form, 150, 200, 20, 20);
  Record(form, "form");

  form->RouteMouseDown(nullptr, mbLeft, 0, 150, 110);  // 10 pixels below the top
  EXPECT_TRUE(form->Moving());
  // The moves add up to 250 across and 290 down, measured from the press at 150, 110. The form
  // thus ends at 350, 390, and the child goes from 150 to 400.
  form->RouteMouseMove(nullptr, 0, 170, 115);
  form->RouteMouseMove(nullptr, 0, 400, 400);  // far outside: still the drag's
  form->RouteMouseUp(nullptr, mbLeft, 0, 400, 400);
  EXPECT_FALSE(form->Moving());
  // A press on the title bar starts the drag and is not passed on as a click.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(form->Left(), 100);  // moves wait for the pending changes
  form->ApplyPendingChanges();
  EXPECT_EQ(form->Left(), 350);
  EXPECT_EQ(form->Top(), 390);
  EXPECT_EQ(child->Left(), 400);  // children move along

  // The form's top is now 390, so 450 is 60 pixels down, below the 20 of the title bar.
  Click(form, 360, 450);
  EXPECT_EQ(log, (std::vector<std::string>{"form down", "form up"}));
  // The layout is a local and goes before the fixture's form, so it must be detached here.
  form->SetGuiLayout(nullptr);
}

TEST_F(Controls, ButtonsOfAGroupExcludeEachOtherAndAllowUpToggles) {
  auto* first = Place<TGLButton>(form, 110, 130, 40, 20);
  auto* second = Place<TGLButton>(form, 160, 130, 40, 20);
  auto* box = Place<TGLCheckBox>(form, 210, 130, 20, 20);
  std::vector<std::string> clicks;
  first->OnButtonClick = [&](TObject*) { clicks.push_back("first"); };
  second->OnButtonClick = [&](TObject*) { clicks.push_back("second"); };
  first->SetGroup(3);
  second->SetGroup(3);
  // The check box joins the buttons' group, so checking it must release the button that is down.
  box->SetGroup(3);
  Click(form, 115, 135);
  EXPECT_TRUE(first->Pressed());  // a grouped button stays down after the release
  Click(form, 165, 135);
  EXPECT_FALSE(first->Pressed());
  EXPECT_TRUE(second->Pressed());
  EXPECT_EQ(clicks, (std::vector<std::string>{"first", "second"}));
  Click(form, 215, 135, mbRight);  // any button toggles a check box; the group shares numbers
  EXPECT_TRUE(box->Checked());
  EXPECT_FALSE(second->Pressed());

  auto* toggle = Place<TGLButton>(form, 110, 200, 40, 20);
  auto* plain = Place<TGLButton>(form, 160, 200, 40, 20);
  toggle->SetAllowUp(true);
  toggle->SetGroup(5);  // without a group every release lets a button up
  Click(form, 115, 205);
  EXPECT_TRUE(toggle->Pressed());
  Click(form, 115, 205);
  EXPECT_FALSE(toggle->Pressed());
  // Press and release are sent apart, as Click would hide the state in between: without a group
  // the button is down only while the mouse button is.
  form->RouteMouseDown(nullptr, mbLeft, 0, 165, 205);
  EXPECT_TRUE(plain->Pressed());
  form->RouteMouseUp(nullptr, mbLeft, 0, 165, 205);
  EXPECT_FALSE(plain->Pressed());
}

class EditKeys : public Controls {
protected:
  // Characters, backspace among them, arrive as key presses; Home, End, the arrows and Delete
  // arrive as key codes through Press.
  void Type(const std::string& text) {
    for (char c : text) edit->RouteKeyPress(nullptr, c);
  }
  void Press(uint16_t key) { edit->RouteKeyDown(nullptr, key, 0); }
  TGLEdit* edit = Place<TGLEdit>(form, 110, 130, 50, 20);
};

TEST_F(EditKeys, CursorKeysMoveAndEditWithinTheText) {
  edit->TakeFocus();
  Type("ab");
  Press(36);  // Home
  Type("x");
  EXPECT_EQ(edit->Caption(), "xab");
  // Positions count from 1 and name the place before a character: Home gives 1, and typing one
  // character moves the cursor to 2.
  EXPECT_EQ(edit->SelStart(), 2);
  Press(37);  // Left
  Type("\b");  // backspace at 1: nothing
  EXPECT_EQ(edit->Caption(), "xab");
  Press(35);  // End
  Press(46);  // Delete at length + 1: nothing
  EXPECT_EQ(edit->Caption(), "xab");
  // From position 4, after the last letter, Left goes to 3, and Delete there takes the 'b'; the
  // backspace that follows takes the 'a' before the cursor.
  Press(37);
  Press(46);
  EXPECT_EQ(edit->Caption(), "xa");
  Type("\b");
  EXPECT_EQ(edit->Caption(), "x");
  Press(39);  // Right at the end: stays
  EXPECT_EQ(edit->SelStart(), 2);
}

TEST_F(EditKeys, AnEditGivenKeysWithoutFocusTypesAtTheEnd) {
  // The caption is set without the cursor ever being placed, so typing must start after its three
  // characters, the last space included.
  edit->SetCaption("hi ");
  Type("abc");
  EXPECT_EQ(edit->Caption(), "hi abc");
}

TEST_F(EditKeys, AWideFocusedTextShowsTheCharactersFromTheCursorOrTheLastOnes) {
  TGLBitmapFont font;  // every glyph 10 pixels wide, 1 apart
  font.SetCharWidth(10);
  edit->SetBitmapFont(&font);
  edit->SetCaption("abcdefghij");
  // Taking the focus puts the cursor at the end, so the end of the text is shown. The '*' marks
  // the cursor and counts as an eleventh character: 11 x 10 pixels and 10 gaps make 120.
  edit->TakeFocus();
  EXPECT_EQ(edit->VisibleText(), "ij*");  // 48 of 120 pixels: 4 characters, less one
  Press(36);
  // With the cursor at the start the text is shown from there, again three characters with the
  // mark.
  EXPECT_EQ(edit->VisibleText(), "*ab");
  edit->SetFocused(false);
  // Without focus there is no mark and no character is held back: 48 of 109 pixels gives four of
  // the ten.
  EXPECT_EQ(edit->VisibleText(), "abcd");
  // The font is a local and goes before the fixture's edit, so it is taken out first.
  edit->SetBitmapFont(nullptr);
}

TEST(Component, AlphaIsClampedAndMovesWaitForThePendingChanges) {
  TGLPanel panel;
  const std::pair<float, float> alphas[] = {{1.7f, 1}, {-2, 0}, {0.25f, 0.25f}};
  for (auto [given, stored] : alphas) {
    panel.SetAlphaChannel(given);
    EXPECT_EQ(panel.AlphaChannel(), stored);
  }
  panel.MoveBy(5, 7);
  // Waiting moves add up instead of replacing each other: 5 + 1 and 7 + 1.
  panel.MoveBy(1, 1);
  EXPECT_EQ(panel.Left(), 0);
  panel.ApplyPendingChanges();
  EXPECT_EQ(panel.Left(), 6);
  EXPECT_EQ(panel.Top(), 8);
  // From here a move takes effect in the call itself: 6 - 6 gives 0 without ApplyPendingChanges.
  panel.SetRedrawAtOnce(true);
  panel.MoveBy(-6, 0);
  EXPECT_EQ(panel.Left(), 0);
}

}  // namespace
}  // namespace kv
