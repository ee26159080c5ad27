// The unit Classes from scripts: components made, named, found and reordered through their
// script objects; the checks of the engine object behind a script object; read-only Components.
#include <gtest/gtest.h>

#include "binding_fixture.h"

namespace kv {
namespace {

TEST(ClassesUnit, ComponentsMadeInScriptLiveOnTheirOwner) {
  testing::TBindingEngine bind;
  // A local object, so the scripts here must not call FreeRoot, which would delete it. Components
  // created with it as owner are freed when it goes out of scope.
  TComponent owner;
  owner.SetName("Owner");
  bind.Root = &owner;
  // Setting ComponentIndex moves the component within its owner's list: Second goes to 0, which
  // pushes a to 1 and prints "Second1", then goes back to 1 so that First leads again. top[0] is
  // short for top.Components[0], and FindComponent finds First by 'first', ignoring case. A
  // component made with nil has no owner, so GetOwner is nil.
  EXPECT_EQ(bind.Run(std::string(testing::kHelpers) + R"(
    var top: TComponent; top := Root;
    var a, second: TComponent;
    a := TComponent.Create(top); a.Name := 'First'; a.Tag := 42;
    second := TComponent.Create(top); second.SetName('Second');
    Print(IntToStr(top.GetComponentCount) + ' ' + top.Components[1].Name + ' ' + top[0].Name + ' ');
    Print(IntToStr(top.FindComponent('first').Tag) + ' ' + second.Owner.Name + ' ' + second.GetNamePath + ' ');
    second.ComponentIndex := 0;
    Print(top.Components[0].Name + IntToStr(a.ComponentIndex) + ' ');
    second.ComponentIndex := 1; Print(top.Components[0].Name + ' ');
    var loose: TComponent; loose := TComponent.Create(nil);
    Print(IntToStr(loose.GetComponentCount) + ' ' + B(loose.GetOwner = nil) + ' ');
    Print(B(top.FindComponent('nothing') = nil) + ' ' + B(a.HasParent));
  )"),
            "2 Second First 42 Owner Second Second1 First 0 True True False");
  // The components are the owner's: the script objects are gone, the components stay.
  ASSERT_EQ(owner.ComponentCount(), 2);
  // Read straight from the engine objects, which shows that the script's writes went to them and
  // not to a copy held by the script.
  EXPECT_EQ(owner.Components(0)->Tag(), 42);
  EXPECT_EQ(owner.Components(1)->Name(), "Second");
}

// The scripts share one owner, and components they create stay on it. At most two exist by the
// third script, so indexes 3 and 5 remain out of range.
TEST(ClassesUnit, PlatformErrorsBecomeRunTimeErrors) {
  testing::TBindingEngine bind;
  TComponent owner;
  bind.Root = &owner;
  struct TCase {
    const char* Script;
    const char* Message;
  } cases[] = {
      {"var c: TComponent; c := TComponent.Create(Root); c.Name := '1abc';", "\"1abc\" is not a valid component name"},
      {"Root.GetComponent(3);", "List index out of bounds (3)"},
      {"TComponent.Create(Root).SetComponentIndex(5);", "List index out of bounds (5)"},
      {"Root.Assign(nil);", "Source parameter is unassigned."},
  };
  for (const TCase& c : cases) {
    std::string out = bind.Run(c.Script);
    EXPECT_NE(out.find(c.Message), std::string::npos) << c.Script << " -> " << out;
  }
}

TEST(ClassesUnit, MethodsOnAnObjectWithoutItsEngineObjectFail) {
  testing::TBindingEngine bind;
  // Allocated with new because the last script deletes it through FreeRoot. That script has to
  // stay last, since Root is null afterwards.
  bind.Root = new TComponent(nullptr);
  for (const char* script : {
           "var p: TPersistent; p := TPersistent.Create; p.GetNamePath;",  // TObject's constructor: none
           "var g: TGLCoordinates; g := TGLCoordinates.Create; g.SetX(1);",
           "var g: TGLBaseSceneObject; g := TGLBaseSceneObject.Create(nil); g.GetVisible;",  // a plain component
           "var c: TComponent; c := Root; FreeRoot; c.GetTag;",  // freed while the script holds it
       }) {
    std::string out = bind.Run(script);
    // Run puts "|" before a message, so finding it here tells a reported error from printed text.
    EXPECT_NE(out.find("|Invalid external object."), std::string::npos) << script << " -> " << out;
  }
}

// The script makes its own component with a nil owner, so Root can stay null.
TEST(ClassesUnit, ComponentsIsReadOnly) {
  testing::TBindingEngine bind;
  std::string out = bind.Run("var c: TComponent; c := TComponent.Create(nil); c.Components[0] := c;");
  EXPECT_NE(out.find("Can't set a value for a read-only property!"), std::string::npos) << out;
}

}  // namespace
}  // namespace kv
