// The collision engine: setters, sub-steps, layers, bodies under gravity, events and archives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../core/archive_test_support.h"
#include "collision/dce_colliders.h"
#include "collision/dce_gathering.h"
#include "collision/dce_manager.h"
#include "collision/ellipsoid_sweep.h"
#include "core/persist/binary_archive.h"
#include "core/scene/base_scene_object.h"
#include "platform/streams.h"

namespace kv {
namespace {

// Checks the collision engine by building small scenes and comparing where bodies end, which
// events fire and how much friction a move returns. The fixture's helpers create named objects
// under root_ and register their colliders with manager_; a test then moves a body directly with
// MoveBodyBy or through time with StepMotion and AdvanceTime. The objects belong to root_, so the
// raw pointers last until a test deletes them. root_ is declared before manager_, so the manager
// is destroyed while the colliders still exist. The DCEBox tests build their own scenes and
// compare two runs for exact equality.
class DCE : public ::testing::Test {
protected:
  DCE() : root_(std::make_unique<TGLBaseSceneObject>()), manager_(std::make_unique<TGLDCEManager>()) {}

  TGLBaseSceneObject* Node(const std::string& name, TAffineVector3f position) {
    auto* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root_.get());
    node->SetName(name);
    node->SetPositionXYZ(position.x, position.y, position.z);
    return node;
  }
  // Box sizes are full edges while body sizes are radii. A box of size 1 at x = 2 has its near
  // face at 1.5, so a body of radius 0.5 coming from the origin stops with its centre near x = 1.
  // Many expectations below rest on this.
  TGLDCEStatic* Box(const std::string& name, TAffineVector3f position, TAffineVector3f size) {
    TGLDCEStatic* item = FindOrAddDCEStatic(Node(name, position)->Behaviours());
    item->SetShape(csBox);
    item->SetSize({size.x, size.y, size.z, 0});
    item->SetManager(manager_.get());
    return item;
  }
  TGLDCEDynamic* Body(const std::string& name, TAffineVector3f position, float radius = 0.5f) {
    TGLDCEDynamic* body = FindOrAddDCEDynamicOfObject(Node(name, position));
    body->SetSize({radius, radius, radius, 0});
    body->SetManager(manager_.get());
    return body;
  }
  static TAffineVector3f PositionOf(TGLDCECollider* item) { return VectorToAffine(item->OwnerObject()->AbsolutePosition()); }

  std::unique_ptr<TGLBaseSceneObject> root_;
  std::unique_ptr<TGLDCEManager> manager_;
};

TEST_F(DCE, SettersClampTheirValues) {
  TGLDCEStatic* item = Box("Wall", {}, {1, 1, 1});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in, friction, bounce;
  };
  // Friction is held to 0..100 and the bounce factor to 0..1, which is why 1.5 passes unchanged as
  // friction but becomes 1 as bounce. Not-a-number ends as 0 in both, a case that a plain pair of
  // comparisons could let through.
  for (const Case& c : {Case{250, 100, 1}, Case{-3, 0, 0}, Case{1.5f, 1.5f, 1}, Case{nan, 0, 0}, Case{0.25f, 0.25f, 0.25f}}) {
    SCOPED_TRACE(c.in);
    item->SetFriction(c.in);
    item->SetBounceFactor(c.in);
    EXPECT_EQ(item->Friction(), c.friction);
    EXPECT_EQ(item->BounceFactor(), c.bounce);
  }
  // Size components of zero or less are raised to 0.1, so no collider gets an empty or inverted
  // extent.
  item->SetSize({2, 0, -1, 0});
  EXPECT_EQ(item->Size()->AsAffineVector(), (TAffineVector3f{2, 0.1f, 0.1f}));
  // The world scale treats negatives differently from the size: -2 becomes 2 by its magnitude, and
  // only a scale of 0 is replaced by the minimum 0.001.
  for (const auto& [in, out] : std::vector<std::pair<float, float>>{{0, 0.001f}, {-2, 2}, {3, 3}}) {
    manager_->SetWorldScale(in);
    EXPECT_EQ(manager_->WorldScale(), out) << in;
  }
  manager_->SetWorldDirection({0, 3, 0, 0});
  EXPECT_EQ(manager_->WorldDirection()->AsAffineVector(), (TAffineVector3f{0, 1, 0}));
}

TEST_F(DCE, LongMovesAreCutIntoSubStepsOfAtMostTwoPointOneRadii) {
  // Four full steps cover 4 * 2.1 = 8.4 of the 10 radii and the last takes the remaining 1.6, so
  // the lengths add up to the whole move.
  const TDCESubSteps steps = DCESubSteps(10, 2.1f);
  ASSERT_EQ(steps.Count, 5);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(steps.Lengths[size_t(i)], 2.1f);
  EXPECT_NEAR(steps.Lengths[4], 1.6f, 1e-5);

  TGLDCEDynamic* body = Body("Ball", {0, 0, 0}, 1);
  manager_->MoveBodyBy(body, {9, 0, 0}, {});  // reach 9 + radius 1 = 10 radii
  EXPECT_EQ(manager_->LastSubStepCount(), 5);
  EXPECT_NEAR(PositionOf(body).x, 9, 1e-4);
}

TEST_F(DCE, AbsurdMovesAreCappedOrIgnoredAndTheBodyKeepsMoving) {
  TGLDCEDynamic* body = Body("Ball", {0, 0, 0});
  // The cap limits the number of sub-steps, not the distance: the body must still arrive at 1e18.
  // Neighbouring floats there are about 7e10 apart, so the tolerance of 1e13 leaves room for the
  // rounding of many additions.
  manager_->MoveBodyBy(body, {1e18f, 0, 0}, {});
  EXPECT_EQ(manager_->LastSubStepCount(), kDCEMaxSubSteps);
  EXPECT_NEAR(PositionOf(body).x, 1e18f, 1e13f);
  // Back to the origin first, because at 1e18 a further move of 1 would vanish in rounding and the
  // next check could not see it.
  body->OwnerObject()->SetPositionXYZ(0, 0, 0);
  const float inf = std::numeric_limits<float>::infinity();
  // Components that are not finite are dropped one by one, not the move as a whole: x, y and the
  // infinite gravity part count as 0, while the z of 1 is still carried out.
  manager_->MoveBodyBy(body, {inf, std::nanf(""), 1}, {0, -inf, 0});
  EXPECT_EQ(PositionOf(body), (TAffineVector3f{0, 0, 1}));
  // A speed that became not a number restarts at 0 instead of freezing the body.
  body->SetWorldSpeed({std::nanf(""), 0, 0});
  body->SetUseGravity(false);
  body->PushAbsolute({10, 0, 0, 0});
  body->StepMotion(0.1);
  EXPECT_GT(PositionOf(body).x, 0);
  EXPECT_TRUE(std::isfinite(body->WorldSpeed().x));
}

TEST_F(DCE, LayerRules) {
  struct Case {
    TDCECollisionSelection rule;
    int other, body;
    bool collide;
  };
  // Under ccsDCEStandard these rows collide when the other's layer is not above the body's. Under
  // ccsCollisionStandard equal layers exclude each other unless both are 0. ccsHybrid follows the
  // first rule but refuses a negative layer on either side, so -1 against 0 collides under
  // ccsDCEStandard and not here.
  const Case cases[] = {
      {ccsDCEStandard, 0, 0, true},         {ccsDCEStandard, -1, 0, true},        {ccsDCEStandard, 1, 0, false},
      {ccsDCEStandard, 2, 3, true},         {ccsCollisionStandard, 2, 2, false},  {ccsCollisionStandard, 0, 0, true},
      {ccsCollisionStandard, 0, 2, true},   {ccsCollisionStandard, 1, 2, true},   {ccsHybrid, 2, 1, false},
      {ccsHybrid, 1, 2, true},              {ccsHybrid, 0, 5, true},              {ccsHybrid, -1, 0, false},
      {ccsHybrid, 0, -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DCELayersCollide(c.rule, c.other, c.body), c.collide)
        << "rule " << c.rule << " other " << c.other << " body " << c.body;

  // Through a move: a body of layer 0 passes a wall of layer 1 under the standard rule.
  TGLDCEStatic* wall = Box("Wall", {2, 0, 0}, {1, 10, 10});
  wall->SetLayer(1);
  TGLDCEDynamic* body = Body("Ball", {0, 0, 0});
  // A wall that counted would hold the body near x = 1; reaching 4 shows that the layer rule is
  // applied while colliders are gathered for a move, not just in the function tested above.
  manager_->MoveBodyBy(body, {4, 0, 0}, {});
  EXPECT_NEAR(PositionOf(body).x, 4, 1e-5);
}

TEST_F(DCE, BodyDroppedOnABoxComesToRestAndJumpsOnlyFromTheGround) {
  manager_->SetGravity(-30);
  Box("Floor", {0, 0, 0}, {10, 1, 10});  // top at y = 0.5
  TGLDCEDynamic* body = Body("Ball", {0, 3, 0});
  double time = 0;
  auto frames = [&](int n) {
    // The second argument advances the shared clock as it is passed, so time runs on across the
    // separate calls of frames instead of starting again at 0.
    for (int i = 0; i < n; ++i) root_->AdvanceTime(0.02, time += 0.02);
  };
  // Three frames are 0.06 s, in which gravity of -30 pulls the body down by less than 0.1. It is
  // still far above its resting height, so the jump that follows is asked for in the air.
  frames(3);
  EXPECT_FALSE(body->OnGround());
  body->StartJump(2, 5);
  EXPECT_FALSE(body->Jumping());  // in the air
  frames(150);
  // The floor's top at 0.5 plus the radius of 0.5 puts the resting centre at y = 1.
  EXPECT_NEAR(PositionOf(body).y, 1.0f, 0.02f);
  EXPECT_TRUE(body->OnGround());
  EXPECT_NEAR(body->GroundNormal().y, 1, 1e-5);
  const float rest = PositionOf(body).y;
  frames(20);
  EXPECT_NEAR(PositionOf(body).y, rest, 1e-3);  // stays at rest

  body->StartJump(2, 5);
  EXPECT_TRUE(body->Jumping());
  body->StartJump(2, 5);  // while jumping: nothing more
  frames(10);
  EXPECT_GT(PositionOf(body).y, rest + 0.5f);
}

// Bodies placed 0.01 into an ellipsoid, a static's in one lane and a second body's in another, walk
// on along it, raising its event while they touch it.
TEST_F(DCE, BodyStartingInsideAnEllipsoidWalksOnAlongIt) {
  TGLDCEStatic* rock = FindOrAddDCEStatic(Node("Rock", {1.49f, 0, 0})->Behaviours());
  rock->SetShape(csEllipsoid);
  rock->SetManager(manager_.get());
  // The radii add up to 0.5 + 1 = 1.5 while the centres are 1.49 apart, which gives the overlap of
  // 0.01. The lanes lie 20 apart in z, so neither walker can meet the other's obstacle.
  Body("Boulder", {1.49f, 0, 20}, 1);
  TGLDCEDynamic* walkers[] = {Body("ByTheRock", {0, 0, 0}), Body("ByTheBoulder", {0, 0, 20})};
  std::vector<std::string> met;
  manager_->OnCollision = [&](TObject*, TGLBaseSceneObject* mover, TGLBaseSceneObject* other, const TDCECollision&) {
    met.push_back(mover->Name() + ">" + other->Name());
  };
  for (int frame = 0; frame < 20; ++frame)
    for (TGLDCEDynamic* walker : walkers) manager_->MoveBodyBy(walker, {0, 0, 0.05f}, {});
  // The walkers take turns, so the second entry belongs to the other lane only if the first move
  // raised exactly one event. at() throws when an event is absent, where plain indexing would read
  // past the end.
  EXPECT_EQ(met.at(0), "ByTheRock>Rock");
  EXPECT_EQ(met.at(1), "ByTheBoulder>Boulder");
  for (TGLDCEDynamic* walker : walkers) {
    SCOPED_TRACE(walker->OwnerObject()->Name());
    // Twenty moves of 0.05 along z add up to 1. The walker must cover that distance in full and
    // must not be pushed sideways out of the overlap, so x stays at 0.
    EXPECT_NEAR(PositionOf(walker).x, 0, 1e-3);
    EXPECT_NEAR(PositionOf(walker).z - (walker == walkers[0] ? 0 : 20), 1, 1e-3);
  }
}

// A box keeps its triangles between moves: each change of its place, frame or size after a body
// has met it must reach the next move exactly as if the box had been made that way.
TEST(DCEBox, ChangesAfterAMoveReachTheNextMove) {
  // The members are initialised in declaration order: the carrier needs root, the node needs the
  // carrier, and the colliders need their objects. The box's node hangs under a carrier so that
  // its world place can change without the node itself being touched.
  struct TScene {
    TGLBaseSceneObject root;
    TGLDCEManager manager;
    TGLBaseSceneObject* carrier = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(&root);
    TGLBaseSceneObject* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(carrier);
    TGLDCEStatic* box = FindOrAddDCEStatic(node->Behaviours());
    TGLDCEDynamic* body = FindOrAddDCEDynamicOfObject(TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(&root));
    TScene() {
      box->SetShape(csBox);
      box->SetSize({1, 1, 1, 0});
      box->SetManager(&manager);
      body->SetSize({0.5f, 0.5f, 0.5f, 0});
      body->SetManager(&manager);
    }
    // A sideways move near the box (which gathers it without meeting it), then a move into it.
    TAffineVector3f Moves(bool nearFirst) {
      // This is what fills the box's kept triangles before a change. The body's surface is at x =
      // -1 and the unchanged box's face at -0.5, so it passes close by without contact.
      if (nearFirst) {
        body->OwnerObject()->SetPositionXYZ(-1.5f, 0, 0);
        manager.MoveBodyBy(body, {0, 0, 0.1f}, {});
      }
      body->OwnerObject()->SetPositionXYZ(-4, 0.2f, 0.1f);
      manager.MoveBodyBy(body, {6, 0, 0}, {});
      return VectorToAffine(body->OwnerObject()->AbsolutePosition());
    }
  };
  using TChange = void (*)(TScene&);
  const std::pair<const char*, TChange> changes[] = {
      {"carrier moved", [](TScene& s) { s.carrier->SetPositionXYZ(1, 0, 0); }},
      {"rescaled", [](TScene& s) { s.node->SetScale({3, 1, 1, 0}); }},
      {"turned", [](TScene& s) { s.node->SetTurnAngle(40); }},
      {"resized", [](TScene& s) { s.box->SetSize({4, 1, 1, 0}); }},
      {"resized through its coordinates", [](TScene& s) { s.box->Size()->SetX(4); }},
      {"moved while unregistered",
       [](TScene& s) {
         // While unregistered, the box has no manager to learn of the move, so registering again
         // must itself make the old triangles unusable.
         s.box->SetManager(nullptr);
         s.node->SetPositionXYZ(1, 0, 0);
         s.box->SetManager(&s.manager);
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // late makes a move before the change and early gets the change before its first move, so
    // early holds nothing old. Equal results show that late kept nothing stale.
    TScene late, early;
    const TAffineVector3f unchanged = late.Moves(true);
    change(late);
    change(early);
    const TAffineVector3f expected = early.Moves(false);
    // Without this check a change that leaves the path as it was would pass even if the stale
    // triangles were still in use.
    EXPECT_NE(expected, unchanged);  // the change matters to the move
    EXPECT_EQ(late.Moves(true), expected);
  }
}

// A gathered box is swept from its cached shape, a face's second triangle is passed over with its
// first when it lies within the first's box, and a triangle lying flat across the box is tested on
// its flat axis alone: every move must end as it does against plain copies of the twelve
// triangles, for boxes turned or scaled so that the halves of a face differ.
TEST(DCEBox, SweptInPlaceAsItsTrianglesCopied) {
  using TPose = void (*)(TGLBaseSceneObject&);
  const std::pair<const char*, TPose> poses[] = {
      {"upright", [](TGLBaseSceneObject&) {}},
      {"turned", [](TGLBaseSceneObject& o) { o.SetTurnAngle(30); }},
      {"pitched and rolled", [](TGLBaseSceneObject& o) { o.SetPitchAngle(20); o.SetRollAngle(35); }},
      {"scaled and turned", [](TGLBaseSceneObject& o) { o.SetScale({3, 1, 0.5f, 0}); o.SetTurnAngle(70); }},
  };
  for (const auto& [name, pose] : poses) {
    SCOPED_TRACE(name);
    TGLBaseSceneObject root;
    auto* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(&root);
    node->SetPositionXYZ(1, 2, 3);
    pose(*node);
    TDCEBoxShape shape;
    DCEBoxShapeOf(*node, {2, 1.5f, 1}, shape);
    if (std::string(name) == "upright") {
      EXPECT_EQ(shape.CoveredPairs, 0x3F);  // every face's halves share a box
      EXPECT_TRUE(shape.HasFlatFaces);  // and lie flat across the box
      for (const TECFlatFace& face : shape.FlatFaces) EXPECT_NE(face.Facing, 0);
    }
    TECColliderInfo info;
    info.ObjectID = 7;
    TECMovePack shared, copied;
    // The generator is seeded anew inside the loop over poses, so each pose is tried with the same
    // 400 moves.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> around(-3, 3), move(-2, 2);
    int collided = 0;
    for (int n = 0; n < 400; ++n) {
      const TAffineVector3f start{1 + around(random), 2 + around(random), 3 + around(random)};
      const TAffineVector3f displacement{move(random), move(random), move(random)};
      // Both packs are reused from move to move, so geometry and contacts are emptied first.
      // UpdateRange comes after position, displacements and radius are set and before GatherBox,
      // so gathering works with this move's range and not the previous one's.
      for (TECMovePack* pack : {&shared, &copied}) {
        pack->ClearGeometry();
        pack->Contacts.clear();
        pack->Position = start;
        pack->Displacement = displacement;
        pack->WorldDisplacement = {0, -0.3f, 0};
        pack->Radius = {0.5f, 0.8f, 0.5f};
        pack->UpdateRange();
      }
      GatherBox(shared, shape, info);
      // The reference pack gets the twelve triangles as an ordinary mesh with the same info, so it
      // goes without the box's cached shape and its shortcuts.
      TECTriMesh& copy = copied.AddTriMesh();
      copy.Triangles.assign(shape.Triangles.begin(), shape.Triangles.end());
      copy.Info = info;
      SweepAndSlide(shared);
      SweepAndSlide(copied);
      // The comparison is exact on purpose: the shortcuts may skip work but may not change a
      // single bit of the result. The contact counts are asserted before the loop because it
      // indexes both lists.
      ASSERT_EQ(shared.ResultPosition, copied.ResultPosition) << "move " << n;
      ASSERT_EQ(shared.Contacts.size(), copied.Contacts.size()) << "move " << n;
      for (size_t c = 0; c < shared.Contacts.size(); ++c) {
        EXPECT_EQ(shared.Contacts[c].Position, copied.Contacts[c].Position);
        EXPECT_EQ(shared.Contacts[c].Distance, copied.Contacts[c].Distance);
      }
      collided += shared.MoveCollided || shared.GravityCollided;
    }
    EXPECT_GT(collided, 50);  // the moves meet the box often
  }
}

TEST_F(DCE, ManualStepStopsOwnMovesButNotExplicitOnes) {
  manager_->SetGravity(-30);
  manager_->SetManualStep(true);
  TGLDCEDynamic* body = Body("Ball", {0, 3, 0});
  root_->AdvanceTime(0.5, 0.5);
  EXPECT_EQ(PositionOf(body).y, 3);
  // Manual stepping holds back only the moves made by AdvanceTime. MoveByOffset still acts at once
  // and scales the direction by the distance: (1, 0, 0) times 2 ends at x = 2.
  body->MoveByOffset({1, 0, 0}, 2);
  EXPECT_NEAR(PositionOf(body).x, 2, 1e-5);
  manager_->SetManualStep(false);
  TGLDCEDynamic* probe = Body("Probe", {10, 0, 0});
  probe->SetUseGravity(false);
  probe->PushAbsolute({1, 0, 0, 0});
  root_->AdvanceTime(0.5, 1.0);  // a long frame counts as 0.1 s
  // A push of 1 over 0.1 s gives a speed of 0.1, and that speed over 0.1 s moves the probe by
  // 0.01. Counting the full 0.5 s would give 0.25.
  EXPECT_NEAR(PositionOf(probe).x, 10 + 0.1f * 0.1f, 1e-5);
}

TEST_F(DCE, EventsComeOncePerColliderInHandlerOrder) {
  TGLDCEStatic* wall = Box("Wall", {2, 0, 0}, {1, 10, 10});
  TGLDCEStatic* floor = Box("Floor", {0, -1.2f, 0}, {20, 1, 20});
  floor->SetFriction(3);
  TGLDCEDynamic* body = Body("Ball", {0, 0, 0});
  body->SetFriction(2);
  std::vector<std::string> log;
  manager_->OnCollision = [&](TObject* sender, TGLBaseSceneObject* a, TGLBaseSceneObject* b, const TDCECollision& info) {
    EXPECT_EQ(sender, manager_.get());
    EXPECT_TRUE(info.IsFirstOfCollider);
    log.push_back("manager " + a->Name() + " " + b->Name() + (info.IsNearest ? " nearest" : ""));
  };
  body->OnCollision = [&](TObject*, TGLBaseSceneObject* other, const TDCECollision&) { log.push_back("body " + other->Name()); };
  wall->OnCollision = [&](TObject*, TGLBaseSceneObject* mover, const TDCECollision& info) {
    EXPECT_NEAR(info.BounceDirection.x, -3 / std::sqrt(10.0f), 1e-4);  // (3, -1, 0) reflected off the wall
    log.push_back("wall " + mover->Name());
  };
  // The ball's lowest point is at y = -0.5 and the floor's top at -0.7, so the gravity part of 1
  // closes the gap of 0.2. The wall's face is 1 away from the ball, well within the move of 3, so
  // both colliders are met.
  const float friction = manager_->MoveBodyBy(body, {3, 0, 0}, {0, -1, 0});
  // The floor is met first (by the gravity pass of the first sub-step) and last (so it is the nearest).
  EXPECT_EQ(log, (std::vector<std::string>{"manager Ball Floor nearest", "body Floor", "manager Ball Wall",
                                           "body Wall", "wall Ball"}));
  // The body's own friction of 2, the wall's default of 1 and the floor's 3 are summed once each,
  // however many sub-steps touch them.
  EXPECT_FLOAT_EQ(friction, 2 + 1 + 3);
}

TEST_F(DCE, AStaticsOwnHandlerRunsWithoutAnyOther) {
  // No handler of the manager or the body: the wall's own still gets its event, whole; a move
  // meeting no collider with a handler still sums the friction met.
  TGLDCEStatic* wall = Box("Wall", {2, 0, 0}, {1, 10, 10});
  TGLDCEStatic* floor = Box("Floor", {0, -1.2f, 0}, {20, 1, 20});
  floor->SetFriction(3);
  TGLDCEDynamic* body = Body("Ball", {0, 0, 0});
  int wallEvents = 0;
  wall->OnCollision = [&](TObject*, TGLBaseSceneObject* mover, const TDCECollision& info) {
    ++wallEvents;
    EXPECT_EQ(mover, body->OwnerObject());
    EXPECT_NEAR(info.BounceDirection.x, -3 / std::sqrt(10.0f), 1e-4);  // (3, -1, 0) reflected off the wall
    EXPECT_NEAR(info.ContactNormal.x, -1, 1e-4);
  };
  EXPECT_FLOAT_EQ(manager_->MoveBodyBy(body, {3, 0, 0}, {0, -1, 0}), 1 + 1 + 3);
  EXPECT_EQ(wallEvents, 1);
  wall->OnCollision = nullptr;
  // The body already stands against the wall on the floor, so this short push meets both again.
  // The sum stays 5 with the handler gone, which shows that friction does not depend on anyone
  // listening.
  EXPECT_FLOAT_EQ(manager_->MoveBodyBy(body, {0.5f, 0, 0}, {0, -1, 0}), 1 + 1 + 3);
  EXPECT_EQ(wallEvents, 1);
}

TEST_F(DCE, NonSolidStaticIsPassedButRaisesItsEventAndFriction) {
  TGLDCEStatic* gate = Box("Gate", {2, 0, 0}, {1, 10, 10});
  gate->SetSolid(false);
  gate->SetFriction(7);
  TGLDCEDynamic* body = Body("Ball", {0, 0, 0});
  int events = 0;
  manager_->OnCollision = [&](TObject*, TGLBaseSceneObject*, TGLBaseSceneObject*, const TDCECollision&) { ++events; };
  // The way to x = 4 leads right through the gate, from its near face at 1.5 to its far face at
  // 2.5. The move takes several sub-steps, yet the gate counts as one event and its 7 is added
  // once.
  const float friction = manager_->MoveBodyBy(body, {4, 0, 0}, {});
  EXPECT_NEAR(PositionOf(body).x, 4, 1e-5);
  EXPECT_EQ(events, 1);
  EXPECT_FLOAT_EQ(friction, 1 + 7);
}

TEST_F(DCE, FrictionMetIsTheCollidersCurrentFriction) {
  // Friction changed after registering, while an earlier collider's removal leaves the register
  // to be renumbered, counts in the next move, for a static and for a body met.
  TGLDCEStatic* gone = Box("Gone", {0, 0, 50}, {1, 1, 1});
  TGLDCEStatic* wall = Box("Wall", {2, 0, 0}, {1, 10, 10});
  TGLDCEDynamic* lost = Body("Lost", {0, 0, -50});
  TGLDCEDynamic* mate = Body("Mate", {2, 0, 20});
  TGLDCEDynamic* ball = Body("Ball", {0, 0, 0});
  TGLDCEDynamic* other = Body("Other", {0, 0, 20});
  // Gone and Lost were registered first in their lists, so Wall and Mate each slide from index 1
  // to 0. The frictions are changed before any move has had a chance to bring the numbering up to
  // date.
  gone->SetManager(nullptr);
  lost->SetManager(nullptr);
  wall->SetFriction(6);
  mate->SetFriction(4);
  EXPECT_FLOAT_EQ(manager_->MoveBodyBy(ball, {3, 0, 0}, {}), 1 + 6);
  EXPECT_FLOAT_EQ(manager_->MoveBodyBy(other, {3, 0, 0}, {}), 1 + 4);
  wall->SetFriction(0.5f);
  // The ball already rests against the wall, so a move of 1 meets it again and must read the
  // friction set just before: 1 + 0.5, not 1 + 6.
  EXPECT_FLOAT_EQ(manager_->MoveBodyBy(ball, {1, 0, 0}, {}), 1 + 0.5f);
}

TEST_F(DCE, BounceModeReflectsTheSpeedOffTheNearestCollider) {
  Box("Wall", {2, 0, 0}, {1, 10, 10});
  TGLDCEDynamic* body = Body("Ball", {0, 0, 0});
  body->SetUseGravity(false);
  body->SetSlideOrBounce(csbBounce);
  body->SetBounceFactor(1);
  body->SetFriction(0);
  body->SetWorldSpeed({20, 0, 0});
  // At speed 20 the step covers 2 units and the wall is 1 away, so it is surely met. With gravity
  // off, friction 0 and full bounce, only the reflection can turn the sign of the speed.
  body->StepMotion(0.1);
  EXPECT_LT(body->WorldSpeed().x, 0);
}

TEST_F(DCE, HandlerFreeingCollidersMidDispatchSkipsThemSafely) {
  // The body's move meets three walls; the first event frees the first and the second wall's
  // objects, so the register indices of the later contacts shift.
  TGLDCEStatic* first = Box("A", {2, 0, 0}, {1, 10, 10});
  Box("B", {0, -2, 0}, {20, 1, 20});
  TGLDCEStatic* third = Box("C", {0, 0, 2}, {20, 10, 1});
  TGLDCEDynamic* body = Body("Ball", {0, 0, 0});
  std::vector<std::string> seen;
  manager_->OnCollision = [&](TObject*, TGLBaseSceneObject*, TGLBaseSceneObject* other, const TDCECollision&) {
    seen.push_back(other->Name());
    // Names are logged before anything is freed, because other is the very object deleted last
    // here. The branch uses the saved pointer first, which is valid only once; A must therefore
    // not be reported a second time.
    if (other->Name() == "A") {
      delete root_->FindChildNamed("B");
      delete first->OwnerObject();
    }
  };
  manager_->MoveBodyBy(body, {3, -3, 3}, {});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "A");
  for (const std::string& name : seen) EXPECT_NE(name, "B");
  // Only C is left, moved from index 2 to 0. Contacts that were remembered by their old index
  // would by now point at the wrong collider or past the end.
  EXPECT_EQ(manager_->StaticCount(), 1);
  EXPECT_EQ(manager_->StaticAt(0), third);
}

TEST_F(DCE, HandlerFreeingTheMovingBodyEndsTheDispatch) {
  Box("A", {2, 0, 0}, {1, 10, 10});
  Box("B", {0, -2, 0}, {20, 1, 20});
  TGLDCEDynamic* body = Body("Ball", {0, 0, 0});
  int events = 0;
  manager_->OnCollision = [&](TObject*, TGLBaseSceneObject* mover, TGLBaseSceneObject*, const TDCECollision&) {
    ++events;
    delete mover;
  };
  // The manager's handler runs before the body's own, so by the time this one would be called the
  // body is gone. The second wall's event must be dropped as well, hence a single event below.
  body->OnCollision = [&](TObject*, TGLBaseSceneObject*, const TDCECollision&) { ADD_FAILURE() << "body handler ran"; };
  body->SetWorldSpeed({30, -30, 0});
  body->StepMotion(0.1);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(manager_->DynamicCount(), 0);
}

TEST_F(DCE, BodyFreedDuringAnotherBodysNestedStepIsLeftAloneByItsOwnStep) {
  // The mover's event steps a second body, whose event frees the mover: the mover's step, still
  // under way beneath, must not touch it again (ASan reports any use after the free).
  Box("WallA", {2, 0, 0}, {1, 10, 10});
  Box("WallB", {2, 0, 20}, {1, 10, 10});
  TGLDCEDynamic* mover = Body("Mover", {0, 0, 0});
  TGLDCEDynamic* other = Body("Other", {0, 0, 20});
  for (TGLDCEDynamic* body : {mover, other}) {
    body->SetUseGravity(false);
    body->SetWorldSpeed({30, 0, 0});
  }
  // The objects are fetched now because the colliders can no longer be asked for them once freed.
  // The handler compares against these pointers to tell whose step it is in.
  TGLBaseSceneObject* moverObject = mover->OwnerObject();
  TGLBaseSceneObject* otherObject = other->OwnerObject();
  bool nested = false, freed = false;
  manager_->OnCollision = [&](TObject*, TGLBaseSceneObject* body, TGLBaseSceneObject*, const TDCECollision&) {
    if (body == moverObject && !nested) {
      nested = true;
      // This call re-enters the same handler from within the mover's event, this time with the
      // other body as the one moving. The two flags let each branch run once, so the steps neither
      // nest further nor free the mover twice.
      other->StepMotion(0.1);
    } else if (body == otherObject && !freed) {
      freed = true;
      delete moverObject;
    }
  };
  mover->StepMotion(0.1);
  EXPECT_TRUE(freed);
  // The lookup goes by name because moverObject no longer points to a live object.
  EXPECT_EQ(root_->FindChildNamed("Mover"), nullptr);
  ASSERT_EQ(manager_->DynamicCount(), 1);
  EXPECT_EQ(manager_->DynamicAt(0), other);
  EXPECT_GT(other->FrictionMet(), 0);  // the surviving body's step finished
}

TEST_F(DCE, BodyWithoutManagerIsSkipped) {
  TGLDCEDynamic* body = Body("Ball", {0, 3, 0});
  body->SetManager(nullptr);
  EXPECT_NO_THROW(root_->AdvanceTime(0.02, 0.02));
  EXPECT_NO_THROW(root_->AdvanceTime(0.02, 0.04));
  EXPECT_EQ(PositionOf(body).y, 3);
}

TEST_F(DCE, FreeingTheManagerDetachesItsColliders) {
  TGLDCEStatic* wall = Box("Wall", {2, 0, 0}, {1, 1, 1});
  TGLDCEDynamic* body = Body("Ball", {});
  // Only the manager goes; the objects stay alive under root_, so both colliders can still be
  // asked and must have had their link cleared.
  manager_.reset();
  EXPECT_EQ(wall->Manager(), nullptr);
  EXPECT_EQ(body->Manager(), nullptr);
}

TEST_F(DCE, TerrainIsSampledAroundTheBodyFromTheHeightQuery) {
  TECMovePack pack;
  pack.Position = {0, 5, 0};
  pack.Radius = {1, 1, 1};
  pack.UpdateRange();  // reach 1
  // A reach of 1 around x = z = 0 in cells of 0.5 gives 4 by 4 cells of two triangles, 32 in all.
  // The query returns x as the height and the base of 2 is added to it, so the corner at x = -1
  // lies at y = 1 and the one at -0.5 at 1.5.
  GatherTerrain(pack, 2, 0.5f, [](const TVector4f& p) { return p.x; }, {});
  ASSERT_EQ(pack.TriMeshes.size(), 1u);
  const auto& tris = pack.TriMeshes[0].Triangles;
  EXPECT_EQ(tris.size(), 4u * 4u * 2u);
  EXPECT_EQ(tris[0][0], (TAffineVector3f{-1, 2 - 1, -1}));
  EXPECT_EQ(tris[0][1], (TAffineVector3f{-1, 2 - 1, -0.5f}));
  EXPECT_EQ(tris[0][2], (TAffineVector3f{-0.5f, 2 - 0.5f, -1}));

  TECMovePack far;
  far.Position = {1e8f, 0, 0};
  far.Displacement = {1e6f, 0, 0};
  far.UpdateRange();
  // Cells of 0.002 over a displacement of a million would need hundreds of millions of cells per
  // side. Floats near 1e8 are also 8 apart, so adding 0.002 to a coordinate changes nothing; only
  // a cap on the cell count bounds the work.
  GatherTerrain(far, 0, 0.002f, [](const TVector4f&) { return 0.0f; }, {});
  EXPECT_LE(far.TriMeshes[0].Triangles.size(), size_t(2 * kDCEMaxTerrainCells * kDCEMaxTerrainCells));
}

TEST_F(DCE, ArchiveOfAStaticAndADynamicRoundTripsAndFindsTheManager) {
  manager_->SetName("GLDCEManager1");
  TGLDCEStatic* wall = Box("Wall", {}, {2, 3, 4});
  wall->SetLayer(2);
  wall->SetSolid(false);
  wall->SetFriction(5);
  wall->SetBounceFactor(0.5f);
  TGLDCEDynamic* body = Body("Ball", {});
  body->SetSlideOrBounce(csbBounce);
  body->SetRecursionLimit(9);

  TMemoryStream stream;
  {
    TBinaryWriter writer(stream);
    wall->SaveToWriter(writer);
  }
  const std::string bytes(stream.Memory(), size_t(stream.Size()));
  // Version 0, then the manager's name; none of the item's own name.
  EXPECT_EQ(Hex(bytes.substr(0, 17)), "02 00 06 0D " + Hex("GLDCEManager1"));

  for (TGLDCECollider* source : std::initializer_list<TGLDCECollider*>{wall, body}) {
    SCOPED_TRACE(source->ClassName());
    TMemoryStream data;
    {
      TBinaryWriter writer(data);
      source->OwnerObject()->Behaviours().SaveToWriter(writer);
    }
    // The stream stands at its end after writing and has to be rewound before it is read.
    data.SetPosition(0);
    TGLBaseSceneObject* copy = Node(std::string("Copy") + source->ClassName(), {});
    TBinaryReader reader(data);
    copy->Behaviours().LoadFromReader(reader);
    auto* loaded = static_cast<TGLDCECollider*>(copy->Behaviours().ItemAt(0));
    // Loading only takes in the manager's name. The link is made in FinishLoading, so it must
    // still be null here and point to the live manager after that call.
    EXPECT_EQ(loaded->Manager(), nullptr);
    copy->Behaviours().FinishLoading();
    EXPECT_EQ(loaded->Manager(), manager_.get());
    EXPECT_EQ(loaded->Layer(), source->Layer());
    EXPECT_EQ(loaded->Solid(), source->Solid());
    EXPECT_EQ(loaded->Friction(), source->Friction());
    EXPECT_EQ(loaded->BounceFactor(), source->BounceFactor());
    EXPECT_EQ(loaded->Size()->AsAffineVector(), source->Size()->AsAffineVector());
  }
  // The copies are found again by the names built from ClassName in the loop above. Item 0 is the
  // collider because each copy had no other behaviours before loading.
  auto* loadedBody = static_cast<TGLDCEDynamic*>(root_->FindChildNamed("CopyTGLDCEDynamic")->Behaviours().ItemAt(0));
  EXPECT_EQ(loadedBody->SlideOrBounce(), csbBounce);
  EXPECT_EQ(loadedBody->RecursionLimit(), 9);
  auto* loadedWall = static_cast<TGLDCEStatic*>(root_->FindChildNamed("CopyTGLDCEStatic")->Behaviours().ItemAt(0));
  EXPECT_EQ(loadedWall->Shape(), csBox);

  // Another version is refused.
  std::string bad = bytes;
  // Byte 1 is the version's value, after its tag 02, so this turns version 0 into 1 and leaves the
  // rest as written.
  bad[1] = 1;
  TMemoryStream badStream(bad);
  TBinaryReader reader(badStream);
  TGLDCEStatic scratch;
  EXPECT_THROW(scratch.LoadFromReader(reader), EAssertionFailed);
}

}  // namespace
}  // namespace kv
