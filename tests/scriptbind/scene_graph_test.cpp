// The unit SceneGraph from scripts: scene objects reached through their owner arrive as
// TGLBaseSceneObject, their coordinates are their own (writes move them at once), and the errors
// of AddChild, of missing coordinates and of engine objects freed under the script.
#include <gtest/gtest.h>

#include "binding_fixture.h"
#include "core/scene/base_scene_object.h"
#include "core/scene/camera.h"

namespace kv {
namespace {

// A holder owning a node "Parent" at (10, 0, 0) with a camera "Child" under it.
struct TSceneFixture : ::testing::Test {
  TSceneFixture() {
    // The holder owns both scene objects, and deleting it frees them. Being the parent of the
    // camera is a separate relation, set up by AddChild below.
    auto* holder = new TComponent(nullptr);
    holder->SetName("Holder");
    parent = new TGLBaseSceneObject(holder);
    parent->SetName("Parent");
    child = new TGLCamera(holder);
    child->SetName("Child");
    parent->AddChild(child);
    parent->Position()->SetPoint(10, 0, 0);
    bind.Root = holder;
  }
  // Runs while bind still exists. A script that called FreeRoot has already set Root to null,
  // which makes this delete do nothing.
  ~TSceneFixture() override { delete bind.Root; }

  // The body is appended to declarations of p and c, so test scripts can use both at once. The
  // casts are needed because FindComponent returns a plain TComponent.
  std::string Run(const std::string& body) {
    return bind.Run(std::string(testing::kHelpers) + R"(
      var p, c: TGLBaseSceneObject;
      p := TGLBaseSceneObject(Root.FindComponent('Parent'));
      c := TGLBaseSceneObject(Root.FindComponent('Child'));
    )" + body);
  }

  testing::TBindingEngine bind;
  // Plain pointers to objects the holder owns; they dangle once a script has called FreeRoot.
  TGLBaseSceneObject* parent;
  TGLBaseSceneObject* child;
};

// Moving the child to x = 2 under a parent at 10 gives an absolute 12. The fourth component is set
// by the kind of coordinates, whatever the script passes: 1 for a position, 0 for a direction, so
// the 7 is dropped. Equals does compare it, hence True and then False. An angle of 370 is brought
// back to 10, and 0.1 returns as 0.100000001490116 because the engine stores single precision.
TEST_F(TSceneFixture, ScriptsMoveAndTurnSceneObjectsThroughTheirOwnCoordinates) {
  EXPECT_EQ(Run(R"(
    Print(B(Root.Components[1] is TGLBaseSceneObject) + ' ' + c.GetParentComponent.Name + ';');
    c.GetPosition.SetX(2);
    Print(V(c.GetAbsolutePosition) + ';');
    c.Position.AsVector := VectorMake(1, 2, 3, 0);
    c.Direction.SetAsVector(VectorMake(0, 0, 1, 7));
    Print(V(c.Position.AsVector) + ' ' + V(c.Direction.AsVector) + ' ' + c.Position.AsString + ';');
    Print(B(c.Position.Equals(VectorMake(1, 2, 3, 1))) + B(c.Position.Equals(VectorMake(1, 2, 3, 0))) + ';');
    c.PitchAngle := 370; Print(FloatToStr(c.PitchAngle) + ';');
    c.Position.X := 0.1; Print(FloatToStr(c.Position.X) + ';');
  )"),
            "True Parent;12 0 0 1;1 2 3 1 0 0 1 0 (1; 2; 3);TrueFalse;10;0.100000001490116;");
  EXPECT_FLOAT_EQ(child->Position()->X(), 0.1f);
  // Z still has the 3 from the earlier vector assignment, so writing X alone left the other
  // components untouched.
  EXPECT_FLOAT_EQ(child->Position()->Z(), 3);
  EXPECT_FLOAT_EQ(child->PitchAngle(), 10);
}

// Assigning the matrix also updates the position, and the absolute matrix adds the parent's 10 to
// give 14. After a zero vector is passed as direction, the direction reads 0 0 1 and not zero.
// Scale has 0 as its fourth component, so doubling it gives 2 2 2 0.
TEST_F(TSceneFixture, MatricesAndCoordinatesGoBothWays) {
  EXPECT_EQ(Run(R"(
    c.Matrix := CreateTranslationMatrix(VectorMake(4, 5, 6, 0));
    Print(V(c.Position.AsVector) + ';' + V(c.AbsoluteMatrix[3]) + ';');
    p.SetPosition(c.Position); Print(V(p.Position.AsVector) + ';');
    var zero: TGLCoordinates; zero := p.Position; zero.SetToZero;
    c.SetDirection(zero); Print(V(c.Direction.AsVector) + ';');
    c.Scale.Scale(2); p.SetScale(c.Scale); Print(V(p.Scale.AsVector));
  )"),
            "4 5 6 1;14 5 6 1;4 5 6 1;0 0 1 0;2 2 2 0");
}

// An object made by Create in a script is a plain component behind its class name, which is why
// AddChild refuses it. The FreeRoot case must come last: it deletes the holder, and the lines that
// Run puts in front need Root.
TEST_F(TSceneFixture, WrongArgumentsAndFreedObjectsAreRunTimeErrors) {
  struct TCase {
    const char* Script;
    const char* Message;
  } cases[] = {
      {"p.AddChild(nil);", "|AChild parameter is unassigned."},
      {"p.AddChild(TGLBaseSceneObject.Create(nil));", "|AChild parameter is not inheriting from TGLBaseSceneObject."},
      {"p.SetPosition(nil);", "|Value parameter is unassigned."},
      {"var pos: TGLCoordinates; pos := c.Position; FreeRoot; pos.GetX;", "|Invalid external object."},
  };
  for (const TCase& c : cases) {
    std::string out = Run(c.Script);
    EXPECT_NE(out.find(c.Message), std::string::npos) << c.Script << " -> " << out;
  }
  // Confirms that the last script really deleted the holder, so its error came from a freed
  // object.
  EXPECT_EQ(bind.Root, nullptr);
}

TEST_F(TSceneFixture, AddChildMovesTheObjectUnderItsNewParent) {
  // Owned by the holder like the others, so the fixture's destructor frees it.
  auto* other = new TGLBaseSceneObject(bind.Root);
  other->SetName("Other");
  EXPECT_EQ(Run("TGLBaseSceneObject(Root.FindComponent('Other')).AddChild(c);"), "");
  EXPECT_EQ(child->Parent(), other);
  // The old parent has to let go of the child as well; otherwise it would be listed under two
  // parents.
  EXPECT_EQ(parent->ChildCount(), 0);
}

}  // namespace
}  // namespace kv
