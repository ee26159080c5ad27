// The demo's hero, an MD3 character of three parts: standing still it idles, the Up key walks it
// and Space makes it jump, each through the legs' and the torso's animations of its
// animation.cfg, and it stands on the floor. Ticks are 0.02 s.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "demo_play.h"
#include "game_fixture.h"
#include "mesh/actor.h"
#include "mesh/actor_animation.h"
#include "mesh/formats/md3_animation_config.h"
#include "mesh/formats/md3_file.h"

namespace kv::test {
namespace {

// The dump's PlayerAnimation line: the legs' animation and frame, the torso's.
struct TPlayerAnimation {
  std::string Legs;
  int LegsFrame = -1;
  std::string Torso;
  int TorsoFrame = -1;
};

TPlayerAnimation PlayerAnimation(const std::string& dump) {
  TPlayerAnimation a;
  for (const std::string& line : DumpLines(dump, "game\tPlayerAnimation\t")) {
    std::istringstream fields(line.substr(line.find("PlayerAnimation\t") + 16));
    std::string legsFrame, torsoFrame;
    std::getline(fields, a.Legs, '\t');
    std::getline(fields, legsFrame, '\t');
    std::getline(fields, a.Torso, '\t');
    std::getline(fields, torsoFrame, '\t');
    a.LegsFrame = legsFrame.empty() ? -1 : std::stoi(legsFrame);
    a.TorsoFrame = torsoFrame.empty() ? -1 : std::stoi(torsoFrame);
  }
  return a;
}

TEST(DemoHero, IdlesWalksAndJumpsThroughItsAnimationsStandingOnTheFloor) {
  // The frames of each animation in its part's file: lower.md3 holds the shared death frames 0-5,
  // then the legs' animations; upper.md3 the death frames, then the torso's.
  const struct {
    const char* Name;
    int Ticks;
    std::string Keys;
    const char *Legs, *Torso;
    int LegsFirst, LegsLast, TorsoFirst, TorsoLast;
    float LowestY, HighestY;  // the Player's centre: 1 above the floor's top (y = 0) when it stands
    float FarthestZ;          // it starts at z = 0 facing -z
  } cases[] = {
      {"idle", 60, "", "LEGS_IDLE", "TORSO_STAND", 6, 13, 6, 13, 0.97f, 1.03f, 0.01f},
      {"walk", 60, "38@5-60", "LEGS_WALK", "TORSO_WALK", 14, 21, 14, 21, 0.97f, 1.03f, -1.0f},
      {"jump", 50, "32@40-50", "LEGS_JUMP", "TORSO_JUMP", 30, 33, 22, 25, 1.3f, 3.5f, 0.01f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDemoPlay play = PlayDemo(std::string("hero-") + c.Name, c.Ticks, c.Keys);
    ASSERT_EQ(play.Status, 0) << play.Stderr;
    EXPECT_EQ(play.BoxLog, "");
    const TPlayerAnimation a = PlayerAnimation(play.Dump);
    EXPECT_EQ(a.Legs, c.Legs) << play.Dump;
    EXPECT_EQ(a.Torso, c.Torso) << play.Dump;
    EXPECT_GE(a.LegsFrame, c.LegsFirst);
    EXPECT_LE(a.LegsFrame, c.LegsLast);
    EXPECT_GE(a.TorsoFrame, c.TorsoFirst);
    EXPECT_LE(a.TorsoFrame, c.TorsoLast);
    std::printf("%s: legs %s frame %d, torso %s frame %d\n", c.Name, a.Legs.c_str(), a.LegsFrame, a.Torso.c_str(),
                a.TorsoFrame);
    const TDumpObject player = FindDumpObject(play.Dump, "Player");
    EXPECT_GE(player.Y(), c.LowestY) << player.Position;
    EXPECT_LE(player.Y(), c.HighestY) << player.Position;
    EXPECT_LE(player.Z(), c.FarthestZ) << player.Position;
  }
}

TEST(DemoHero, EveryAnimationOfItsSetPlaysFramesItsPartHoldsAndEveryFrameHasItsTags) {
  // The set kvdemogen wrote into the assembled demo, read as the runtime reads the player's.
  const std::filesystem::path set = std::filesystem::path(KV_DEMO_GAME) / "Data" / "Actor";
  const std::string config = (set / "animation.cfg").string();
  const struct {
    const char *File, *Part;
    int Animations, TagsPerFrame;  // the shared animation and the part's; tag_torso, or tag_head and tag_weapon
  } parts[] = {{"lower.md3", "LEGS", 6, 1}, {"upper.md3", "TORSO", 4, 2}};
  for (const auto& p : parts) {
    SCOPED_TRACE(p.File);
    TGLActor actor;
    actor.LoadModelFile((set / p.File).string());
    ReadQ3AnimationConfig(actor.Animations(), config, "BOTH");
    ReadQ3AnimationConfig(actor.Animations(), config, p.Part);
    ASSERT_EQ(actor.Animations().Count(), p.Animations);
    for (int i = 0; i < actor.Animations().Count(); ++i) {
      const TActorAnimation* animation = actor.Animations().AnimationAt(i);
      EXPECT_GE(animation->StartFrame(), 0) << animation->Name();
      EXPECT_LT(animation->StartFrame(), animation->EndFrame()) << animation->Name();
      EXPECT_LT(animation->EndFrame(), actor.FrameCount()) << animation->Name();
    }
    TMD3TagList tags;
    tags.ReadTagsFromFile((set / p.File).string());
    EXPECT_EQ(tags.TagFrames(), actor.FrameCount());
    EXPECT_EQ(tags.TagsPerFrame(), p.TagsPerFrame);
  }
}

}  // namespace
}  // namespace kv::test
