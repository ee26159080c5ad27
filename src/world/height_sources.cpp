// The picture, event and "tbase.bin" height-data sources.
#include <cstdio>
#include <memory>

#include "platform/scope_exit.h"
#include "world/height_data.h"

namespace kv {

// Fills height tiles from a picture reduced to a grey grid, from a caller's handler, or from a
// file of 16-bit heights. The picture and file sources allocate samples in their own type, convert
// them if the tile asked for another, and finish in the base PrepareTile; a tile without data
// becomes tsEmpty instead. The picture's grid is built ahead of the tiles, and again whenever the
// picture changes or an area is marked dirty.
KV_REGISTER_CLASS(TGLBitmapHDS, THeightDataSource)
KV_REGISTER_CLASS(TGLCustomHDS, THeightDataSource)
KV_REGISTER_CLASS(TGLTerrainBaseHDS, THeightDataSource)

// ---- TGLBitmapHDS

TGLBitmapHDS::TGLBitmapHDS(TComponent* owner) : THeightDataSource(owner) {
  picture_.OnChange = [this] { PictureChanged(); };
}

void TGLBitmapHDS::SetInfiniteWrap(bool wrap) {
  if (wrap == infiniteWrap_) return;
  infiniteWrap_ = wrap;
  MarkDirtyAll();
}

void TGLBitmapHDS::PictureChanged() {
  const int budget = MaxPoolSize;
  // The budget is zero only while CleanupTiles runs, and is put back before the new grid is built.
  MaxPoolSize = 0;
  CleanupTiles();
  MaxPoolSize = budget;
  BuildGreyGrid();
}

void TGLBitmapHDS::MarkDirtyArea(const THeightArea& area) {
  THeightDataSource::MarkDirtyArea(area);
  BuildGreyGrid();
}

// The picture stretched onto a square of the smallest power of two holding its width, each pixel
// its grey level.
void TGLBitmapHDS::BuildGreyGrid() {
  std::vector<uint8_t> grey;
  int n = 0;
  if (picture_.Width() > 0 && picture_.Graphic()) {
    // A width of 300 gives 512, while 256 stays 256. PrepareTile relies on the power of two to
    // wrap coordinates with a mask.
    n = 1;
    while (n < picture_.Width()) n *= 2;
    TBitmap source;
    picture_.Graphic()->DrawTo(source);
    const int w = source.Width(), h = source.Height(), bytes = source.BytesPerPixel();
    grey.resize(size_t(n) * size_t(n));
    for (int y = 0; y < n && h > 0; ++y) {
      // The 64-bit product cannot overflow for large pictures, and the result stays below h: with
      // h 100 and n 128, y 127 reads row 99.
      const uint8_t* row = source.ScanLine(int(int64_t(y) * h / n));
      for (int x = 0; x < n; ++x) {
        const uint8_t* p = row + size_t(int64_t(x) * w / n) * size_t(bytes);  // blue, green, red
        // The weights add up to 256, so the shift divides by their sum and 128 rounds; white gives
        // 65408 >> 8 = 255.
        grey[size_t(y) * size_t(n) + size_t(x)] = uint8_t((p[2] * 77 + p[1] * 150 + p[0] * 29 + 128) >> 8);
      }
    }
  }
  std::lock_guard<std::mutex> guard(TileListLock());  // the thread may be preparing from the grid
  // The slow sampling is already done, so the lock covers just the replacement of grid and size,
  // which belong together.
  grey_ = std::move(grey);
  gridSize_ = n;
}

void TGLBitmapHDS::PrepareTile(THeightData& tile) {
  if (gridSize_ == 0) return tile.SetState(tsEmpty);
  tile.SetState(tsPreparing);
  const int n = gridSize_, mask = n - 1;
  // Only the tile's corner is tested: a tile that starts inside and runs over the edge is still
  // filled, its overhang wrapping round.
  if (!infiniteWrap_ && (tile.Left() < 0 || tile.Left() >= n || tile.Top() < 0 || tile.Top() >= n))
    return tile.SetState(tsEmpty);
  const THeightSampleType requested = tile.SampleType();
  tile.AllocateStorage(hstByte);
  for (int y = 0; y < tile.Size(); ++y) {
    uint8_t* row = tile.ByteRow(y);
    const uint8_t* source = grey_.data() + size_t((tile.Top() + y) & mask) * size_t(n);
    // The mask also wraps negative coordinates: with n 256, -1 reads column 255.
    for (int x = 0; x < tile.Size(); ++x) row[x] = source[(tile.Left() + x) & mask];
  }
  if (requested != hstByte && requested != hstDefault) tile.ConvertSamples(requested);
  THeightDataSource::PrepareTile(tile);
}

// ---- TGLCustomHDS

void TGLCustomHDS::PrepareTile(THeightData& tile) {
  if (OnStartPreparingData) OnStartPreparingData(tile);
  // A handler that leaves the tile tsEmpty keeps it from the base step.
  if (tile.State() != tsEmpty) THeightDataSource::PrepareTile(tile);
}

void TGLCustomHDS::MarkDirtyArea(const THeightArea& area) {
  THeightDataSource::MarkDirtyArea(area);
  if (OnMarkDirtyEvent) OnMarkDirtyEvent(area);
}

// ---- TGLTerrainBaseHDS

void TGLTerrainBaseHDS::PrepareTile(THeightData& tile) {
  std::FILE* file = std::fopen("tbase.bin", "rb");
  if (!file) return tile.SetState(tsEmpty);
  TScopeExit closeFile([file] { std::fclose(file); });
  const THeightSampleType requested = tile.SampleType();
  tile.AllocateStorage(hstSmallInt);
  for (int y = 0; y < tile.Size(); ++y) {
    int16_t* row = tile.SmallIntRow(y);
    // In C++ the remainder of a negative number is negative or zero, so kHeight is added and the
    // remainder taken again: row -1 becomes kHeight - 1.
    const long gy = ((long(tile.Top()) + y) % kHeight + kHeight) % kHeight;
    for (int x = 0; x < tile.Size(); ++x) {
      const long gx = ((long(tile.Left()) + x) % kWidth + kWidth) % kWidth;
      unsigned char bytes[2] = {0, 0};
      // A short file reads as zero heights rather than stale bytes.
      if (std::fseek(file, (gy * kWidth + gx) * 2, SEEK_SET) != 0 || std::fread(bytes, 1, 2, file) != 2)
        bytes[0] = bytes[1] = 0;
      // The low byte comes first whatever the host's byte order: 0x2C, 0x01 is 300. Negative
      // heights are then stored as 0.
      const int16_t v = int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
      row[x] = v < 0 ? 0 : v;
    }
  }
  if (requested != hstSmallInt) tile.ConvertSamples(requested);
  THeightDataSource::PrepareTile(tile);
}

}  // namespace kv
