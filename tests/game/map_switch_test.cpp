// The map switch: LoadMap's request and box, the timer's switch, the player's start, waiting for
// a running script, and the mover stopped by the unload.
#include <gtest/gtest.h>

#include "core/view/cadencer.h"
#include "game/game_mover.h"
#include "game/game_parts.h"
#include "game/map_switch.h"
#include "platform/timer.h"
#include "map_fixture.h"

namespace kv::test {
namespace {

using TRow = std::map<std::string, std::string>;

TRow Row(const std::string& name, const std::string& tipo) { return {{"Nome", name}, {"Tipo", tipo}}; }

class MapSwitching : public MapFixture, public testing::Test, public IMapBuilder {
protected:
  MapSwitching() {
    gameParts_.GLCadencer1 = &cadencer_;
    gameParts_.Player = player_;
    TMapSwitchParts parts;
    parts.Maps = this;
    parts.Timer = &timer_;
    parts.Parts = &gameParts_;
    parts.Movers = &movers_;
    parts.State = &settings_;
    parts.Scripts = &scripts_;
    parts.Paths = &GameContentPaths();
    switch_ = std::make_unique<TMapSwitch>(parts);
    scriptHost_.OnScriptError = [this](const std::string& text) { calls_.push_back("box " + text); };
    scriptHost_.OnRunDepth = [this] { return runDepth_; };
    const TRow one = {{"ScriptOnDestroy", "Bye1;"}, {"ScriptOnCreate", "Hi1;"}};
    const TRow two = {{"ScriptOnDestroy", "Bye2;"}, {"ScriptOnCreate", "Hi2;"}};
    WriteMap("one.zrm", {Row("A", "Cube"), Row("B", "Sphere")}, &one);
    WriteMap("two.zrm", {Row("C", "Cube"), Row("Legs", "Cube")}, &two);
    settings_.CurrentMapFile = "Mapas\\one.zrm";
    Load("one.zrm");
    cadencer_.SetEnabled(true);
    switch_->TickEnded();  // the start map has played its first tick
    calls_.clear();
  }
  std::vector<std::string> SceneNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < scene_->ChildCount(); ++i) names.push_back(scene_->ChildAt(i)->Name());
    return names;
  }

  // The loader alone: the passes after it are the game's.
  TMapLoader MapLoader() override { return Loader(); }
  void LoadMap(const std::string& mapFile, TCharacterLoad) override {
    settings_.CurrentMapFile = mapFile;
    Loader().LoadMapScene(mapFile);
  }

  TGLCadencer cadencer_;
  TGameParts gameParts_;
  TTimer timer_;
  TGameMovers movers_;
  std::unique_ptr<TMapSwitch> switch_;
  int runDepth_ = 0;
};

TEST_F(MapSwitching, TheTimerUnloadsTheOldMapLoadsTheNewAndPlacesThePlayer) {
  switch_->LoadMap("one.zrm", 9, 9, 9, 2000);
  switch_->LoadMap("two.zrm", 0, 2, 0, 0);  // the second call wins
  EXPECT_TRUE(switch_->Pending());
  EXPECT_EQ(timer_.Interval(), 5);
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"A", "B"}));  // nothing before the timer
  switch_->LoadMapTimerTimer();
  EXPECT_FALSE(switch_->Pending());
  // "Legs" is the player's: the row ends the new map's load, the player stays whole.
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"C"});
  EXPECT_EQ(legs_->Parent(), player_);
  EXPECT_EQ(calls_, (std::vector<std::string>{"compile Bye1;", "run Bye1; 2", "compile Hi2;"}));
  EXPECT_EQ(settings_.CurrentMapFile, "Mapas\\two.zrm");
  const TVector4f at = player_->Position()->AsVector();
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 2);
  EXPECT_TRUE(cadencer_.Enabled());
}

TEST_F(MapSwitching, AMapOutsideMapasOrMissingShowsTheScriptErrorBoxAndChangesNothing) {
  for (const char* name : {"three.zrm", "..\\Data\\MapIndex.zri", ""}) {
    switch_->LoadMap(name, 1, 1, 1, 0);
    EXPECT_FALSE(switch_->Pending());
  }
  EXPECT_EQ(calls_, (std::vector<std::string>{"box File \"three.zrm\" not found.",
                                              "box File \"..\\Data\\MapIndex.zri\" not found.",
                                              "box File \"\" not found."}));
}

TEST_F(MapSwitching, ASwitchAskedForWhileAScriptRunsHappensAfterTheRunAndStopsTheMovers) {
  WriteMap("two.zrm", {Row("C", "Cube")}, nullptr);
  TGameMoveToThread mover;
  mover.ObjectName = "A";
  mover.TargetX = 100;
  mover.Speed = 0.01;
  movers_.Add(&mover);
  ASSERT_TRUE(mover.Start(scene_));
  switch_->LoadMap("two.zrm", 0, 0, 0, 0);
  runDepth_ = 1;  // a box of the script is up
  switch_->LoadMapTimerTimer();
  EXPECT_TRUE(switch_->Pending());
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(mover.Running());
  runDepth_ = 0;
  switch_->LoadMapTimerTimer();
  EXPECT_EQ(SceneNames(), std::vector<std::string>{"C"});
  EXPECT_FALSE(mover.Running());
  movers_.Remove(&mover);
}

// Maps whose OnCreate load each other: a switch waits for a tick of the map it leaves, so the
// frames go on.
TEST_F(MapSwitching, ASwitchAskedForDuringTheLastOneWaitsForATickOfTheNewMap) {
  switch_->LoadMap("two.zrm", 0, 0, 0, 0);
  switch_->LoadMapTimerTimer();
  ASSERT_EQ(settings_.CurrentMapFile, "Mapas\\two.zrm");
  switch_->LoadMap("one.zrm", 0, 0, 0, 0);  // as two's OnCreate would
  switch_->LoadMapTimerTimer();
  EXPECT_EQ(settings_.CurrentMapFile, "Mapas\\two.zrm");
  EXPECT_TRUE(switch_->Pending());
  EXPECT_FALSE(timer_.Enabled());
  switch_->TickEnded();
  EXPECT_TRUE(timer_.Enabled());
  switch_->LoadMapTimerTimer();
  EXPECT_EQ(settings_.CurrentMapFile, "Mapas\\one.zrm");
  EXPECT_FALSE(switch_->Pending());
}

// A switch still pending when the game closes never comes: it would start the clock again.
TEST_F(MapSwitching, ASwitchPendingWhenTheGameClosesLeavesTheMapAndTheClockAlone) {
  switch_->LoadMap("two.zrm", 0, 0, 0, 0);
  settings_.GameClosing = true;
  cadencer_.SetEnabled(false);  // as the close does
  switch_->LoadMapTimerTimer();
  EXPECT_FALSE(switch_->Pending());
  EXPECT_EQ(settings_.CurrentMapFile, "Mapas\\one.zrm");
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(cadencer_.Enabled());
}

TEST_F(MapSwitching, UnderFixedTicksTheWaitIsCountedInTicksAndTheSwitchComesAtTheNextLoopPass) {
  struct TCase {
    int32_t Wait;  // LoadMap's milliseconds
    double Tick;   // the cadencer's fixed step in seconds
    int Ticks;     // the ticks that end the wait
  };
  const TCase cases[] = {{0, 0.02, 1}, {20, 0.02, 1}, {21, 0.02, 2}, {100, 0.02, 5}, {100, 0.03, 4}, {1000, 0.001, 1000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Wait) + " ms in ticks of " + std::to_string(c.Tick) + " s");
    cadencer_.SetFixedDeltaTime(c.Tick);
    switch_->LoadMap("two.zrm", 0, 0, 0, c.Wait);
    for (int tick = 1; tick < c.Ticks; ++tick) switch_->TickEnded();
    EXPECT_TRUE(switch_->Pending());
    EXPECT_FALSE(timer_.Enabled()) << "a real-time wait";
    switch_->TickEnded();
    EXPECT_TRUE(timer_.Enabled());
    EXPECT_EQ(timer_.Interval(), 0);
    // A script still running puts the switch off by one tick.
    runDepth_ = 1;
    switch_->LoadMapTimerTimer();
    EXPECT_FALSE(timer_.Enabled());
    runDepth_ = 0;
    switch_->TickEnded();
    switch_->LoadMapTimerTimer();
    EXPECT_FALSE(switch_->Pending());
    EXPECT_EQ(settings_.CurrentMapFile, "Mapas\\two.zrm");
  }
}

}  // namespace
}  // namespace kv::test
