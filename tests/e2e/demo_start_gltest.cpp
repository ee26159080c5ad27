// The demo game starts, plays its ticks and leaves its folder as it was.
#include <gtest/gtest.h>

#include "demo_play.h"

namespace kv::test {
namespace {

TEST(DemoGame, StartsPlaysTwentyTicksWithoutABoxAndWritesNothingInItsFolder) {
  const TDemoPlay play = PlayDemo("start", 20);
  EXPECT_EQ(play.Status, 0) << play.Stderr;
  EXPECT_EQ(play.BoxLog, "");
  EXPECT_NE(play.Dump.find("ticks\t20\n"), std::string::npos) << play.Dump;
  EXPECT_NE(play.Dump.find("game\tStarted\t1\n"), std::string::npos) << play.Dump;
  EXPECT_EQ(play.FolderAfter, play.FolderBefore);
}

}  // namespace
}  // namespace kv::test
