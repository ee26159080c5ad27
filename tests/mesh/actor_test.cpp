// Actors: play modes, time steps, animations by name, smooth switching, controllers, skeletal actors.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mesh/actor.h"
#include "mesh/animation_controller.h"
#include "mesh/morph_target.h"
#include "mesh/skeleton_mesh_object.h"
#include "core/gl/gl_recording.h"
#include "core/gl/state_cache.h"
#include "skeleton_fixture.h"

namespace kv {
namespace {

// An actor whose one morphable object has `frames` targets; vertex 0 of frame f is (f, 0, 0).
void GiveFrames(TGLActor& actor, int frames) {
  auto* object = new TMorphableMeshObject(&actor.MeshObjects());
  object->Vertices().AppendXYZ(0, 0, 0);
  for (int f = 0; f < frames; ++f) {
    auto* target = new TMeshMorphTarget(&object->MorphTargets());
    target->Vertices().AppendXYZ(float(f), 0, 0);
  }
}

// The range is clamped against the frames of the given kind.
TActorAnimation* AddAnimation(TGLActor& actor, const std::string& name, int start, int end,
                              TActorAnimationReference reference = aarMorph) {
  TActorAnimation* a = actor.Animations().AddAnimation();
  a->SetReference(reference);
  a->SetName(name);
  a->SetStartFrame(start);
  a->SetEndFrame(end);
  return a;
}

struct TFrameEvents {
  std::vector<std::string> log;
  void Attach(TGLActor& actor) {
    actor.OnEndFrameReached = [this, &actor](TObject*) { log.push_back("end@" + std::to_string(actor.CurrentFrame())); };
    actor.OnStartFrameReached = [this, &actor](TObject*) {
      log.push_back("start@" + std::to_string(actor.CurrentFrame()));
    };
  }
};

TEST(Actor, ModesStepThroughTheFrameRange) {
  struct Case {
    TActorAnimationMode mode;
    int from;
    int steps;
    std::vector<int> frames;
    TActorAnimationMode modeAfter;
  };
  const Case cases[] = {
      {aamLoop, 8, 3, {9, 0, 1}, aamLoop},
      {aamLoopBackward, 1, 3, {0, 9, 8}, aamLoopBackward},
      {aamPlayOnce, 8, 3, {9, 9, 9}, aamNone},
      {aamNone, 8, 2, {9, 9}, aamNone},
      {aamBounceForward, 8, 4, {9, 8, 7, 6}, aamBounceBackward},
      {aamBounceBackward, 2, 4, {1, 0, 1, 2}, aamBounceForward},
      {aamExternal, 4, 2, {4, 4}, aamExternal},
  };
  for (const Case& c : cases) {
    TGLActor actor;
    GiveFrames(actor, 12);
    actor.SetStartFrame(0);
    actor.SetEndFrame(9);
    actor.SetCurrentFrame(c.from);
    actor.SetAnimationMode(c.mode);
    std::vector<int> frames;
    for (int i = 0; i < c.steps; ++i) {
      actor.AdvanceFrames(1);
      frames.push_back(actor.CurrentFrame());
    }
    EXPECT_EQ(frames, c.frames) << "mode " << int(c.mode);
    EXPECT_EQ(actor.AnimationMode(), c.modeAfter) << "mode " << int(c.mode);
  }
}

TEST(Actor, FramesOutsideTheRangeAreClampedOrIgnored) {
  TGLActor actor;
  GiveFrames(actor, 40);
  actor.SetEndFrame(30);
  actor.SetStartFrame(40);  // ignored
  actor.SetEndFrame(-1);    // ignored
  EXPECT_EQ(actor.StartFrame(), 0);
  EXPECT_EQ(actor.EndFrame(), 30);
  actor.SetCurrentFrame(99);
  EXPECT_EQ(actor.CurrentFrame(), 39);
  actor.SetEndFrame(20);  // pulls the current frame down
  EXPECT_EQ(actor.CurrentFrame(), 20);
  actor.SetStartFrame(25);  // raises the end and the current frame
  EXPECT_EQ(actor.EndFrame(), 25);
  EXPECT_EQ(actor.CurrentFrame(), 25);

  TActorAnimation* a = actor.Animations().AddAnimation();
  a->SetStartFrame(50);
  EXPECT_EQ(a->StartFrame(), 39);
  EXPECT_EQ(a->EndFrame(), 39);
  a->SetEndFrame(-5);
  EXPECT_EQ(a->StartFrame(), 0);
  EXPECT_EQ(a->EndFrame(), 0);
}

TEST(Actor, TimeStepsAdvanceWholeFramesAndKeepTheFraction) {
  TGLActor actor;
  GiveFrames(actor, 10);
  actor.SetEndFrame(9);
  actor.SetAnimationMode(aamLoop);
  TFrameEvents events;
  events.Attach(actor);
  actor.AdvanceTime(0.05, 0.05);
  EXPECT_EQ(actor.CurrentFrame(), 0);
  EXPECT_FLOAT_EQ(actor.CurrentFrameDelta(), 0.5f);
  actor.AdvanceTime(0.25, 0.3);  // 0.5 + 2.5 frames
  EXPECT_EQ(actor.CurrentFrame(), 3);
  EXPECT_NEAR(actor.CurrentFrameDelta(), 0.0f, 1e-6);
  actor.AdvanceTime(0.75, 1.05);  // 3 -> 10 wraps to 0 after 9
  EXPECT_EQ(actor.CurrentFrame(), 0);
  EXPECT_NEAR(actor.CurrentFrameDelta(), 0.5f, 1e-5);
  EXPECT_EQ(events.log, (std::vector<std::string>{"end@9", "start@0"}));

  // No steps without a mode, an interval, a range or two frames.
  actor.SetAnimationMode(aamNone);
  actor.AdvanceTime(1, 2);
  EXPECT_EQ(actor.CurrentFrame(), 0);
}

TEST(Actor, AnimationsPlayByNameAtOnceOrAtTheNextFrameBoundary) {
  TGLActor actor;
  GiveFrames(actor, 30);
  actor.SetEndFrame(29);
  AddAnimation(actor, "stand", 0, 9);
  AddAnimation(actor, "run", 10, 20);
  AddAnimation(actor, "run_start", 10, 12);
  EXPECT_EQ(actor.Animations().AnimationAt(1)->DisplayName(), "1 - run [10 - 20]");
  actor.SetAnimationMode(aamLoop);

  actor.PlayAnimationNamed("RUN", false);
  EXPECT_EQ(actor.StartFrame(), 10);
  EXPECT_EQ(actor.EndFrame(), 20);
  EXPECT_EQ(actor.CurrentFrame(), 10);
  EXPECT_EQ(actor.ActiveAnimationName(), "run");  // the first of the two holding frame 10
  actor.PlayAnimationNamed("walk", false);        // unknown: nothing
  EXPECT_EQ(actor.ActiveAnimationName(), "run");

  actor.AdvanceTime(0.05, 0.05);
  actor.PlayAnimationNamed("Stand", true);
  EXPECT_EQ(actor.CurrentFrameDelta(), 0);
  EXPECT_EQ(actor.FollowingFrame(), 0);  // blends towards the target's start meanwhile
  EXPECT_EQ(actor.StartFrame(), 10);
  actor.AdvanceTime(0.15, 0.2);  // the boundary: the target starts at its first frame
  EXPECT_EQ(actor.TargetSmoothAnimation(), nullptr);
  EXPECT_EQ(actor.StartFrame(), 0);
  EXPECT_EQ(actor.EndFrame(), 9);
  EXPECT_EQ(actor.CurrentFrame(), 0);
  EXPECT_EQ(actor.CurrentFrameDelta(), 0);
  actor.AdvanceTime(0.11, 0.31);  // a delta of exactly 1 waits for the next step
  EXPECT_EQ(actor.CurrentFrame(), 1);
  EXPECT_EQ(actor.ActiveAnimationName(), "stand");

  // Deleting the pending target clears it.
  actor.PlayAnimationNamed("run", true);
  actor.Animations().Delete(1);
  EXPECT_EQ(actor.TargetSmoothAnimation(), nullptr);
  actor.SetCurrentFrame(25);
  EXPECT_EQ(actor.ActiveAnimationName(), "");
}

TEST(Actor, PlayOnceKeepsPlayingWhileATargetIsPending) {
  TGLActor actor;
  GiveFrames(actor, 10);
  actor.SetEndFrame(3);
  AddAnimation(actor, "next", 5, 9);
  actor.SetAnimationMode(aamPlayOnce);
  actor.SetCurrentFrame(2);
  actor.PlayAnimationNamed("next", true);
  actor.AdvanceTime(0.15, 0.15);
  EXPECT_EQ(actor.AnimationMode(), aamPlayOnce);
  EXPECT_EQ(actor.StartFrame(), 5);
  EXPECT_EQ(actor.CurrentFrame(), 5);
}

TEST(Actor, SynchronizeAndAssignCopyThePlayState) {
  TGLActor a, b;
  GiveFrames(a, 20);
  GiveFrames(b, 10);
  a.SetEndFrame(19);
  AddAnimation(a, "jump", 2, 4);
  a.SetStartFrame(2);
  a.SetCurrentFrame(15);
  a.SetCurrentFrameDelta(0.25f);
  a.SetAnimationMode(aamBounceForward);
  a.PlayAnimationNamed("jump", true);
  AddAnimation(b, "JUMP", 1, 2);
  b.SetEndFrame(9);
  b.SynchronizeWith(&a);
  EXPECT_EQ(b.StartFrame(), 2);
  EXPECT_EQ(b.EndFrame(), 9);       // 19 is beyond b's frames
  EXPECT_EQ(b.CurrentFrame(), 0);   // so is 15
  EXPECT_EQ(b.CurrentFrameDelta(), 0);  // PlayAnimation(smooth) reset a's delta
  EXPECT_EQ(b.AnimationMode(), aamBounceForward);
  ASSERT_NE(b.TargetSmoothAnimation(), nullptr);
  EXPECT_EQ(b.TargetSmoothAnimation()->Name(), "JUMP");

  TGLActor c;
  c.Assign(&a);
  ASSERT_EQ(c.Animations().Count(), 1);
  EXPECT_EQ(c.Animations().AnimationAt(0)->Name(), "jump");
  EXPECT_EQ(c.CurrentFrame(), 15);
  EXPECT_EQ(c.MeshObjects().MorphTargetCount(), 20);
}

TEST(Actor, ControllersBlendTheirAnimationAtTheirRatio) {
  TGLActor actor;
  GiveFrames(actor, 30);
  AddAnimation(actor, "wave", 10, 20);
  auto* controler = new TGLAnimationControler;
  controler->SetActor(&actor);
  ASSERT_EQ(actor.Controlers().size(), 1u);
  struct Case {
    const char* name;
    float ratio;
    bool applies;
    int frame1, frame2;
    float factor;
  };
  const Case cases[] = {
      {"wave", 0, true, 10, 10, 0},   {"wave", 1, true, 20, 20, 0}, {"wave", 0.25f, true, 12, 13, 0.5f},
      {"wave", 7, true, 20, 20, 0},   {"WAVE", 0.5f, true, 15, 16, 0}, {"wav", 0.5f, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    controler->SetAnimationName(c.name);
    controler->SetRatio(c.ratio);
    TFrameBlendEntry entry;
    EXPECT_EQ(controler->Apply(entry), c.applies) << c.name << " " << c.ratio;
    if (!c.applies) continue;
    EXPECT_EQ(entry.Frame1, c.frame1) << c.ratio;
    EXPECT_EQ(entry.Frame2, c.frame2) << c.ratio;
    EXPECT_FLOAT_EQ(entry.Factor, c.factor) << c.ratio;
    EXPECT_EQ(entry.Weight, 1);
  }
  controler->SetAnimationName("wave");
  controler->SetEnabled(false);
  TFrameBlendEntry entry;
  EXPECT_FALSE(controler->Apply(entry));
  delete controler;
  EXPECT_TRUE(actor.Controlers().empty());

  // The actor going first leaves the controller without an actor.
  auto* actor2 = new TGLActor;
  TGLAnimationControler survivor;
  survivor.SetActor(actor2);
  delete actor2;
  EXPECT_EQ(survivor.Actor(), nullptr);
}

TEST(Actor, LoadingResetsTheRangeToTheWholeModel) {
  TGLActor actor;
  GiveFrames(actor, 5);
  AddAnimation(actor, "old", 0, 1);
  int changes = 0;
  actor.OnFrameChanged = [&](TObject*) { ++changes; };
  TStringStream empty("# nothing\n");
  actor.LoadModelStream("empty.obj", empty);
  EXPECT_EQ(actor.Animations().Count(), 0);
  EXPECT_EQ(actor.StartFrame(), 0);
  EXPECT_EQ(actor.EndFrame(), -1);
  EXPECT_EQ(actor.CurrentFrame(), 0);
  EXPECT_EQ(changes, 1);
}

// An actor on a two-bone skeleton: the base (bone 0) and an arm (bone 1) two units up it, with
// one skinned vertex on the arm at (1, 2, 0). Frame 1 moves the base to (4, 0, 0) and turns it a
// quarter about z; frame 2 moves it to (8, 0, 0) and stretches the arm to four units. Drawing goes
// to a recording GL table: the test looks at the posed bones and vertex.
class SkeletalActor : public ::testing::Test {
protected:
  SkeletalActor() {
    TSkeleton& skeleton = actor.Skeleton();
    arm = AddBone(*AddBone(skeleton.RootBones(), 0, "base"), 1, "arm");
    const float quarter = std::numbers::pi_v<float> / 2;
    AddEulerFrame(skeleton, {{{0, 0, 0}, {}}, {{0, 2, 0}, {}}});
    AddEulerFrame(skeleton, {{{4, 0, 0}, {0, 0, quarter}}, {{0, 2, 0}, {}}});
    AddEulerFrame(skeleton, {{{8, 0, 0}, {}}, {{0, 4, 0}, {}}});
    skeleton.RootBones().PrepareGlobalMatrices();
    skin->FindOrAddVertex(1, {1, 2, 0}, {1, 0, 0});
    skin->PrepareReferenceMeshes();
    actor.SetReference(aarSkeleton);
    actor.SetEndFrame(2);
    rci.glStates = &states;
  }
  // Draws the actor and answers where the arm and the skinned vertex ended up.
  std::pair<TAffineVector3f, TAffineVector3f> Draw() {
    actor.EmitGeometry(rci);
    const TVector4f& at = arm->GlobalMatrix()[3];
    return {{at.x, at.y, at.z}, skin->Vertices()[0]};
  }

  TGLCallRecorder gl;
  TGLStateCache states;
  TRenderContextInfo rci;
  TGLActor actor;
  TSkeletonBone* arm;
  TSkeletonMeshObject* skin = new TSkeletonMeshObject(&actor.MeshObjects());
};

TEST_F(SkeletalActor, FramesComeFromTheSkeleton) {
  EXPECT_EQ(actor.FrameCount(), 3);
  TActorAnimation* jump = AddAnimation(actor, "jump", 50, 60, aarSkeleton);
  EXPECT_EQ(jump->StartFrame(), 2);  // clamped to the skeleton's last frame
  actor.SetCurrentFrame(2);
  EXPECT_EQ(actor.ActiveAnimationName(), "jump");
}

TEST_F(SkeletalActor, BonesAndVerticesFollowTheFramesAsTimePasses) {
  actor.SetAnimationMode(aamLoop);
  const float s = std::sqrt(0.5f);  // sine and cosine of the eighth turn half-way to frame 1
  struct Step {
    double seconds;
    int frame;
    TActorFrameInterpolation interpolation;
    TAffineVector3f arm, vertex;
  } steps[] = {
      // Half-way from frame 0 to 1: the base at (2, 0, 0) turned an eighth, the arm two units along
      // its turned y axis, the vertex one unit along its turned x axis.
      {0.05, 0, afpLinear, {2 - 2 * s, 2 * s, 0}, {2 - s, 3 * s, 0}},
      // 1.75 frames on: frame 2 a quarter of the way back to frame 0 (the loop).
      {0.175, 2, afpLinear, {6, 3.5f, 0}, {7, 3.5f, 0}},
      // Without interpolation the current frame alone.
      {0, 2, afpNone, {8, 4, 0}, {9, 4, 0}},
      // Frame 1 reached by the loop: the turned base.
      {0.2, 1, afpNone, {2, 0, 0}, {2, 1, 0}},
  };
  for (const Step& step : steps) {
    actor.SetFrameInterpolation(step.interpolation);
    actor.AdvanceTime(step.seconds, 0);
    EXPECT_EQ(actor.CurrentFrame(), step.frame) << step.seconds;
    const auto [armAt, vertex] = Draw();
    ExpectNear(armAt, step.arm);
    ExpectNear(vertex, step.vertex);
  }
  // An external mode shows the frame the caller set, whatever the delta.
  actor.SetAnimationMode(aamExternal);
  actor.SetFrameInterpolation(afpLinear);
  actor.SetCurrentFrame(0);
  actor.SetCurrentFrameDelta(0.5f);
  ExpectNear(Draw().first, {0, 2, 0});
}

TEST_F(SkeletalActor, ControllersAddTheirFramesToThePose) {
  AddAnimation(actor, "last", 2, 2, aarSkeleton);
  TGLAnimationControler controler;
  controler.SetAnimationName("last");
  controler.SetRatio(0.5f);  // asks for frames 2 and 3 of a one-frame animation at the last frame
  controler.SetActor(&actor);
  // Frame 0 plus frame 2: the base at (8, 0, 0), the arm 2 + 4 units up it.
  ExpectNear(Draw().first, {8, 6, 0});
  controler.SetEnabled(false);
  ExpectNear(Draw().first, {0, 2, 0});
}

TEST_F(SkeletalActor, SynchronizeAndAssignCarryThePose) {
  actor.SetCurrentFrame(1);
  actor.SetAnimationMode(aamExternal);
  Draw();
  TGLActor copy;
  copy.Assign(&actor);  // copies the skeleton and skin, then takes the pose
  ASSERT_EQ(copy.FrameCount(), 3);
  EXPECT_EQ(copy.Skeleton().BoneByName("arm")->GlobalMatrix(), arm->GlobalMatrix());
  auto* copiedSkin = dynamic_cast<TSkeletonMeshObject*>(copy.MeshObjects()[0]);
  ASSERT_NE(copiedSkin, nullptr);
  ExpectNear(copiedSkin->Vertices()[0], {2, 1, 0});
}

}  // namespace
}  // namespace kv
