// Height-data tiles and the base source with its cache and preparation thread.
#include "world/height_data.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/assertion.h"
#include "platform/scope_exit.h"

namespace kv {

// Height tiles are cached in one list and 256 hash buckets under a shared lock, and PrepareTile
// fills them either on the requesting thread or on a background one. A request goes through
// AcquireTile, which searches the bucket, otherwise makes a tile with PreloadTile, then waits
// until the tile's atomic state says ready or empty. Holders count themselves in and out,
// MarkDirty withdraws a tile from lookup, and CleanupTiles frees it later. HeightAt builds on this
// path to interpolate the height at a point.
KV_CLASS_IMPL(THeightData, TObject)
KV_REGISTER_CLASS(THeightDataSource, TComponent)

namespace {
constexpr const char* kAssertion = "Assertion failure";
// The engine's rounding: to nearest, ties to even.
inline long RoundToLong(double x) { return std::lrint(x); }
}  // namespace

// ---- THeightData

THeightData::THeightData(THeightDataSource* source, int left, int top, int size,
                         THeightSampleType sampleType)
    : source_(source), size_(size), left_(left), top_(top), sampleType_(sampleType) {}

THeightData::~THeightData() {
  // The storage still exists at this point, but FreeTile and ClearTiles have already cleared
  // source_, so the callback sees a null Source().
  if (OnFree) OnFree(this);
}

void THeightData::Release() {
  // A Release at count 0 does nothing, so a holder that lets go after MarkDirty zeroed the count
  // does not notify the source twice.
  if (useCount_ > 0 && --useCount_ == 0 && source_) source_->TileReleased(*this);
}

void THeightData::MarkDirty() {
  if (dirty_) return;
  // Set before the source is told, so that a TileReleased override already sees Dirty() as true.
  dirty_ = true;
  useCount_ = 0;
  if (source_) source_->TileReleased(*this);
}

void THeightData::AllocateStorage(THeightSampleType type) {
  KV_ASSERT_MSG(StorageBytes() == 0, kAssertion);
  const size_t count = size_t(size_) * size_t(size_);
  switch (type) {
    case hstByte: bytes_.assign(count, 0); break;
    case hstSmallInt: smallInts_.assign(count, 0); break;
    case hstSingle: singles_.assign(count, 0); break;
    // hstDefault ends here: a PrepareTile that allocates has to choose a concrete type first.
    default: KV_ASSERT_MSG(false, kAssertion);
  }
  sampleType_ = type;
}

void THeightData::ReleaseStorage() {
  bytes_ = {};
  smallInts_ = {};
  singles_ = {};
}

void THeightData::ConvertSamples(THeightSampleType type) {
  if (type == sampleType_ || type == hstDefault) return;
  if (StorageBytes() == 0) {
    sampleType_ = type;
    return;
  }
  KV_ASSERT_MSG(sampleType_ <= hstSingle && type <= hstSingle, kAssertion);
  // Every type goes through the shared 16-bit scale held as a float.
  std::vector<float> heights(size_t(size_) * size_t(size_));
  // All heights are read out first, because SampleHeight needs the old samples together with the
  // old type.
  for (int row = 0; row < size_; ++row)
    for (int col = 0; col < size_; ++col) heights[size_t(row * size_ + col)] = SampleHeight(col, row);
  // StorageBytes() must be back at 0, or the check in AllocateStorage fails.
  ReleaseStorage();
  AllocateStorage(type);
  for (size_t i = 0; i < heights.size(); ++i) {
    const float h = heights[i];
    switch (type) {
      case hstByte: {
        // 16-bit v: (v div 128) + 128; a float is rounded first. Low 8 bits kept.
        const long v = sampleType_ == hstSingle ? RoundToLong(h) : long(h);
        // The division drops the low 7 bits toward zero: 300 gives 2 + 128 = 130, which
        // SampleHeight reads back as 256, and -300 gives 126, read back as -256.
        bytes_[i] = uint8_t(v / 128 + 128);
        break;
      }
      // Keeps the low 16 bits, so a height beyond the range wraps: 40000 is stored as -25536.
      case hstSmallInt: smallInts_[i] = int16_t(uint16_t(RoundToLong(h))); break;
      default: singles_[i] = h; break;
    }
  }
}

void THeightData::CheckIndex(int col, int row) const {
  KV_ASSERT_MSG(col >= 0 && col < size_ && row >= 0 && row < size_, kAssertion);
}

uint8_t THeightData::ByteSample(int col, int row) const {
  CheckIndex(col, row);
  // Only the vector of the stored type holds samples, so asking for another type fails here.
  KV_ASSERT_MSG(!bytes_.empty(), kAssertion);
  return bytes_[size_t(row * size_ + col)];
}

int16_t THeightData::SmallIntSample(int col, int row) const {
  CheckIndex(col, row);
  KV_ASSERT_MSG(!smallInts_.empty(), kAssertion);
  return smallInts_[size_t(row * size_ + col)];
}

float THeightData::SingleSample(int col, int row) const {
  CheckIndex(col, row);
  KV_ASSERT_MSG(!singles_.empty(), kAssertion);
  return singles_[size_t(row * size_ + col)];
}

uint8_t* THeightData::ByteRow(int row) {
  // The row must lie in 0..Size-1; nullptr only tells that no byte samples are stored.
  return bytes_.empty() ? nullptr : bytes_.data() + size_t(row) * size_t(size_);
}
int16_t* THeightData::SmallIntRow(int row) {
  return smallInts_.empty() ? nullptr : smallInts_.data() + size_t(row) * size_t(size_);
}
float* THeightData::SingleRow(int row) {
  return singles_.empty() ? nullptr : singles_.data() + size_t(row) * size_t(size_);
}

float THeightData::SampleHeight(int col, int row) const {
  switch (sampleType_) {
    // Byte 200 gives 72 * 128 = 9216; the whole byte range spans -16384 to 16256.
    case hstByte: return (float(ByteSample(col, row)) - 128) * 128;
    case hstSmallInt: return SmallIntSample(col, row);
    case hstSingle: return SingleSample(col, row);
    default: KV_ASSERT_MSG(false, kAssertion); return 0;
  }
}

float THeightData::HeightUnder(float x, float y) const {
  if (State() == tsEmpty) return 0;
  const int ix = int(x), iy = int(y);
  const float fx = x - float(ix), fy = y - float(iy);
  // In the last column or row the neighbour is the sample itself, so the height stays constant
  // past it instead of failing the index check.
  const int ix1 = ix + 1 >= size_ ? ix : ix + 1, iy1 = iy + 1 >= size_ ? iy : iy + 1;
  // The diagonal fx = fy splits the cell. With fx = 0.75 and fy = 0.25 the point lies in the
  // triangle with its right angle at (ix1, iy), and the height is h1 + 0.25 * (h2 - h1) + 0.25 *
  // (h3 - h1).
  if (fx > fy) {
    const float h1 = SampleHeight(ix1, iy), h2 = SampleHeight(ix, iy), h3 = SampleHeight(ix1, iy1);
    return h1 + (h2 - h1) * (1 - fx) + (h3 - h1) * fy;
  }
  const float h1 = SampleHeight(ix, iy1), h2 = SampleHeight(ix1, iy1), h3 = SampleHeight(ix, iy);
  return h1 + (h2 - h1) * fx + (h3 - h1) * (1 - fy);
}

TAffineVector3f THeightData::SampleNormal(int x, int y, const TAffineVector3f& scale) const {
  // Central differences inside, one-sided at the edges (not halved).
  auto difference = [&](int i, bool alongX) {
    auto h = [&](int k) { return alongX ? SampleHeight(k, y) : SampleHeight(x, k); };
    if (i > 0 && i < size_ - 1) return h(i + 1) - h(i - 1);
    if (i >= size_ - 1) return h(i) - h(i - 1);
    return h(i + 1) - h(i);
  };
  const float dx = difference(x, true) * scale.x * scale.z;
  const float dy = difference(y, false) * scale.y * scale.z;
  // The added 1 keeps the length at 1 or more, so flat ground divides by 1 and yields (0, 0, 1).
  const float length = std::sqrt(dx * dx + dy * dy + 1);
  return {dx / length, dy / length, 1 / length};
}

bool THeightData::TouchesArea(const THeightArea& area) const {
  // Right and Bottom count as inside the area. A tile at 0 of size 16 holds samples 0..15, so an
  // area starting at 15 touches it and one starting at 16 does not.
  return area.Right >= left_ && area.Bottom >= top_ && left_ + size_ > area.Left &&
         top_ + size_ > area.Top;
}

// ---- THeightDataSource

THeightDataSource::THeightDataSource(TComponent* owner) : TComponent(owner) {
  // The thread starts before a derived source is constructed. It calls no virtual method while
  // threadLimit_ is 0, its initial value, so a limit should be set only once construction is
  // complete.
  thread_ = std::thread([this] { ThreadExecute(); });
  pthread_setname_np(thread_.native_handle(), "kv-height-tiles");  // as debuggers and /proc list it
}

THeightDataSource::~THeightDataSource() {
  Destroying();
  // The thread walks tiles_, so it has to end before the tiles are freed.
  StopPreparation();
  ClearTiles();
}

void THeightDataSource::StopPreparation() {
  terminated_ = true;
  // Derived destructors have already joined the thread, and the joinable test turns the second
  // call from the base destructor into a no-op.
  if (thread_.joinable()) thread_.join();
}

void THeightDataSource::ThreadExecute() {
  int idlePasses = 0;
  while (!terminated_) {
    int prepared = 0;
    if (const int limit = threadLimit_; limit > 0) {
      // The lock is held for the whole pass, PrepareTile included. An override must therefore not
      // call anything that takes this non-recursive lock, such as TileCount or AcquireTile.
      std::lock_guard<std::mutex> guard(lock_);
      for (size_t i = 0; i < tiles_.size() && prepared < limit; ++i)
        if (tiles_[i]->State() == tsQueued) {
          PrepareTile(*tiles_[i]);
          ++prepared;
        }
    }
    idlePasses = prepared ? 0 : idlePasses + 1;
    // Nine empty passes only yield, so a new tile is picked up quickly; from the tenth on, each
    // empty pass sleeps 10 ms until a tile is prepared again.
    if (idlePasses >= 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    else std::this_thread::yield();
  }
}

int THeightDataSource::TileHash(int x, int y) {
  // Unsigned arithmetic keeps negative coordinates well defined: (-1, 0) lands in bucket 254 and
  // (256, 0) in bucket 1.
  const uint32_t ux = uint32_t(x), uy = uint32_t(y);
  return int((ux + (ux >> 8) + 2 * uy + (uy >> 7)) & 255);
}

int THeightDataSource::TileCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return int(tiles_.size());
}

THeightData* THeightDataSource::NewTile(int left, int top, int size, THeightSampleType sampleType) {
  return new THeightData(this, left, top, size, sampleType);
}

THeightData* THeightDataSource::FindTile(int left, int top, int size,
                                         THeightSampleType sampleType) const {
  // The caller holds the lock. Only the one bucket is searched, and tiles sharing its hash are
  // told apart by the full comparison.
  for (THeightData* tile : buckets_[TileHash(left, top)])
    if (!tile->Dirty() && tile->Left() == left && tile->Top() == top && tile->Size() == size &&
        tile->SampleType() == sampleType)
      return tile;
  return nullptr;
}

THeightData* THeightDataSource::AcquireTile(int left, int top, int size,
                                            THeightSampleType sampleType) {
  THeightData* tile = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    tile = FindTile(left, top, size, sampleType);
    if (tile) {
      auto it = std::find(tiles_.begin(), tiles_.end(), tile);
      // Moves the tile to the front and keeps the order of the others: A, B, C becomes C, A, B
      // when C is found. The thread scans from the front, so requested tiles that are still queued
      // come sooner.
      std::rotate(tiles_.begin(), it, it + 1);
    }
  }
  if (!tile) tile = PreloadTile(left, top, size, sampleType);
  // A tile queued for the thread, now without a limit, is prepared here: the thread takes none.
  for (TTileState state = tile->State(); state != tsReady && state != tsEmpty; state = tile->State()) {
    if (threadLimit_ > 0) {
      std::this_thread::yield();
      continue;
    }
    std::lock_guard<std::mutex> guard(lock_);
    // The state is checked again under the lock, since the thread may have prepared the tile in
    // the meantime.
    if (tile->State() == tsQueued) PrepareTile(*tile);
  }
  return tile;
}

THeightData* THeightDataSource::PreloadTile(int left, int top, int size,
                                            THeightSampleType sampleType) {
  THeightData* tile = NewTile(left, top, size, sampleType);
  {
    std::lock_guard<std::mutex> guard(lock_);
    tiles_.push_back(tile);
    buckets_[TileHash(left, top)].push_back(tile);
  }
  // This call runs without the lock, while the thread and AcquireTile call PrepareTile with it
  // held, so an override cannot rely on either.
  if (threadLimit_ == 0) PrepareTile(*tile);
  return tile;
}

// An override sets the state last: the release store pairs with the acquire load in State(), so
// whoever sees tsReady also sees the samples written before it.
void THeightDataSource::PrepareTile(THeightData& tile) { tile.SetState(tsReady); }

void THeightDataSource::MarkDirtyArea(const THeightArea& area) {
  std::lock_guard<std::mutex> guard(lock_);
  // MarkDirty calls TileReleased while the lock is held, so an override of that must not take the
  // lock or free tiles.
  for (size_t i = tiles_.size(); i-- > 0;)
    if (tiles_[i]->TouchesArea(area)) tiles_[i]->MarkDirty();
}

void THeightDataSource::RemoveFromBucket(THeightData* tile) {
  auto& bucket = buckets_[TileHash(tile->Left(), tile->Top())];
  // The tile must be in the bucket, because erasing end() is undefined. Its hash cannot have
  // changed, as left and top are fixed at construction.
  bucket.erase(std::find(bucket.begin(), bucket.end(), tile));
}

void THeightDataSource::FreeTile(THeightData* tile) {
  // The entry in tiles_ stays behind, and the caller has to remove it.
  RemoveFromBucket(tile);
  tile->source_ = nullptr;
  delete tile;
}

void THeightDataSource::CleanupTiles() {
  std::lock_guard<std::mutex> guard(lock_);
  size_t total = 0;
  for (size_t i = tiles_.size(); i-- > 0;) {
    if (tiles_[i]->Dirty()) {
      FreeTile(tiles_[i]);
      // Marks the slot for the erase below; dirty tiles thus add nothing to the total.
      tiles_[i] = nullptr;
    } else {
      total += tiles_[i]->StorageBytes();
    }
  }
  // A negative budget counts as exceeded. With a budget of 1000, a single 16 x 16 float tile (1024
  // bytes) exceeds it, and then every unused ready tile goes, not just enough of them to fit.
  const bool overBudget = MaxPoolSize < 0 || size_t(MaxPoolSize) < total;
  std::erase_if(tiles_, [&](THeightData* tile) {
    if (!tile) return true;
    if (!overBudget || tile->State() != tsReady || tile->UseCount() != 0) return false;
    FreeTile(tile);
    return true;
  });
}

void THeightDataSource::ClearTiles() {
  std::lock_guard<std::mutex> guard(lock_);
  // All tiles are checked before the first is deleted, so the exception leaves the cache
  // untouched.
  if (!InState(csDestroying))
    for (THeightData* tile : tiles_)
      if (tile->UseCount() > 0) throw Exception("ERR: HeightData still in use");
  for (THeightData* tile : tiles_) {
    tile->source_ = nullptr;
    delete tile;
  }
  tiles_.clear();
  for (auto& bucket : buckets_) bucket.clear();
}

float THeightDataSource::HeightAt(float x, float y, int tileSize) {
  THeightData* found = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The last column and row are left out because neighbouring tiles share them: a tile of size
    // 17 at 0 answers for 0 <= x < 16.
    for (THeightData* tile : tiles_)
      if (float(tile->Left()) <= x && x < float(tile->Left() + tile->Size() - 1) &&
          float(tile->Top()) <= y && y < float(tile->Top() + tile->Size() - 1)) {
        found = tile;
        break;
      }
  }
  THeightData* tile = nullptr;
  if (found && !found->Dirty()) {
    // Asking with the tile's own present sample type lets FindTile match it again.
    tile = AcquireTile(found->Left(), found->Top(), found->Size(), found->SampleType());
  } else if (tileSize <= 1) {
    return NoDataHeight;
  } else {
    const int s = tileSize - 1;
    // Picks the origin on a grid of s = tileSize - 1. For size 17, x = 20 gives 0.75, rounded to
    // 1, so left is 16. On a boundary either neighbour will do: x = 16 gives 0.5, rounded to 0,
    // and is read from that tile's last column.
    tile = AcquireTile(int(s * RoundToLong(x / s - 0.5)), int(s * RoundToLong(y / s - 0.5)), tileSize,
                       hstDefault);
  }
  if (tile->State() == tsEmpty) return NoDataHeight;
  return tile->HeightUnder(x - float(tile->Left()), y - float(tile->Top()));
}

}  // namespace kv
