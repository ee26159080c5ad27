// Height data: square tiles of terrain heights made on request by a height-data source, cached by
// the source in a locked tile list with 256 hash buckets, and optionally prepared in the
// background by the source's preparation thread. Sources: a picture (TGLBitmapHDS), an event
// (TGLCustomHDS) and the file "tbase.bin" (TGLTerrainBaseHDS).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/image/graphics.h"
#include "core/math/vector_types.h"
#include "platform/component.h"

namespace kv {

class THeightDataSource;
struct TRect;

enum TTileState : uint8_t { tsQueued, tsPreparing, tsReady, tsEmpty };
enum THeightSampleType : uint8_t { hstByte, hstSmallInt, hstSingle, hstDefault };
enum TTileTexCoordsMode : uint8_t { ttcFromPosition, ttcOffsetScale };

// An area of the sample grid, edges included as TouchesArea says.
struct THeightArea {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One tile: Size x Size samples from (Left, Top) of the source's grid, of one sample type. All
// three types share one scale: a byte b stands for the 16-bit height (b - 128) x 128. Users take a
// tile with AcquireTile + AddUse and give it back with Release; only its source frees it.
class THeightData : public TObject {
  KV_CLASS(THeightData)
public:
  THeightData(THeightDataSource* source, int left, int top, int size, THeightSampleType sampleType);

  THeightDataSource* Source() const { return source_; }
  TTileState State() const { return state_.load(std::memory_order_acquire); }
  void SetState(TTileState state) { state_.store(state, std::memory_order_release); }
  int Size() const { return size_; }
  int Left() const { return left_; }
  int Top() const { return top_; }
  int UseCount() const { return useCount_; }
  THeightSampleType SampleType() const { return sampleType_; }
  size_t StorageBytes() const {
    return bytes_.size() + smallInts_.size() * sizeof(int16_t) + singles_.size() * sizeof(float);
  }
  bool Dirty() const { return dirty_; }

  void AddUse() { ++useCount_; }
  // One holder less; at 0 the source is told (TileReleased).
  void Release();
  // Once only: dirty, no holders, the source told. A dirty tile is never handed out again.
  void MarkDirty();

  // Empty storage of `type` (byte, 16-bit or float); storage already there or another type fails
  // the assertion "Assertion failure".
  virtual void AllocateStorage(THeightSampleType type);
  // Converts the stored samples to `type` in the shared scale (nothing for the same type or
  // hstDefault; an empty tile only takes the type).
  void ConvertSamples(THeightSampleType type);
  // The stored sample of that type at (col, row); indices outside 0..Size-1 fail the assertion.
  uint8_t ByteSample(int col, int row) const;
  int16_t SmallIntSample(int col, int row) const;
  float SingleSample(int col, int row) const;
  // Row `row` of the stored samples of that type (nullptr for another type).
  uint8_t* ByteRow(int row);
  int16_t* SmallIntRow(int row);
  float* SingleRow(int row);
  // A sample in the shared 16-bit scale.
  float SampleHeight(int col, int row) const;
  // Interpolated on the triangle of the sample cell holding (x, y) (cells split from (ix, iy) to
  // (ix + 1, iy + 1)); 0 for an empty tile.
  float HeightUnder(float x, float y) const;
  // The unit normal (dx, dy, 1) of the height differences around a sample, scaled by `scale`.
  virtual TAffineVector3f SampleNormal(int x, int y, const TAffineVector3f& scale) const;
  bool TouchesArea(const THeightArea& area) const;

  TTileTexCoordsMode TexCoordsMode = ttcFromPosition;
  TTexPoint TexCoordsOffset{0, 0}, TexCoordsScale{1, 1};
  std::string TileMaterialName;  // empty: the renderer's own material
  void* Patch = nullptr;         // the terrain renderer's patch for this tile
  bool UsedThisFrame = false;
  std::function<void(THeightData* sender)> OnFree;

protected:
  friend class THeightDataSource;
  ~THeightData() override;  // only the source frees tiles, once it has detached them

private:
  void CheckIndex(int col, int row) const;
  void ReleaseStorage();

  THeightDataSource* source_;
  std::atomic<TTileState> state_{tsQueued};
  int size_, left_, top_;
  int useCount_ = 0;
  THeightSampleType sampleType_;
  // Size x Size samples, row after row, in the one vector of the stored type.
  std::vector<uint8_t> bytes_;
  std::vector<int16_t> smallInts_;
  std::vector<float> singles_;
  bool dirty_ = false;
};

// The base source: the tile cache, its lock and the preparation thread.
class THeightDataSource : public TComponent {
  KV_CLASS(THeightDataSource)
public:
  explicit THeightDataSource(TComponent* owner = nullptr);
  // Stops the thread, then frees every tile (in use or not).
  ~THeightDataSource() override;

  // How many queued tiles the thread prepares in one pass; 0: the requester prepares each tile at once
  // (and, when it acquires one, a tile still queued from before).
  int ThreadLimit() const { return threadLimit_; }
  void SetThreadLimit(int limit) { threadLimit_ = limit; }
  // Byte budget of the cache: above it, a clean-up frees every ready tile nobody uses.
  int MaxPoolSize = 0;
  // The height reported where there is no data.
  float NoDataHeight = 0;

  // The cached tile with these values (not dirty), moved to the front; else a new one. Returns
  // once the tile is ready or empty; the use count is left alone.
  virtual THeightData* AcquireTile(int left, int top, int size, THeightSampleType sampleType);
  // A new tile in the cache, prepared at once when ThreadLimit is 0.
  virtual THeightData* PreloadTile(int left, int top, int size, THeightSampleType sampleType);
  // Fills the tile; here it only becomes ready.
  virtual void PrepareTile(THeightData& tile);
  // A tile's holders are gone or it was marked dirty; nothing here.
  virtual void TileReleased(THeightData& tile) { (void)tile; }
  // Marks dirty every tile overlapping the area.
  virtual void MarkDirtyArea(const THeightArea& area);
  void MarkDirty(int left, int top, int right, int bottom) { MarkDirtyArea({left, top, right, bottom}); }
  void MarkDirtyAll() { MarkDirty(-2147483646, -2147483646, 2147483646, 2147483646); }
  // Frees dirty tiles, and every ready tile nobody uses when the cache is over MaxPoolSize.
  void CleanupTiles();
  // Frees every tile; raises "ERR: HeightData still in use" (freeing nothing) while one is held,
  // unless the source is being destroyed.
  void ClearTiles();
  // The height at a point of the sample grid, from the tile holding it or from a new tile of
  // `tileSize`; NoDataHeight where there is no data (and without a tile for tileSize <= 1).
  virtual float HeightAt(float x, float y, int tileSize);
  static int TileHash(int x, int y);
  // Tiles in the cache (under the lock).
  int TileCount() const;

protected:
  // The lock of the tile list, for sources whose preparation reads data they change.
  std::mutex& TileListLock() const { return lock_; }
  // Waits for the thread to finish the tile it prepares and ends it. A source's destructor calls
  // it first: the thread calls the source's PrepareTile, which must not outlive what it reads.
  void StopPreparation();
  // A new tile of the source's tile class.
  virtual THeightData* NewTile(int left, int top, int size, THeightSampleType sampleType);

private:
  THeightData* FindTile(int left, int top, int size, THeightSampleType sampleType) const;
  void FreeTile(THeightData* tile);  // unlocked: the caller holds the lock
  void RemoveFromBucket(THeightData* tile);
  void ThreadExecute();

  mutable std::mutex lock_;  // guards tiles_ and buckets_
  std::vector<THeightData*> tiles_;
  std::vector<THeightData*> buckets_[256];
  std::atomic<int> threadLimit_{0};
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

// Heights from a picture: each pixel's grey level (0..255) is a byte sample of a square grid of
// the smallest power of two holding the picture's width, read with wrapped coordinates.
class TGLBitmapHDS : public THeightDataSource {
  KV_CLASS(TGLBitmapHDS)
public:
  explicit TGLBitmapHDS(TComponent* owner = nullptr);
  ~TGLBitmapHDS() override { StopPreparation(); }
  TPicture& Picture() { return picture_; }
  // Copies the picture (and rebuilds the grey grid, freeing the unused cached tiles).
  void SetPicture(const TPicture& picture) { picture_.Assign(picture); }
  bool InfiniteWrap() const { return infiniteWrap_; }
  // A change marks every tile dirty.
  void SetInfiniteWrap(bool wrap);
  // Side of the grey grid; 0 without a picture.
  int GridSize() const { return gridSize_; }

  void PrepareTile(THeightData& tile) override;
  // Also rebuilds the grey grid.
  void MarkDirtyArea(const THeightArea& area) override;

private:
  void PictureChanged();
  void BuildGreyGrid();

  TPicture picture_;
  bool infiniteWrap_ = true;
  int gridSize_ = 0;
  std::vector<uint8_t> grey_;  // gridSize_ x gridSize_, row 0 first
};

// Heights from an event handler.
class TGLCustomHDS : public THeightDataSource {
  KV_CLASS(TGLCustomHDS)
public:
  using THeightDataSource::THeightDataSource;
  ~TGLCustomHDS() override { StopPreparation(); }
  // Allocates and fills the tile, or sets it tsEmpty.
  std::function<void(THeightData& heightData)> OnStartPreparingData;
  std::function<void(const THeightArea& area)> OnMarkDirtyEvent;
  void PrepareTile(THeightData& tile) override;
  void MarkDirtyArea(const THeightArea& area) override;
};

// Heights from "tbase.bin" in the current directory: 2160 rows of 4320 little-endian signed 16-bit
// samples, no header, negative samples read as 0, repeated in both directions.
class TGLTerrainBaseHDS : public THeightDataSource {
  KV_CLASS(TGLTerrainBaseHDS)
public:
  using THeightDataSource::THeightDataSource;
  ~TGLTerrainBaseHDS() override { StopPreparation(); }
  static constexpr int kWidth = 4320, kHeight = 2160;
  void PrepareTile(THeightData& tile) override;
};

}  // namespace kv
