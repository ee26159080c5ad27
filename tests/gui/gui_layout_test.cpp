// GUI layouts without a GL context: generated layout files loaded with their components, elements
// and alignments, bad files refused naming the file, skin areas, and controls told of a reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/persist/binary_archive.h"
#include "gui/gui_component.h"
#include "gui/gui_custom_control.h"
#include "gui/gui_popup_menu.h"
#include "gui/gui_scrollbar.h"
#include "gui/gui_string_grid.h"
#include "gui/gui_layout.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace kv {
namespace {

// Builds layout files from small in-memory descriptions, writes them to a temporary file and loads
// them through TGLGuiLayout, with no drawing involved. ElementSpec and ComponentSpec describe a
// skin, LayoutBytes turns it into the archive's byte stream, and the fixture's Write puts those
// bytes, intact or damaged on purpose, where a layout can read them. The other tests fill
// component lists by hand to check area arithmetic and copying, or tie controls to a layout and
// watch their skin pointers change as it loads, clears or dies.
struct ElementSpec {
  std::string name;
  float rect[4];  // left, top, right, bottom
  std::vector<int> aligns;
  float scale[3] = {1, 1, 0};
};
struct ComponentSpec {
  std::string name;
  std::vector<ElementSpec> elements;
};

// The bytes of a layout file as the archive writer writes them.
std::string LayoutBytes(const std::vector<ComponentSpec>& components, int version = 1) {
  // The order of writes is the file format: version, component count, then for each component its
  // name, element count and elements. Each count must precede its items, because it is what tells
  // the reader how many follow.
  TStringStream stream;
  TBinaryWriter writer(stream);
  writer.WriteInteger(version);
  writer.WriteInteger(int32_t(components.size()));
  for (const ComponentSpec& c : components) {
    writer.WriteString(c.name);
    writer.WriteInteger(int32_t(c.elements.size()));
    for (const ElementSpec& e : c.elements) {
      writer.WriteString(e.name);
      // Nine floats make three vectors: top-left, bottom-right and scale. The rectangle has no
      // depth, so its z values are written as 0; the "corner" element of kSkin becomes 0 0 0, 10 8
      // 0, 1 1 0.
      for (float v : {e.rect[0], e.rect[1], 0.0f, e.rect[2], e.rect[3], 0.0f, e.scale[0], e.scale[1], e.scale[2]})
        writer.WriteFloat(v);
      // Alignments are a counted list, so one element may carry several; "title" writes the count
      // 2, then 4 and 1.
      writer.WriteInteger(int32_t(e.aligns.size()));
      for (int a : e.aligns) writer.WriteInteger(a);
    }
  }
  return stream.DataString();
}

// Several tests depend on this exact data: two components, "form" first with three elements, an
// element with two alignments, and a border frame with its own scale.
const std::vector<ComponentSpec> kSkin = {
    {"form", {{"corner", {0, 0, 10, 8}, {0}}, {"title", {10, 0, 14, 8}, {4, 1}}, {"middle", {0, 8, 4, 12}, {4}}}},
    {"panel", {{"frame", {16, 0, 48, 32}, {9}, {4, 4, 1}}}},
};

class LayoutFile : public ::testing::Test {
protected:
  // The stream is a temporary, so the file is flushed and closed before the path is returned for
  // loading. Each call replaces the whole content of the same file.
  std::string Write(const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void TearDown() override { std::filesystem::remove(path); }
  std::string path = (std::filesystem::temp_directory_path() /
                      ("kv_layout_" + std::to_string(::getpid()) + ".layout")).string();
};

TEST_F(LayoutFile, LoadsComponentsElementsAndTheLastAlignment) {
  TGLGuiLayout layout;
  layout.SetFileName(Write(LayoutBytes(kSkin)));
  ASSERT_EQ(layout.GuiComponents().Count(), 2);
  TGLGuiComponent* form = layout.GuiComponents().FindItem("form");
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->Elements().Count(), 3);
  EXPECT_EQ(form->Elements().Items(0)->Align(), GLAlTopLeft);
  EXPECT_EQ(form->Elements().Items(1)->Name(), "title");
  EXPECT_EQ(form->Elements().Items(1)->Align(), GLAlTop);  // 4 then 1: the last one counts
  EXPECT_EQ(form->Elements().Items(1)->BottomRight()->X(), 14);
  const TGLGuiElement* frame = layout.GuiComponents().FindItem("panel")->Elements().Items(0);
  EXPECT_EQ(frame->Align(), GLAlBorder);
  EXPECT_EQ(frame->Scale()->Z(), 1);
  EXPECT_EQ(layout.GuiComponents().FindItem("Form"), nullptr);  // names are case-sensitive
  EXPECT_EQ(layout.GuiComponents().FindItem(""), nullptr);
}

// The name goes from the real path to a missing one and back, so each call hands over a name
// different from the one held. The missing file leaves the two loaded components in place, while
// the existing file with version 2 empties the list.
TEST_F(LayoutFile, AnotherVersionLoadsNothingAndAMissingFileIsOnlyNamed) {
  TGLGuiLayout layout;
  layout.SetFileName(Write(LayoutBytes(kSkin)));
  layout.SetFileName(path + ".missing");
  EXPECT_EQ(layout.GuiComponents().Count(), 2);
  EXPECT_EQ(layout.FileName(), path + ".missing");
  layout.SetFileName(Write(LayoutBytes(kSkin, 2)));
  EXPECT_EQ(layout.GuiComponents().Count(), 0);  // cleared by the new name, nothing read
}

TEST_F(LayoutFile, BadFilesRaiseTheReadErrorNamingTheFile) {
  const std::string good = LayoutBytes(kSkin);
  // Alignment 10 is one past the 9 that kSkin uses for a border.
  std::string badAlign = LayoutBytes({{"form", {{"e", {0, 0, 1, 1}, {10}}}}});
  std::string negative = LayoutBytes({{"form", {}}});
  // A component without elements ends the file with its element count, a small integer whose value
  // is the last byte, so changing that byte changes just the count.
  negative[negative.size() - 1] = char(0xFF);  // element count -1
  std::string longName = good;
  // Version and component count take two bytes each and the name's type byte is at index 4, which
  // puts the length at index 5.
  longName[5] = char(0x7F);  // the first component name claims 127 bytes
  const std::pair<const char*, std::string> cases[] = {
      {"unknown alignment", badAlign},
      {"negative count", negative},
      {"string longer than the file", longName},
      {"wrong value type", std::string("\x06\x01x", 3)},
  };
  // Each case gets a fresh layout, so nothing read from one damaged file carries over to the next.
  // An exception of another type is not caught here and fails the test.
  for (const auto& [what, bytes] : cases) {
    TGLGuiLayout layout;
    try {
      layout.LoadFromFile(Write(bytes));
      ADD_FAILURE() << what << ": loaded";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << what << ": " << e.what();
    }
  }
  // Every truncation is refused and keeps what was read before it.
  for (size_t size = 1; size < good.size(); ++size) {
    TGLGuiLayout layout;
    EXPECT_THROW(layout.LoadFromFile(Write(good.substr(0, size))), EReadError) << "size " << size;
    EXPECT_LE(layout.GuiComponents().Count(), 2);
  }
}

// 40000 is above 32767, so a signed 16-bit count or index could not hold it. Finding the last name
// at the last index also shows that file order is kept.
TEST_F(LayoutFile, TensOfThousandsOfComponentsLoadAndClearWhole) {
  std::vector<ComponentSpec> many;
  for (int i = 0; i < 40000; ++i) many.push_back({"c" + std::to_string(i), {{"e", {0, 0, 1, 1}, {0}}}});
  TGLGuiLayout layout(nullptr);
  layout.SetFileName(Write(LayoutBytes(many)));
  ASSERT_EQ(layout.GuiComponents().Count(), 40000);
  EXPECT_EQ(layout.GuiComponents().FindItem("c39999"), layout.GuiComponents().Items(39999));
  layout.Clear();
  EXPECT_EQ(layout.GuiComponents().Count(), 0);
}

TEST(SkinAreas, TopLeftCornerOnlyLeavesTheOtherAreasWithoutPicture) {
  TGLGuiComponentList list;
  TGLGuiComponent* component = list.Add();
  TGLGuiElement* corner = component->Elements().Add();
  corner->BottomRight()->SetX(10);
  corner->BottomRight()->SetY(8);
  TGUISkinAreas areas{};
  component->ComputeAreas(0, 0, 50, 20, areas, 1);
  // Reads an area as left, top, right, bottom; the alignment value itself is the index into the
  // array.
  auto rect = [&](TGUIAlignments a) {
    return std::vector<float>{areas[a].X1, areas[a].Y1, areas[a].X2, areas[a].Y2};
  };
  EXPECT_EQ(rect(GLAlTopLeft), (std::vector<float>{0, 0, 10, 8}));
  EXPECT_EQ(rect(GLAlTop), (std::vector<float>{10, 0, 50, 8}));
  // The corner is 10 wide but the left column stays 0 wide, since no element gives it a width. So
  // the centre starts at x 0, yet at y 8, below the top row.
  EXPECT_EQ(rect(GLAlLeft), (std::vector<float>{0, 8, 0, 20}));
  EXPECT_EQ(rect(GLAlRight), (std::vector<float>{50, 0, 50, 20}));
  EXPECT_EQ(rect(GLAlBottom), (std::vector<float>{0, 20, 50, 20}));
  EXPECT_EQ(rect(GLAlCenter), (std::vector<float>{0, 8, 50, 20}));
}

TEST(SkinAreas, BorderSetsAllNineAreasFromItsThickness) {
  TGLGuiComponentList list;
  TGLGuiElement* border = list.Add()->Elements().Add();
  border->SetAlign(GLAlBorder);
  // The expected frame is 4 x 2 = 8 wide and 3 x 2 = 6 high, so in a 40 x 30 rectangle the centre
  // runs from (8, 6) to (32, 24).
  border->Scale()->SetVector(4, 3, 2, 0);
  TGUISkinAreas areas{};
  list.Items(0)->ComputeAreas(0, 0, 40, 30, areas, 1);
  EXPECT_EQ(areas[GLAlCenter].X1, 8);
  EXPECT_EQ(areas[GLAlCenter].Y1, 6);
  EXPECT_EQ(areas[GLAlCenter].X2, 32);
  EXPECT_EQ(areas[GLAlCenter].Y2, 24);
  EXPECT_EQ(areas[GLAlBottomRight].X1, 32);
  EXPECT_EQ(areas[GLAlBottomRight].Y2, 30);
}

TEST_F(LayoutFile, LoadingTellsTheControlsWhichLookTheirSkinUpAgain) {
  TGLGuiLayout layout;
  TGLBaseComponent control;
  control.SetGuiLayoutName("panel");
  control.SetGuiLayout(&layout);
  // The skin name is set while the layout is still empty, so the lookup finds nothing until the
  // load below makes the control repeat it.
  EXPECT_EQ(control.SkinComponent(), nullptr);
  layout.SetFileName(Write(LayoutBytes(kSkin)));
  ASSERT_NE(control.SkinComponent(), nullptr);
  EXPECT_EQ(control.SkinComponent()->Name(), "panel");
  layout.Clear();
  EXPECT_EQ(control.SkinComponent(), nullptr);
  control.SetGuiLayout(nullptr);
  EXPECT_EQ(layout.RegisteredCount(), 0);
}

TEST_F(LayoutFile, ControlsMadeByClassNameTakeTheirSkinsFromALoadedFile) {
  const ElementSpec frame{"frame", {16, 0, 48, 32}, {9}, {4, 4, 1}};
  std::vector<ComponentSpec> skins;
  // Five skins serve four controls, because the scroll bar uses a second one for its knob.
  for (const char* name : {"bar", "knob", "grid", "menu", "picture"}) skins.push_back({name, {frame}});
  TGLGuiLayout layout;
  std::vector<std::unique_ptr<TGLBaseComponent>> controls;
  // The lower-case first name shows that class lookup ignores case.
  for (const char* name : {"tglscrollbar", "TGLStringGrid", "TGLPopupMenu", "TGLCustomControl"}) {
    std::unique_ptr<TObject> made(FindClass(name)->Create(nullptr));
    ASSERT_TRUE(made && made->Is<TGLFocusControl>()) << name;
    // The type check above must pass before this cast. Ownership moves to the vector, which is
    // declared after the layout and therefore destroyed before it.
    controls.emplace_back(static_cast<TGLBaseComponent*>(made.release()));
  }
  auto* bar = dynamic_cast<TGLScrollbar*>(controls[0].get());
  auto* grid = dynamic_cast<TGLStringGrid*>(controls[1].get());
  ASSERT_TRUE(bar && grid && dynamic_cast<TGLPopupMenu*>(controls[2].get()) &&
              dynamic_cast<TGLCustomControl*>(controls[3].get()));
  // Same order as the class names above, since both are matched by index.
  const char* skinNames[] = {"bar", "grid", "menu", "picture"};
  for (size_t i = 0; i < controls.size(); ++i) controls[i]->SetGuiLayoutName(skinNames[i]);
  bar->SetGuiLayoutKnobName("knob");
  grid->SetScrollbar(bar);
  grid->SetGuiLayout(&layout);  // and its scroll bar
  // Starts at 2 because the grid has already passed the layout to the bar; the loop over all
  // controls below would fail at index 0 if it had not.
  for (size_t i = 2; i < controls.size(); ++i) controls[i]->SetGuiLayout(&layout);
  layout.SetFileName(Write(LayoutBytes(skins)));
  for (size_t i = 0; i < controls.size(); ++i) {
    ASSERT_NE(controls[i]->SkinComponent(), nullptr) << skinNames[i];
    EXPECT_EQ(controls[i]->SkinComponent()->Name(), skinNames[i]);
  }
  ASSERT_NE(bar->KnobComponent(), nullptr);
  EXPECT_EQ(bar->KnobComponent()->Name(), "knob");
  layout.Clear();
  EXPECT_EQ(bar->KnobComponent(), nullptr);
  for (auto& control : controls) control->SetGuiLayout(nullptr);
}

// The inner scope ends the layout's life while the control still refers to it, so the control must
// have dropped its pointer by then.
TEST(GuiLayout, DestroyingTheLayoutFirstLeavesControlsWithoutIt) {
  TGLBaseComponent control;
  {
    TGLGuiLayout layout;
    control.SetGuiLayout(&layout);
  }
  EXPECT_EQ(control.GuiLayout(), nullptr);
}

TEST(GuiLayout, CopiesOfElementsAndComponents) {
  TGLGuiComponentList list;
  TGLGuiComponent* source = list.Add();
  TGLGuiElement* element = source->Elements().Add();
  element->SetName("edge");
  element->SetAlign(GLAlRight);
  element->TopLeft()->SetX(3);
  TGLGuiComponent* copy = list.Add();
  // Gives the copy an element of its own beforehand, so that a copy which appended would end with
  // two.
  copy->Elements().Add();
  copy->Assign(source);
  ASSERT_EQ(copy->Elements().Count(), 1);  // replaced, not appended
  EXPECT_EQ(copy->Elements().Items(0)->Name(), "edge");
  EXPECT_EQ(copy->Elements().Items(0)->Align(), GLAlRight);
  EXPECT_EQ(copy->Elements().Items(0)->TopLeft()->X(), 3);
  TGLGuiLayout layout;
  // A layout is not a component, so the assignment must throw instead of copying part of it.
  EXPECT_THROW(copy->Assign(&layout), EConvertError);
}

}  // namespace
}  // namespace kv
