// The scene node without OpenGL: names, hierarchy, transform rules, matrices, measures, progress.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/scene/base_scene_object.h"
#include "core/scene/behaviours.h"
#include "core/scene/camera.h"
#include "core/scene/free_nodes.h"
#include "core/math/matrix_geometry.h"
#include "core/scene/scene_graph.h"
#include "platform/assertion.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

using Node = TGLBaseSceneObject;

// Owner of every node a test makes; frees them at the end.
struct NodeFixture : ::testing::Test {
  TComponent owner, otherOwner;
  // Names are unique per owner: `elsewhere` takes the second owner.
  Node* Make(Node* parent, const std::string& name, bool elsewhere = false) {
    auto* node = new Node(elsewhere ? &otherOwner : &owner);
    node->SetName(name);
    // The node is named before it is attached. A null parent leaves it as the root of its own
    // tree.
    if (parent) parent->AddChild(node);
    return node;
  }
};

// w is compared as well, so a point (w = 1) cannot pass for a direction (w = 0).
void ExpectVectorNear(const TVector4f& a, const TVector4f& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
  EXPECT_NEAR(a.w, b.w, eps);
}

using SceneNode = NodeFixture;

TEST_F(SceneNode, FindChildNamedPrefersADeeperMatchAndIgnoresCase) {
  Node* root = Make(nullptr, "Root");
  Node* a = Make(root, "Box");
  Node* b = Make(root, "B");
  Node* c = Make(b, "box", true);
  // The search goes down into the subtrees before it settles for a direct child, so "box" below
  // "B" beats the earlier "Box". A caller who means a direct child has to pass true.
  EXPECT_EQ(root->FindChildNamed("BOX"), c);        // a grandchild wins over the direct child
  EXPECT_EQ(root->FindChildNamed("BOX", true), a);  // direct only: the first direct match
  EXPECT_EQ(root->FindChildNamed("b"), b);
  EXPECT_EQ(root->FindChildNamed("Bo"), nullptr);
  EXPECT_EQ(c->FindChildNamed("anything"), nullptr);
  EXPECT_EQ(c->ChildCount(), 0);
  // An index outside the list gives null and does not throw, even when the node has no children.
  EXPECT_EQ(c->ChildAt(0), nullptr);
}

TEST_F(SceneNode, AddChildTakesTheChildFromItsFormerParent) {
  Node* first = Make(nullptr, "First");
  Node* second = Make(nullptr, "Second");
  Node* child = Make(first, "Child");
  second->AddChild(child);
  EXPECT_EQ(first->ChildCount(), 0);
  EXPECT_EQ(second->ChildIndex(child), 0);
  EXPECT_EQ(child->Parent(), second);
  // Make runs first and hangs "Other" under `first`; the insert then takes it away and places it
  // ahead of "Child".
  second->InsertChild(0, Make(first, "Other"));
  EXPECT_EQ(first->ChildCount(), 0);
  EXPECT_EQ(second->ChildAt(0)->Name(), "Other");
  child->SetIndex(99);  // clamped to the last place
  // With two children the last place is 1, so 99 becomes 1.
  EXPECT_EQ(child->Index(), 1);
  child->MoveUnder(nullptr);
  EXPECT_EQ(second->ChildCount(), 1);
  EXPECT_EQ(child->Parent(), nullptr);
}

TEST_F(SceneNode, ANodeUnderItselfOrItsOwnChildIsRefusedAndTheTreeStays) {
  Node* root = Make(nullptr, "Root");
  Node* branch = Make(root, "Branch");
  Node* leaf = Make(branch, "Leaf");
  // Putting a node below its own descendant would close a loop and cut the branch off from the
  // root. The checks below show the refusal comes before any link is changed.
  EXPECT_THROW(branch->MoveUnder(leaf), EAssertionFailed);
  EXPECT_THROW(branch->MoveUnder(branch), EAssertionFailed);
  EXPECT_THROW(leaf->AddChild(root), EAssertionFailed);
  EXPECT_THROW(branch->InsertChild(0, branch), EAssertionFailed);
  EXPECT_EQ(branch->Parent(), root);
  EXPECT_EQ(root->ChildIndex(branch), 0);
  EXPECT_EQ(leaf->Parent(), branch);
  EXPECT_EQ(root->Parent(), nullptr);
}

// Every way a tree grows deeper is refused past the most levels a node may lie below its root,
// the tree unchanged and no node left behind; up to them it grows.
TEST_F(SceneNode, NoWayOfGrowingATreeNestsANodeDeeperThanTheMostLevels) {
  Node* root = Make(nullptr, "Root");
  std::vector<Node*> chain{root};  // chain[d] lies d levels below the root
  while (int(chain.size()) <= Node::kMaxTreeDepth) chain.push_back(Make(chain.back(), ""));
  // The loop ends with kMaxTreeDepth + 1 nodes, so this one lies exactly at the limit and can take
  // no child.
  Node* deepest = chain.back();
  Node* pair = Make(nullptr, "Pair");  // a subtree one level high
  Make(pair, "PairChild");
  Node* loose = Make(nullptr, "Loose");
  // NewChildOfClass and CreateAsChild make a node before it can be attached. The count shows later
  // that a refused one did not stay with the owner.
  const int components = owner.ComponentCount();
  EXPECT_THROW(deepest->AddChild(loose), EInvalidOperation);
  EXPECT_THROW(deepest->InsertChild(0, loose), EInvalidOperation);
  EXPECT_THROW(loose->MoveUnder(deepest), EInvalidOperation);
  EXPECT_THROW(deepest->NewChildOfClass(Node::StaticClass()), EInvalidOperation);
  EXPECT_THROW(Node::CreateAsChild<Node>(deepest), EInvalidOperation);
  // The height of the moved subtree counts too: "Pair" itself would just fit at the limit, but
  // "PairChild" would lie one level below it.
  EXPECT_THROW(chain[Node::kMaxTreeDepth - 1]->AddChild(pair), EInvalidOperation);
  EXPECT_THROW(pair->AddChild(root), EInvalidOperation) << "the chain would hang one level lower";
  EXPECT_EQ(deepest->ChildCount(), 0);
  EXPECT_EQ(loose->Parent(), nullptr);
  EXPECT_EQ(pair->Parent(), nullptr);
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), components) << "a refused new node is freed again";
  // CanHold answers by the same rule as the adding calls without changing the tree. A single node
  // fits under depth limit - 1, and a subtree one level high needs a parent at limit - 2.
  EXPECT_TRUE(chain[Node::kMaxTreeDepth - 1]->CanHold(loose));
  EXPECT_FALSE(deepest->CanHold(loose));
  EXPECT_TRUE(chain[Node::kMaxTreeDepth - 2]->CanHold(pair));
  EXPECT_FALSE(chain[Node::kMaxTreeDepth - 1]->CanHold(pair));
  chain[Node::kMaxTreeDepth - 1]->AddChild(loose);
  chain[Node::kMaxTreeDepth - 2]->AddChild(pair);
  EXPECT_EQ(pair->FindChildNamed("PairChild")->Parent(), pair);
  EXPECT_EQ(root->FindChildNamed("PairChild"), pair->ChildAt(0)) << "found at the deepest level";
  // Taken out of the chain, the pair is a root again and goes anywhere shallow.
  chain[1]->AddChild(pair);
  EXPECT_EQ(pair->Parent(), chain[1]);
  // "Pair" now hangs under chain[1], so freeing the root takes it and its child along.
  root->Free();
  EXPECT_EQ(owner.FindComponent("PairChild"), nullptr);
}

TEST_F(SceneNode, StreamingHooksWalkAndRebuildTheTree) {
  TGLSceneGraph scene(&owner);
  Node* box = Make(scene.Objects(), "Box");
  Node* lid = Make(box, "Lid");
  Node* wheel = Make(box, "Wheel");
  auto* eye = new TGLCamera(&owner);
  eye->SetName("Eye");
  std::vector<std::string> streamed;
  auto collect = [&](TComponent* child) { streamed.push_back(child->Name()); };
  // GetChildren hands over the direct children in child order.
  box->GetChildren(collect, &owner);
  EXPECT_EQ(streamed, (std::vector<std::string>{"Lid", "Wheel"}));
  EXPECT_TRUE(lid->HasParent());
  EXPECT_EQ(lid->GetParentComponent(), box);

  // Read back into a scene: the camera under the camera root, the node under the object root.
  eye->SetParentComponent(&scene);
  wheel->SetParentComponent(&scene);
  EXPECT_EQ(eye->Parent(), scene.Cameras());
  EXPECT_EQ(wheel->Parent(), scene.Objects());
  EXPECT_EQ(wheel->Scene(), &scene);
  streamed.clear();
  scene.GetChildren(collect, &owner);
  // The scene reports the children of the object root before those of the camera root. "Lid" is
  // missing because it is a child of "Box", not of a root.
  EXPECT_EQ(streamed, (std::vector<std::string>{"Box", "Wheel", "Eye"}));
  scene.SetChildOrder(wheel, 0);
  box->SetChildOrder(wheel, 0);  // not its child: nothing
  EXPECT_EQ(scene.Objects()->ChildAt(0), wheel);

  // Under another node, then under nothing: out of the scene.
  wheel->SetParentComponent(lid);
  EXPECT_EQ(wheel->Parent(), lid);
  // The owner is a plain component, neither a node nor a scene, so the node ends up without a
  // parent. "Wheel" hangs under it and leaves the scene with it.
  lid->SetParentComponent(&owner);
  EXPECT_EQ(lid->Parent(), nullptr);
  EXPECT_FALSE(lid->HasParent());
  EXPECT_EQ(lid->Scene(), nullptr);
  EXPECT_EQ(wheel->Scene(), nullptr);
  EXPECT_EQ(box->ChildCount(), 0);
  // The detached "Lid" still holds "Wheel", and both go with this delete.
  delete lid;
}

TEST_F(SceneNode, RemoveChildKeepingChildrenMovesThemUp) {
  Node* root = Make(nullptr, "Root");
  Node* middle = Make(root, "Middle");
  Node* leaf = Make(middle, "Leaf");
  // With true, the leaf takes its place under the root. "Middle" is detached and left empty, but
  // it is not freed.
  root->RemoveChild(middle, true);
  EXPECT_EQ(leaf->Parent(), root);
  EXPECT_EQ(middle->ChildCount(), 0);
  EXPECT_EQ(root->ChildCount(), 1);
}

TEST_F(SceneNode, DestroyingANodeFreesItsSubtreeAndLeavesItsParent) {
  Node* root = Make(nullptr, "Root");
  Node* middle = Make(root, "Middle");
  Make(middle, "Leaf");
  middle->Free();
  EXPECT_EQ(root->ChildCount(), 0);
  // The leaf was never freed by name: it went with its parent and left the owner's list too.
  EXPECT_EQ(owner.FindComponent("Leaf"), nullptr);
}

// Enough nodes for the pick-name table to grow several times, freed out of order, so that names
// moved back into freed slots must still find their nodes.
TEST_F(SceneNode, PickNamesFindTheLivingNodesOnlyAfterScatteredFrees) {
  std::vector<Node*> nodes;
  for (int i = 0; i < 500; ++i) nodes.push_back(new Node(&owner));
  std::vector<unsigned> freedNames;
  // The step depends on i % 7, so the loop visits the indices 0, 1, 3, then 7, 8, 10 and so on:
  // three of every seven nodes go, 215 of the 500. The uneven gaps leave living and freed names
  // mixed in the table.
  for (size_t i = 0; i < nodes.size(); i += (i % 7) + 1) {
    // The name must be read while the node still lives.
    freedNames.push_back(nodes[i]->PickName());
    nodes[i]->Free();
    nodes[i] = nullptr;
  }
  for (Node* node : nodes)
    if (node) {
      EXPECT_EQ(Node::NodeOfPickName(node->PickName()), node);
    }
  // A freed name has to give null. Finding some other node would make a stale pick select the
  // wrong object.
  for (unsigned name : freedNames) EXPECT_EQ(Node::NodeOfPickName(name), nullptr);
  EXPECT_EQ(Node::NodeOfPickName(0), nullptr);  // never given
}

TEST_F(SceneNode, AngleWritesRotateByTheDifferenceAndStoreTheWrappedAngle) {
  Node* node = Make(nullptr, "N");
  node->SetPitchAngle(30);
  const TVector4f afterFirst = node->Direction()->AsVector();
  node->SetPitchAngle(30);  // unchanged: no second rotation
  EXPECT_EQ(node->Direction()->AsVector(), afterFirst);
  EXPECT_FLOAT_EQ(node->PitchAngle(), 30);
  // Pitching the +Z direction by 30 degrees gives it a height of sin 30 = 0.5. The sign is left
  // open by taking the absolute value.
  EXPECT_NEAR(std::abs(afterFirst.y), std::sin(DegreesToRadians(30)), 1e-5f);
  // 190 is stored as 190 - 360 = -170. The rotation applied is the difference from the 30 already
  // there, not the full 190.
  node->SetPitchAngle(190);
  EXPECT_FLOAT_EQ(node->PitchAngle(), -170);
  // Direction and Up stay unit and orthogonal.
  EXPECT_NEAR(node->Direction()->Magnitude(), 1, 1e-5f);
  EXPECT_NEAR(VectorDotProduct(node->Direction()->AsVector(), node->Up()->AsVector()), 0, 1e-5f);
}

TEST_F(SceneNode, PitchTurnAndRollStoreTheAngleReadFromTheNewAxes) {
  Node* node = Make(nullptr, "N");
  node->Pitch(30);
  // The pitch read back from the direction's elevation matches the rotation applied.
  EXPECT_NEAR(std::abs(node->PitchAngle()), 30, 1e-3f);
  node->ResetRotations();
  // The direction is the axis of a roll, so it stays +Z while Up turns around it.
  node->Roll(90);
  EXPECT_EQ(node->PitchAngle(), 0);
  EXPECT_NEAR(std::abs(node->RollAngle()), 90, 1e-3f);
  ExpectVectorNear(node->Direction()->AsVector(), {0, 0, 1, 0});
  node->ResetRotations();
  node->Turn(90);
  // A turn goes around Up, which therefore stays, while 90 degrees bring the direction from Z onto
  // the X axis.
  ExpectVectorNear(node->Up()->AsVector(), {0, 1, 0, 0});
  EXPECT_NEAR(std::abs(node->Direction()->X()), 1, 1e-5f);
}

TEST_F(SceneNode, AngleWritesWhileLoadingOnlyStore) {
  Node* node = Make(nullptr, "N");
  // Between Loading and Loaded an angle write must not rotate the node, so the direction keeps its
  // value although the angle reads 45.
  node->Loading();
  node->SetTurnAngle(45);
  EXPECT_FLOAT_EQ(node->TurnAngle(), 45);
  ExpectVectorNear(node->Direction()->AsVector(), {0, 0, 1, 0});
  node->Loaded();
}

TEST_F(SceneNode, DirectionAndUpAreRepairedToAnOrthonormalPair) {
  struct Case {
    TVector4f direction;  // written through the coordinates
    TVector4f expectedDirection, expectedUp;
  };
  // In the third case the side is (0, 0, 1) x (0, 1, 0) = (-1, 0, 0), and side x direction gives
  // the new Up (0, 0, -1). In the last, Up loses its part along the direction: (0, 1, 0) - 0.5 (1,
  // 1, 0) = (-0.5, 0.5, 0), then normalised.
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}},   // a null direction becomes +Z
      {{0, 0, 5, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}},   // normalised
      {{0, 3, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}},  // parallel to Up: side from (0, 0, 1) x Up
      {{1, 1, 0, 0}, {0.70711f, 0.70711f, 0, 0}, {-0.70711f, 0.70711f, 0, 0}},
  };
  for (const Case& c : cases) {
    Node* node = Make(nullptr, "");
    // A write through the coordinates stores even a null vector, so the repair has to mend it
    // afterwards; the property write further down ignores it instead.
    node->Direction()->SetAsVector(c.direction);
    ExpectVectorNear(node->Direction()->AsVector(), c.expectedDirection);
    ExpectVectorNear(node->Up()->AsVector(), c.expectedUp);
  }
  Node* node = Make(nullptr, "Kept");
  node->SetDirection({0, 0, 0, 0});  // the property write ignores a null vector
  ExpectVectorNear(node->Direction()->AsVector(), {0, 0, 1, 0});
  // The vector just written is kept and the other one gives way. Here (0, 0, 1) x Up is null as
  // well, so the first fallback yields no side and the direction ends up as +X.
  node->Up()->SetAsVector({0, 0, 1, 0});  // Up parallel to Direction: both fallbacks
  ExpectVectorNear(node->Up()->AsVector(), {0, 0, 1, 0});
  ExpectVectorNear(node->Direction()->AsVector(), {1, 0, 0, 0});
}

TEST_F(SceneNode, AbsoluteAndInverseMatricesUnderScaledAndRotatedParents) {
  Node* parent = Make(nullptr, "Parent");
  parent->SetPositionXYZ(10, 0, 0);
  parent->SetScale({2, 2, 2, 0});
  parent->Turn(90);
  Node* child = Make(parent, "Child");
  child->SetPositionXYZ(0, 0, 1);
  child->SetScale({1, 3, 1, 0});
  // The child's origin: (0, 0, 1) scaled by 2, turned with the parent, moved by 10 on X.
  const TVector4f expected = VectorTransform({0, 0, 1, 1}, parent->AbsoluteMatrix());
  ExpectVectorNear(child->AbsolutePosition(), expected);
  // The child lies 1 unit away in its parent's space, and the parent's scale of 2 makes that 2 in
  // the world. The child's own scale has no part in its position.
  EXPECT_NEAR(VectorDistanceXYZ(child->AbsolutePosition(), parent->AbsolutePosition()), 2, 1e-5f);
  // Rows are compared with the identity, so an inverse that forgot the parent's scale or the
  // child's uneven one would show here.
  const TMatrix product = MatrixMultiply(child->AbsoluteMatrix(), child->InvAbsoluteMatrix());
  for (int i = 0; i < 4; ++i) ExpectVectorNear(product[i], IdentityHmgMatrix[i]);
  const TVector4f p{1, 2, 3, 1};
  ExpectVectorNear(child->WorldToLocal(child->LocalToWorld(p)), p, 1e-3f);
  // A moved parent makes the cached child matrices stale.
  parent->SetPositionXYZ(0, 0, 0);
  // With the parent at the origin the child must be 2 units from it. A stale matrix would still
  // contain the old offset of 10.
  EXPECT_NEAR(VectorMagnitudeXYZ(child->AbsolutePosition()), 2, 1e-5f);
}

TEST_F(SceneNode, FastAndFullInversesAgreeForARigidTransform) {
  Node* parent = Make(nullptr, "Parent");
  parent->SetPositionXYZ(1, 2, 3);
  parent->Pitch(20);
  Node* rigid = Make(parent, "Rigid");
  rigid->SetPositionXYZ(-4, 5, 6);
  rigid->Turn(35);
  Node* scaled = Make(parent, "Scaled");
  scaled->Assign(rigid);
  // The factor still differs from 1 as a float, but its effect lies far below the tolerance, so
  // both ways of inverting can be compared on what is in effect the same transform.
  scaled->SetScale({1, 1, 1.0000001f, 0});  // not exactly one: the full inverse
  const TMatrix fast = rigid->InvAbsoluteMatrix(), full = scaled->InvAbsoluteMatrix();
  for (int i = 0; i < 4; ++i) ExpectVectorNear(fast[i], full[i], 1e-4f);
}

TEST_F(SceneNode, MatrixWriteTakesAxesAndScaleFromTheRows) {
  Node* node = Make(nullptr, "N");
  TMatrix m = CreateScaleMatrix({2, 3, 4, 0});
  m[3] = {5, 6, 7, 1};
  // The length of each of the first three rows becomes a scale factor, here 2, 3 and 4; the rows
  // divided by it are the axes, and the last row is the position.
  node->SetMatrix(m);
  ExpectVectorNear(node->Scale()->AsVector(), {2, 3, 4, 0});
  ExpectVectorNear(node->Position()->AsVector(), {5, 6, 7, 1});
  // Building the matrix again from the separate values must return the one written.
  const TMatrix& rebuilt = node->Matrix();
  for (int i = 0; i < 4; ++i) ExpectVectorNear(rebuilt[i], m[i]);
}

// The local matrix a fresh node builds from the same direction, up, scale and position.
TMatrix FreshMatrixOf(Node& node) {
  // The new node has no matrix built from earlier axes, so its result depends on the four copied
  // values alone. It has no owner and ends with this function, hence the return by value.
  Node fresh;
  fresh.Direction()->Initialize(node.Direction()->AsVector());
  fresh.Up()->Initialize(node.Up()->AsVector());
  fresh.Scale()->Initialize(node.Scale()->AsVector());
  fresh.Position()->Initialize(node.Position()->AsVector());
  return fresh.Matrix();
}

TEST_F(SceneNode, AMoveAfterAnyChangeOfTheAxesRebuildsThemAsAFreshNodeWould) {
  // Each entry is one way to change the axes or the scale. The name serves as the node's name and
  // as the trace shown on a failure.
  const struct {
    const char* name;
    void (*change)(Node&);
  } changes[] = {
      {"None", [](Node&) {}},
      {"Direction", [](Node& n) { n.SetDirection({1, 0.5f, 0, 0}); }},
      {"Up", [](Node& n) { n.SetUp({0.3f, 1, 0.2f, 0}); }},
      {"Scale", [](Node& n) { n.SetScale({2, -1, 0.5f, 0}); }},
      {"Pitch", [](Node& n) { n.Pitch(20); }},
      {"Turn", [](Node& n) { n.Turn(-35); }},
      {"Roll", [](Node& n) { n.Roll(50); }},
      {"TurnAngle", [](Node& n) { n.SetTurnAngle(70); }},
      {"Rotation", [](Node& n) { n.Rotation()->SetAsVector({10, 20, 30, 0}); }},
      {"ResetRotations", [](Node& n) { n.ResetRotations(); }},
      {"Matrix", [](Node& n) {
         // This write changes rotation, scale and position at once: 0.7 radians around Y, the
         // first axis stretched to 3, and a new last row.
         TMatrix m = CreateRotationMatrix(TVector4f{0, 1, 0, 0}, 0.7f);
         m[0] = VectorScale(m[0], 3);
         m[3] = {1, 2, 3, 1};
         n.SetMatrix(m);
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    Node* node = Make(nullptr, c.name);
    // A slanted direction and an uneven scale make sure that axes left over from an earlier state
    // give different numbers.
    node->SetDirection({0.2f, 0, 1, 0});
    node->SetScale({1.5f, 1, 1, 0});
    // The matrix is built before the change so that there is an older result which the change must
    // replace.
    node->Matrix();
    c.change(*node);
    node->Matrix();  // built once with the new axes, or not at all
    c.change(*node);
    // The moves follow the second change with no read in between. A move that updated just the
    // position row would keep the outdated axes.
    node->SetPositionXYZ(4, -2, 9);
    node->TranslateXYZ(0.25f, 0, 0);
    // The values are compared exactly, without a tolerance, so both nodes have to arrive at them
    // by the same arithmetic.
    const TMatrix built = node->Matrix(), expected = FreshMatrixOf(*node);
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(built[i][k], expected[i][k]) << "row " << i << " column " << k;
  }
}

TEST_F(SceneNode, MoveListenersAreToldInTheOrderAddedAfterRemovals) {
  struct TLog final : TGLMoveListener {
    TLog(std::vector<std::string>& lines, const char* name) : Lines(&lines), Name(name) {}
    std::vector<std::string>* Lines;
    std::string Name;
    void ObjectMoved(TGLBaseSceneObject* object) override { Lines->push_back(Name + " " + object->Name()); }
  };
  std::vector<std::string> lines;
  TLog a(lines, "a"), b(lines, "b"), c(lines, "c"), d(lines, "d");
  Node* parent = Make(nullptr, "P");
  Node* child = Make(parent, "C");
  parent->AddMoveListener(&a);
  parent->AddMoveListener(&b);
  parent->AddMoveListener(&c);
  child->AddMoveListener(&d);
  // Both matrices are read first, so that the move finds them built. The lambda returns a copy of
  // the lines, which the next call clears.
  auto move = [&] {
    lines.clear();
    parent->Matrix();
    child->AbsoluteMatrixRef();
    parent->TranslateXYZ(1, 0, 0);
    return lines;
  };
  // Moving the parent moves the child in the world, so the child's listener is told too, after
  // those of the parent.
  EXPECT_EQ(move(), (std::vector<std::string>{"a P", "b P", "c P", "d C"}));
  parent->RemoveMoveListener(&a);
  parent->RemoveMoveListener(&d);  // not one of the parent's: nothing
  EXPECT_EQ(move(), (std::vector<std::string>{"b P", "c P", "d C"}));
  parent->RemoveMoveListener(&c);
  parent->AddMoveListener(&a);
  // A listener added again goes to the end of the list and does not get its old place back.
  EXPECT_EQ(move(), (std::vector<std::string>{"b P", "a P", "d C"}));
  // The listeners are locals while the nodes live on in the fixture's owner, so each is taken off
  // before it goes.
  parent->RemoveMoveListener(&b);
  parent->RemoveMoveListener(&a);
  child->RemoveMoveListener(&d);
  EXPECT_EQ(move(), std::vector<std::string>{});
}

TEST_F(SceneNode, MeasuresAndRayTest) {
  Node* a = Make(nullptr, "A");
  a->SetPositionXYZ(0, 0, -10);
  a->SetScale({2, 2, 2, 0});
  EXPECT_EQ(a->DistanceToObject(nullptr), 0);
  // The distance of 10 comes back as 100; a caller who wants a length must take the root.
  EXPECT_FLOAT_EQ(a->DistanceToPoint({0, 0, 0, 1}), 100);  // squared, for sorting
  // Half extents of 0.5 scaled by 2 give 1 on each axis, hence a radius of sqrt(3).
  EXPECT_NEAR(a->BoundingRadius(), std::sqrt(3.0f), 1e-5f);
  TVector4f point, normal;
  // A ray of any length finds the front of the bounding sphere.
  ASSERT_TRUE(a->IntersectRay({0, 0, 0, 1}, {0, 0, -5, 0}, &point, &normal));
  // The front lies at -10 + 1.732 = -8.268. The ray's length of 5 must not shorten its reach or
  // scale the hit.
  ExpectVectorNear(point, {0, 0, -10 + std::sqrt(3.0f), 1});
  ExpectVectorNear(normal, {0, 0, 1, 0});
  EXPECT_FALSE(a->IntersectRay({0, 0, 0, 1}, {0, 0, 1, 0}));
  EXPECT_TRUE(a->ContainsPoint({0.9f, -0.9f, -10.9f, 1}));
  // x = 1.1 is inside the bounding sphere of radius 1.73 but outside the box, whose half extent is
  // 1. The box decides.
  EXPECT_FALSE(a->ContainsPoint({1.1f, 0, -10, 1}));
  Node* child = Make(a, "Child");
  child->SetPositionXYZ(3, 0, 0);
  const TAABB box = a->BoundingBoxWithChildren();
  // The child reaches from 2.5 to 3.5 on X in its parent's space, and the parent's scale doubles
  // that to 7. The lower end is the parent's own: -0.5 x 2 = -1.
  EXPECT_NEAR(box.max.x, 2 * 3.5f, 1e-5f);
  EXPECT_NEAR(box.min.x, -1, 1e-5f);
}

TEST_F(SceneNode, SilhouetteIsADiscOfTwentyOneEdges) {
  Node* node = Make(nullptr, "N");
  TGLSilhouetteParameters parameters;
  parameters.SeenFrom = {0, 0, 10};
  parameters.CappingRequired = true;
  const auto silhouette = node->BuildSilhouette(parameters);
  // 21 rim points and one centre make 22 vertices. Each edge takes two indices, 42 in all, and the
  // cap takes one triangle per edge, 63.
  ASSERT_EQ(silhouette->Vertices.size(), 22u);
  EXPECT_EQ(silhouette->Indices.size(), 42u);
  EXPECT_EQ(silhouette->CapIndices.size(), 63u);
  const float radius = VectorMagnitudeXYZ(silhouette->Vertices[0]);
  EXPECT_TRUE(std::isfinite(radius));
  EXPECT_GT(radius, 0.98f * std::sqrt(0.75f));  // seen from outside the sphere: a bit larger
  // A style outside the enum is refused by an assertion instead of giving an empty outline.
  parameters.Style = TGLSilhouetteStyle(7);
  EXPECT_THROW(node->BuildSilhouette(parameters), EAssertionFailed);
}

TEST_F(SceneNode, OrbitAroundNeverCrossesThePole) {
  Node* centre = Make(nullptr, "Centre");
  Node* orbiter = Make(nullptr, "Orbiter");
  orbiter->SetPositionXYZ(0, 0, 10);
  // The orbit stops 0.025 radians short of the pole. Past it the sides would swap, and at the pole
  // itself the turn would be undefined.
  orbiter->OrbitAround(centre, -170, 0);  // far beyond the pole
  const TVector4f p = orbiter->AbsolutePosition();
  EXPECT_NEAR(VectorMagnitudeXYZ(p), 10, 1e-3f);
  // p.y / 10 is the cosine of the angle from the vertical, so the arccosine gives the distance to
  // the pole in radians.
  EXPECT_NEAR(std::acos(p.y / 10), 0.025f, 1e-3f);
  // A null centre leaves the node where it is.
  orbiter->OrbitAround(nullptr, 10, 10);
  EXPECT_EQ(orbiter->AbsolutePosition(), p);
}

TEST_F(SceneNode, UnbalancedEndUpdateAsserts) {
  Node* node = Make(nullptr, "N");
  node->BeginUpdate();
  node->EndUpdate();
  // The first pair has brought the count back to zero, so one more end would make it negative.
  EXPECT_THROW(node->EndUpdate(), EAssertionFailed);
}

// Records the progress order.
std::vector<std::string> progressLog;

// Does not override HasPerFrameWork, so the default applies and a node holding one is stepped.
class LoggingBehaviour : public TGLBehaviour {
  KV_XCOLLECTION_ITEM(LoggingBehaviour)
public:
  void AdvanceTime(double, double) override { progressLog.push_back("behaviour " + Name()); }
};
KV_REGISTER_XCOLLECTION_ITEM(LoggingBehaviour, TGLBehaviour)

class LoggingEffect : public TGLObjectPostEffect {
  KV_XCOLLECTION_ITEM(LoggingEffect)
public:
  void AdvanceTime(double, double) override { progressLog.push_back("effect " + Name()); }
};
KV_REGISTER_XCOLLECTION_ITEM(LoggingEffect, TGLObjectPostEffect)

TEST_F(SceneNode, ProgressRunsChildrenLastFirstThenBehavioursEffectsAndTheEvent) {
  progressLog.clear();
  Node* root = Make(nullptr, "Root");
  for (const char* name : {"C1", "C2"}) {
    Node* child = Make(root, name);
    child->SetOnProgress([name](TObject*, double, double) { progressLog.push_back(name); });
  }
  // The behaviours run in the order they were added, unlike the children, which run last first.
  XCollectionItemClassOf<LoggingBehaviour>()->Create(&root->Behaviours())->SetName("b1");
  XCollectionItemClassOf<LoggingBehaviour>()->Create(&root->Behaviours())->SetName("b2");
  root->Effects().AddEffectOfClass(XCollectionItemClassOf<LoggingEffect>())->SetName("e1");
  double seenDelta = 0, seenTime = 0;
  root->SetOnProgress([&](TObject* sender, double delta, double time) {
    // The sender is the stepping node itself. Both times arrive unchanged, which is why they can
    // be compared exactly below.
    EXPECT_EQ(sender, root);
    seenDelta = delta;
    seenTime = time;
    progressLog.push_back("root");
  });
  root->AdvanceTime(0.25, 3.5);
  EXPECT_EQ(progressLog, (std::vector<std::string>{"C2", "C1", "behaviour b1", "behaviour b2", "effect e1", "root"}));
  EXPECT_EQ(seenDelta, 0.25);
  EXPECT_EQ(seenTime, 3.5);
}

// A behaviour that says it has nothing to do each frame, as a static collider does.
class IdleBehaviour : public TGLBehaviour {
  KV_XCOLLECTION_ITEM(IdleBehaviour)
public:
  void AdvanceTime(double, double) override { progressLog.push_back("idle " + Name()); }
  // This alone does not get a node stepped. AdvanceTime still logs, so the test can see when it is
  // called all the same.
  bool HasPerFrameWork() const override { return false; }
};
KV_REGISTER_XCOLLECTION_ITEM(IdleBehaviour, TGLBehaviour)

TEST_F(SceneNode, ProgressReachesOnlySubtreesWithWorkInTheSameOrder) {
  progressLog.clear();
  Node* root = Make(nullptr, "Root");
  auto logAs = [](const std::string& name) {
    return [name](TObject*, double, double) { progressLog.push_back(name); };
  };
  Node* handler = Make(root, "Handler");
  handler->SetOnProgress(logAs("handler"));
  Node* idle = Make(root, "Idle");
  XCollectionItemClassOf<IdleBehaviour>()->Create(&idle->Behaviours())->SetName("i");
  // "Outer" and "Middle" have nothing to do themselves, but the walk must pass through them to
  // reach "Deep".
  Node* deep = Make(Make(Make(root, "Outer"), "Middle"), "Deep");
  deep->SetOnProgress(logAs("deep"));
  Node* stepping = Make(root, "Stepping");
  XCollectionItemClassOf<LoggingBehaviour>()->Create(&stepping->Behaviours())->SetName("s");
  // A behaviour without per-frame work does not count, so this node is left out. The root counts
  // because of work further down.
  EXPECT_FALSE(idle->HasPerFrameWork());
  EXPECT_TRUE(root->HasPerFrameWork());
  root->AdvanceTime(0.1, 1);
  // The children go from last to first: "Stepping", then "Outer" with "Deep" inside, then past
  // "Idle" to "Handler".
  EXPECT_EQ(progressLog, (std::vector<std::string>{"behaviour s", "deep", "handler"}));

  // Work that goes, comes, moves or leaves the tree is followed up to the root.
  progressLog.clear();
  // "Deep" was the sole worker of its branch, so "Outer", child 2 of the root, must stop reporting
  // work as well.
  deep->SetOnProgress(nullptr);
  EXPECT_FALSE(root->ChildAt(2)->HasPerFrameWork());
  stepping->Behaviours().RemoveAll();
  idle->SetOnProgress(logAs("idle node"));
  // "Handler" moves to the last place and so steps first; its work must still be found at the new
  // index.
  handler->SetIndex(3);
  root->AdvanceTime(0.1, 2);
  // A node that steps runs all its behaviours, as before.
  EXPECT_EQ(progressLog, (std::vector<std::string>{"handler", "idle i", "idle node"}));
  // The handler keeps its own work while it is detached, but the root must no longer count it.
  // Adding it again has to bring that work back up to the root.
  root->RemoveChild(handler, false);
  idle->SetOnProgress(nullptr);
  EXPECT_FALSE(root->HasPerFrameWork());
  root->AddChild(handler);
  EXPECT_TRUE(root->HasPerFrameWork());
  // Deleting a node must take its work off its ancestors just as removing it does.
  delete handler;
  EXPECT_FALSE(root->HasPerFrameWork());
}

// Told of a node's going: whether it was still in its parent then.
class TPlaceWatch : public TComponent {
public:
  void Notification(TComponent* component, TOperation operation) override {
    // The parent is read during the notice itself, as later the node is gone. The cast holds
    // because this test subscribes to nodes alone.
    if (operation == opRemove) seenInPlace.push_back(static_cast<Node*>(component)->Parent() != nullptr);
    TComponent::Notification(component, operation);
  }
  std::vector<bool> seenInPlace;
};

// Nodes freed at once under two owners, one inside another freed with it, busy ones among them:
// each subscriber hears of its node in place, and the tree, the owners' names and the per-frame
// work are left as freeing them one by one leaves them.
TEST_F(SceneNode, NodesFreedAtOnceLeaveTheTreeAndOwnersAsFreedOneByOne) {
  progressLog.clear();
  Node* root = Make(nullptr, "Root");
  std::vector<Node*> kept, freed;
  for (int i = 0; i < 60; ++i) {
    // Odd numbers go to the second owner, so both owners have to drop names in the same call.
    Node* node = Make(root, "N" + std::to_string(i), i % 2 == 1);
    // Every fifth node has work and every fourth, from N3 on, is kept. That leaves 15 kept and 45
    // freed, with busy nodes on both sides.
    if (i % 5 == 0) node->SetOnProgress([i](TObject*, double, double) { progressLog.push_back(std::to_string(i)); });
    (i % 4 == 3 ? kept : freed).push_back(node);
  }
  Node* inner = Make(freed[0], "Inner");         // freed with its listed parent, listed after it
  Node* innerFirst = Make(freed[1], "InnerFirst");  // listed before its parent
  Node* innerKept = Make(kept[0], "InnerKept");  // leaves its kept parent
  Node* unlisted = Make(freed[2], "Unlisted");   // goes with its parent's subtree
  innerKept->SetOnProgress([](TObject*, double, double) { progressLog.push_back("inner kept"); });
  TPlaceWatch watch;
  for (Node* node : {freed[3], inner, unlisted}) node->FreeNotification(&watch);
  // The list names a child before its parent and another after it. Either way each node must be
  // freed once, although its parent's going would take it along.
  std::vector<Node*> listed{innerFirst};
  listed.insert(listed.end(), freed.begin(), freed.end());
  listed.push_back(inner);
  listed.push_back(innerKept);
  FreeNodes(listed);

  // N4 and "Inner" are in the list and hear while still under their parents. "Unlisted" goes with
  // N2, so by the time of its notice it has no parent any more.
  EXPECT_EQ(watch.seenInPlace, (std::vector<bool>{true, true, false}));  // the unlisted one: with its parent
  ASSERT_EQ(root->ChildCount(), int(kept.size()));
  for (int i = 0; i < root->ChildCount(); ++i) {
    // The kept children close up in their old order, and the index lookup must agree with the list
    // after the gaps are gone.
    EXPECT_EQ(root->ChildAt(i), kept[size_t(i)]);
    EXPECT_EQ(root->ChildIndex(kept[size_t(i)]), i);
  }
  EXPECT_EQ(kept[0]->ChildCount(), 0);
  for (const char* name : {"N0", "N1", "Inner", "InnerFirst", "InnerKept", "Unlisted"}) {
    // Both owners are asked for each name, as the freed nodes were spread over the two.
    EXPECT_EQ(owner.FindComponent(name), nullptr) << name;
    EXPECT_EQ(otherOwner.FindComponent(name), nullptr) << name;
  }
  // The root and the 15 kept nodes remain, 16 components in all.
  EXPECT_EQ(owner.ComponentCount() + otherOwner.ComponentCount(), 1 + int(kept.size()));
  // Only the kept busy nodes step (15, 35 and 55), and a free of one is followed as before.
  root->AdvanceTime(0.1, 1);
  EXPECT_EQ(progressLog, (std::vector<std::string>{"55", "35", "15"}));
  // Once the kept nodes have no handlers, the root must report no work. Work of a freed node still
  // counted would keep this true.
  for (Node* node : kept) node->SetOnProgress(nullptr);
  EXPECT_FALSE(root->HasPerFrameWork());
  // An empty list is allowed and changes nothing.
  FreeNodes(std::vector<Node*>{});
  root->Free();
  EXPECT_EQ(owner.ComponentCount() + otherOwner.ComponentCount(), 0);
}

TEST_F(SceneNode, AStepThatFreesAndAddsSiblingsLeavesTheWalkOnTheChildrenBelow) {
  progressLog.clear();
  Node* root = Make(nullptr, "Root");
  auto logAs = [](const std::string& name) {
    return [name](TObject*, double, double) { progressLog.push_back(name); };
  };
  std::vector<Node*> children;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    children.push_back(Make(root, name));
    children.back()->SetOnProgress(logAs(name));
  }
  // D frees E, stepped already, and adds F, which steps from the next frame on.
  children[3]->SetOnProgress([&](TObject*, double, double) {
    progressLog.push_back("D");
    // The handler runs again in the second frame, when E is already gone. The null mark keeps it
    // from deleting E twice and adding another "F".
    if (children[4]) {
      delete children[4];
      children[4] = nullptr;
      // "F" lands at index 4, where "E" was. The walk goes downwards and has passed that index, so
      // it goes on with "C" and does not visit "F" in this frame.
      Make(root, "F")->SetOnProgress(logAs("F"));
    }
  });
  root->AdvanceTime(0.1, 1);
  EXPECT_EQ(progressLog, (std::vector<std::string>{"E", "D", "C", "B", "A"}));
  progressLog.clear();
  root->AdvanceTime(0.1, 2);
  // From this frame on "F" is the last child and so the first to step.
  EXPECT_EQ(progressLog, (std::vector<std::string>{"F", "D", "C", "B", "A"}));
}

TEST_F(SceneNode, BehavioursAndEffectsRefuseEachOthersClasses) {
  Node* node = Make(nullptr, "N");
  // This asks without creating the list, unlike the access on the next line.
  EXPECT_FALSE(node->HasBehaviours());
  EXPECT_EQ(node->Behaviours().Count(), 0);  // created empty on first access
  EXPECT_FALSE(node->Behaviours().AcceptsItemClass(XCollectionItemClassOf<LoggingEffect>()));
  EXPECT_FALSE(node->Effects().AcceptsItemClass(XCollectionItemClassOf<LoggingBehaviour>()));
  // The list checks the class itself, so a behaviour class asserts even when a caller has not
  // asked AcceptsItemClass first.
  EXPECT_THROW(node->Effects().AddEffectOfClass(XCollectionItemClassOf<LoggingBehaviour>()), EAssertionFailed);
  TGLBaseBehaviour* b = static_cast<TGLBaseBehaviour*>(
      XCollectionItemClassOf<LoggingBehaviour>()->Create(&node->Behaviours()));
  // An item created in the list finds its node through that list, with no separate call to set it.
  EXPECT_EQ(b->OwnerObject(), node);
  EXPECT_EQ(node->Behaviours().GetNamePath(), "N.Behaviours");
}

TEST_F(SceneNode, AssignCopiesTransformOptionsAndSubtree) {
  Node* source = Make(nullptr, "Source");
  source->SetPositionXYZ(1, 2, 3);
  source->SetTurnAngle(30);
  source->SetVisible(false);
  source->SetTagFloat(2.5f);
  // The inner Make returns "Kid", which becomes the parent of "GrandKid": two levels for Assign to
  // copy.
  Make(Make(source, "Kid"), "GrandKid");
  Node* copy = Make(nullptr, "Copy");
  // The copy shares its owner with the source.
  copy->Assign(source);
  ExpectVectorNear(copy->Position()->AsVector(), {1, 2, 3, 1});
  EXPECT_FLOAT_EQ(copy->TurnAngle(), 30);
  EXPECT_FALSE(copy->Visible());
  EXPECT_EQ(copy->TagFloat(), 2.5f);
  ASSERT_EQ(copy->ChildCount(), 1);
  EXPECT_EQ(copy->ChildAt(0)->ChildCount(), 1);
  // The source still has its child, so the subtree was copied and not moved over.
  EXPECT_EQ(source->ChildCount(), 1);
}

}  // namespace
}  // namespace kv
