// Height data: tiles, conversions, the cache and its clean-up, the three sources and the
// preparation thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "platform/assertion.h"
#include "world/height_data.h"

namespace kv {
namespace {

// A picture of `w` x `h` pixels whose grey level is given per pixel.
TPicture GreyPicture(int w, int h, uint8_t (*grey)(int x, int y)) {
  TBitmap bitmap(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) bitmap.ScanLine(y)[x * 3 + c] = grey(x, y);
  TPicture picture;
  picture.SetGraphic(&bitmap);
  return picture;
}

// Column x of the picture as its grey level, so a tile shows which columns it read.
uint8_t ColumnRamp(int x, int) { return uint8_t(x); }

TEST(HeightData, BitmapSourceScalesGreysAndWrapsOrEmptiesTilesBeyondItsEdges) {
  TGLBitmapHDS source;
  source.SetPicture(GreyPicture(200, 100, [](int x, int) -> uint8_t { return x < 100 ? 0 : 255; }));
  ASSERT_EQ(source.GridSize(), 256);
  THeightData* tile = source.AcquireTile(0, 0, 4, hstSmallInt);
  EXPECT_EQ(tile->State(), tsReady);
  EXPECT_EQ(tile->SmallIntSample(0, 0), -16384);
  THeightData* white = source.AcquireTile(252, 0, 4, hstDefault);
  EXPECT_EQ(white->SampleType(), hstByte);
  EXPECT_EQ(white->SampleHeight(0, 0), 16256);

  source.SetPicture(GreyPicture(256, 256, ColumnRamp));
  THeightData* wrapped = source.AcquireTile(-8, 0, 16, hstByte);
  EXPECT_EQ(wrapped->ByteSample(0, 0), 248);
  EXPECT_EQ(wrapped->ByteSample(8, 0), 0);
  source.SetInfiniteWrap(false);
  EXPECT_EQ(source.AcquireTile(-8, 0, 16, hstByte)->State(), tsEmpty);
  THeightData* edge = source.AcquireTile(248, 0, 16, hstByte);  // starts inside: still masked
  EXPECT_EQ(edge->ByteSample(7, 0), 255);
  EXPECT_EQ(edge->ByteSample(8, 0), 0);

  source.SetPicture(TPicture());  // no picture: every new tile is empty
  EXPECT_EQ(source.GridSize(), 0);
  EXPECT_EQ(source.HeightAt(3, 3, 9), 0);
}

TEST(HeightData, ConversionsKeepTheSharedScale) {
  TGLCustomHDS source;
  source.OnStartPreparingData = [](THeightData& tile) {
    tile.AllocateStorage(hstSingle);
    tile.SingleRow(0)[0] = -16384.4f;
    tile.SingleRow(0)[1] = 16256.6f;
    tile.SingleRow(1)[0] = 1000;
    tile.SingleRow(1)[1] = -1000;
  };
  THeightData* tile = source.AcquireTile(0, 0, 2, hstSingle);
  THeightData* copy = source.AcquireTile(10, 0, 2, hstSingle);
  tile->ConvertSamples(hstSmallInt);
  EXPECT_EQ(tile->SmallIntSample(0, 0), -16384);
  EXPECT_EQ(tile->SmallIntSample(1, 0), 16257);
  tile->ConvertSamples(hstByte);
  EXPECT_EQ(tile->ByteSample(0, 0), 0);
  EXPECT_EQ(tile->ByteSample(1, 0), 255);
  EXPECT_EQ(tile->ByteSample(0, 1), 135);  // 1000 div 128 = 7
  EXPECT_EQ(tile->ByteSample(1, 1), 121);  // -1000 div 128 = -7, toward zero
  tile->ConvertSamples(hstSingle);
  EXPECT_EQ(tile->SingleSample(0, 0), -16384);
  copy->ConvertSamples(hstByte);
  EXPECT_EQ(copy->ByteSample(1, 0), 255);  // rounded first: 16257 div 128 = 127
  EXPECT_EQ(tile->StorageBytes(), 16u);
  EXPECT_THROW(tile->AllocateStorage(hstByte), EAssertionFailed);
  EXPECT_THROW(tile->SingleSample(2, 0), EAssertionFailed);
}

TEST(HeightData, HeightsInterpolateOnTheCellsTriangles) {
  TGLCustomHDS source;
  source.OnStartPreparingData = [](THeightData& tile) {
    tile.AllocateStorage(hstSmallInt);
    tile.SmallIntRow(0)[0] = 0;    // (0, 0)
    tile.SmallIntRow(0)[1] = 100;  // (1, 0)
    tile.SmallIntRow(1)[0] = 200;  // (0, 1)
    tile.SmallIntRow(1)[1] = 400;  // (1, 1)
  };
  THeightData* tile = source.AcquireTile(0, 0, 2, hstSmallInt);
  // Below the diagonal: (0, 1), (1, 1), (0, 0); above it: (1, 0), (0, 0), (1, 1).
  EXPECT_FLOAT_EQ(tile->HeightUnder(0.25f, 0.75f), 200 + 200 * 0.25f + (0 - 200) * 0.25f);
  EXPECT_FLOAT_EQ(tile->HeightUnder(0.75f, 0.25f), 100 + (0 - 100) * 0.25f + 300 * 0.25f);
  EXPECT_FLOAT_EQ(tile->HeightUnder(1, 1), 400);  // the last sample has no right neighbour
  EXPECT_FLOAT_EQ(source.HeightAt(0.75f, 0.25f, 2), tile->HeightUnder(0.75f, 0.25f));
  const TAffineVector3f n = tile->SampleNormal(0, 0, {1, 1, 0.01f});
  EXPECT_NEAR(n.x / n.z, 1, 1e-5f);  // (100 - 0) x 1 x 0.01
  EXPECT_NEAR(n.y / n.z, 2, 1e-5f);
}

TEST(HeightData, CacheReusesTilesUntilDirtyAndFreesReleasedOnes) {
  TGLBitmapHDS source;
  source.SetPicture(GreyPicture(16, 16, ColumnRamp));
  THeightData* tile = source.AcquireTile(0, 0, 8, hstByte);
  EXPECT_EQ(source.AcquireTile(0, 0, 8, hstByte), tile);
  source.MarkDirty(0, 0, 3, 3);
  THeightData* fresh = source.AcquireTile(0, 0, 8, hstByte);
  EXPECT_NE(fresh, tile);
  EXPECT_EQ(source.HeightAt(100.5f, 0, 1), source.NoDataHeight);  // no tile holds it: none made
  EXPECT_EQ(source.TileCount(), 2);

  THeightData* kept = source.AcquireTile(8, 0, 8, hstByte);
  kept->AddUse();
  source.CleanupTiles();  // MaxPoolSize 0: the dirty tile and the unused ready one go
  EXPECT_EQ(source.TileCount(), 1);
  EXPECT_EQ(source.AcquireTile(8, 0, 8, hstByte), kept);
  EXPECT_THROW(source.ClearTiles(), Exception);
  EXPECT_EQ(source.TileCount(), 1);
  source.MaxPoolSize = 1 << 20;
  kept->Release();
  source.AcquireTile(0, 8, 8, hstByte);
  source.CleanupTiles();  // within budget: both stay
  EXPECT_EQ(source.TileCount(), 2);
  kept->AddUse();  // still held when the source goes: freed anyway
}

TEST(HeightData, TerrainBaseReadsTheWrappedFileGrid) {
  const auto dir = std::filesystem::temp_directory_path() / ("kv_tbase_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    TGLTerrainBaseHDS source;
    EXPECT_EQ(source.AcquireTile(0, 0, 2, hstSmallInt)->State(), tsEmpty);
    std::ofstream("tbase.bin", std::ios::binary).write("\x10\x00\x20\x00\x00\x80", 6);
    THeightData* tile = source.AcquireTile(4320 + 1, 0, 2, hstSmallInt);
    EXPECT_EQ(tile->SmallIntSample(0, 0), 0x20);  // column 4321 wraps to 1: byte offset 2
    EXPECT_EQ(tile->SmallIntSample(1, 0), 0);     // a negative sample reads as 0
    EXPECT_EQ(tile->SmallIntSample(0, 1), 0);     // beyond the short file: zero, not garbage
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

TEST(HeightData, ThreadPreparesQueuedTilesWhileHeightsAreAnswered) {
  TGLBitmapHDS source;
  source.SetPicture(GreyPicture(64, 64, [](int x, int y) -> uint8_t { return uint8_t(x + y); }));
  source.SetThreadLimit(2);
  std::vector<THeightData*> queued;
  for (int i = 0; i < 8; ++i) queued.push_back(source.PreloadTile(i * 8, 0, 9, hstSmallInt));
  // Heights are answered (each from its tile, waiting for the thread) while it prepares the rest.
  for (int i = 0; i < 8; ++i) {
    const float x = float(i * 8) + 0.5f;
    EXPECT_FLOAT_EQ(source.HeightAt(x, 0.5f, 9), (float(i * 8) + 1 - 128) * 128);
  }
  for (THeightData* tile : queued) EXPECT_EQ(tile->State(), tsReady);
}

TEST(HeightData, TilesQueuedForTheThreadArePreparedOnRequestOnceItHasNoLimit) {
  TGLBitmapHDS source;
  source.SetPicture(GreyPicture(64, 64, [](int x, int y) -> uint8_t { return uint8_t(x + y); }));
  source.SetThreadLimit(1);
  std::vector<THeightData*> queued;
  for (int i = 0; i < 64; ++i) queued.push_back(source.PreloadTile(i, 0, 2, hstSmallInt));
  source.SetThreadLimit(0);  // most are still queued: the thread takes one a pass
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(source.AcquireTile(i, 0, 2, hstSmallInt), queued[size_t(i)]);
    EXPECT_EQ(queued[size_t(i)]->State(), tsReady);
  }
}

// The thread prepares a tile through the source's own handler, whose captured state the source
// owns: destroying the source waits for that tile, and only then frees the handler.
TEST(HeightData, DestroyingASourceWaitsForTheTileItsThreadPrepares) {
  auto source = std::make_unique<TGLCustomHDS>();
  std::promise<void> entered;
  auto rows = std::make_shared<std::vector<int16_t>>(2, int16_t(7));
  std::atomic<int> filled{0};
  source->OnStartPreparingData = [&entered, &filled, rows](THeightData& tile) {
    entered.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the source is being destroyed
    tile.AllocateStorage(hstSmallInt);
    for (int x = 0; x < 2; ++x) tile.SmallIntRow(0)[x] = (*rows)[size_t(x)];  // the handler's capture
    ++filled;
  };
  source->SetThreadLimit(1);
  source->PreloadTile(0, 0, 2, hstSmallInt);
  entered.get_future().wait();
  source.reset();
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(rows.use_count(), 1);  // the handler went with the source
}

}  // namespace
}  // namespace kv
