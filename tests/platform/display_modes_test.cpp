// The display-mode table: merging refresh rates, refusing rejected modes, and the best-fit search.
#include "platform/display_modes.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

const auto kAccept = [] { return true; };

TEST(VideoModeTable, BestFitPrefersTheSmallestExcessAndTheLaterEntryOnTies) {
  TVideoModeTable table;
  table.SetDefault(800, 600, 32);
  table.Offer(1024, 768, 32, 60, kAccept);
  table.Offer(1280, 1024, 32, 60, kAccept);
  table.Offer(1024, 768, 16, 60, kAccept);
  EXPECT_EQ(table.IndexFor(1000, 700, 16), 3);  // no larger difference, depth closer
  EXPECT_EQ(table.IndexFor(1024, 768, 32), 1);
  EXPECT_EQ(table.IndexFor(1100, 800, 32), 2);
  EXPECT_EQ(table.IndexFor(2000, 2000, 8), 0);  // larger than every entry
  EXPECT_EQ(table[0].Description, "default");
  EXPECT_EQ(table[1].Description, "1024 x 768, 32 bpp");
}

TEST(VideoModeTable, RatesMergeAndRejectedModesStayOut) {
  TVideoModeTable table;
  table.SetDefault(640, 480, 32);
  table.Offer(800, 600, 32, 60, kAccept);
  table.Offer(800, 600, 32, 85, kAccept);
  table.Offer(800, 600, 32, 70, kAccept);
  table.Offer(320, 200, 8, 60, [] { return false; });
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table[1].MaxFrequency, 85);
}

}  // namespace
}  // namespace kv
