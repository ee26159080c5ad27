// The broad phase of the collision engine. Each collider's reach (a cube about its centre, half
// edge its distance-test extent) is filed in the cells it overlaps on the finest level of the
// grid (each level's cells twice as wide as the one below) whose cells are at least as wide as
// the cube, so that it lies in at most eight cells; a query takes the cells its own cube overlaps
// on every level in use. Colliders without a plain centre and extent (free forms, terrains,
// objectless ones, non-finite values) go to a list every query takes; the gathering's own
// distance tests then decide exactly as without the broad phase.
#include "collision/dce_broad_phase.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "collision/dce_colliders.h"
#include "collision/dce_gathering.h"

namespace kv {

namespace {

constexpr int32_t kCellLimit = (1 << 19) - 1;  // cell coordinates fit 20 bits
constexpr uint32_t kNoCell = UINT32_MAX;
// Cells a query may visit on one level before it takes every collider instead.
constexpr int64_t kMostCellsPerLevel = 512;

// Widening of every cube, relative to the magnitudes involved: the distance tests round in single
// precision, so a collider they admit lies within this much more than its exact reach.
double Slack(const TAffineVector3f& centre, double extent) {
  const double size = std::max({std::fabs(double(centre.x)), std::fabs(double(centre.y)), std::fabs(double(centre.z))});
  return 1e-5 * (1 + size + extent);
}

// std::nextafter(x, INFINITY) without the library call: the next float's bits follow a positive
// finite float's.
float NextUp(float x) {
  if (!(x > 0) || !std::isfinite(x)) return std::nextafter(x, INFINITY);
  return std::bit_cast<float>(std::bit_cast<uint32_t>(x) + 1);
}

bool Finite(const TAffineVector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

uint64_t CellKey(int level, int32_t x, int32_t y, int32_t z) {
  auto field = [](int32_t v) { return uint64_t(uint32_t(v + kCellLimit + 1) & 0xFFFFFu); };
  return uint64_t(level) << 60 | field(x) << 40 | field(y) << 20 | field(z);
}

// The reach of a collider that the grid can file: its centre and distance-test extent.
bool ReachOf(const TDCEBroadEntry& entry, TAffineVector3f& centre, float& extent) {
  TGLDCECollider* collider = entry.Collider;
  TGLBaseSceneObject* object = entry.Object;  // a behaviour keeps its owner for life
  if (!object) return false;
  const TAffineVector3f size = collider->Size()->AsAffineVector();
  if (entry.IsDynamic) {
    extent = DCEEllipsoidExtent(DCESaneRadius(size));
  } else {
    switch (static_cast<TGLDCEStatic*>(collider)->Shape()) {
      case csEllipsoid:
        extent = DCEEllipsoidExtent(DCESaneRadius(size));
        break;
      case csBox:
        extent = DCEBoxExtent(*object, size);
        break;
      default:
        return false;
    }
  }
  centre = VectorToAffine(object->AbsoluteMatrixRef()[3]);
  // A negative extent admits up to |range + extent|, never beyond range + |extent|.
  extent = std::fabs(extent);
  return std::isfinite(extent) && Finite(centre);
}

}  // namespace

TDCERecord DCERecordOf(const TGLDCECollider& collider, bool isDynamic, TGLBaseSceneObject* object) {
  TDCERecord record;
  record.Layer = collider.Layer();
  record.Flags = uint8_t((collider.Active() ? TDCERecord::kActive : 0) | (collider.Solid() ? TDCERecord::kSolid : 0) |
                         (object ? TDCERecord::kHasObject : 0));
  record.Shape = uint8_t(isDynamic ? csEllipsoid : static_cast<const TGLDCEStatic&>(collider).Shape());
  record.Radii = DCESaneRadius(collider.Size()->AsAffineVector());
  if (object && record.Shape == csEllipsoid) record.Centre = VectorToAffine(object->AbsoluteMatrixRef()[3]);
  return record;
}

void TDCEBroadEntry::ObjectMoved(TGLBaseSceneObject*) {
  if (Owner) Owner->Changed(*this);
}

TDCEBroadPhase::~TDCEBroadPhase() {
  for (TDCEBroadEntry* entry : all_) {
    if (entry->Object) entry->Object->RemoveMoveListener(entry);
    entry->Owner = nullptr;
  }
}

void TDCEBroadPhase::EraseAt(std::vector<TDCEBroadEntry*>& list, int TDCEBroadEntry::*slot, TDCEBroadEntry& entry) {
  const int at = entry.*slot;
  if (at < 0) return;
  TDCEBroadEntry* last = list.back();
  list[size_t(at)] = last;
  last->*slot = at;
  list.pop_back();
  entry.*slot = -1;
}

void TDCEBroadPhase::Add(TGLDCECollider* collider, TDCEBroadEntry& entry, bool isDynamic, int index) {
  entry.Owner = this;
  entry.Collider = collider;
  entry.Object = collider->OwnerObject();
  entry.IsDynamic = isDynamic;
  entry.Index = index;
  ++entry.Version;
  entry.AllSlot = int(all_.size());
  all_.push_back(&entry);
  if (entry.Object) entry.Object->AddMoveListener(&entry);
  std::vector<TDCERecord>& records = records_[isDynamic];
  if (records.size() <= size_t(index)) records.resize(size_t(index) + 1);
  std::vector<float>& frictions = frictions_[isDynamic];
  if (frictions.size() <= size_t(index)) frictions.resize(size_t(index) + 1);
  frictions[size_t(index)] = collider->Friction();
  // Its record is copied at the next query: reading its object's matrix now would make the
  // building of a scene (each child added marking its parent's subtree) quadratic.
  Changed(entry);
  File(entry);
}

void TDCEBroadPhase::Record(const TDCEBroadEntry& entry) {
  records_[entry.IsDynamic][size_t(entry.Index)] = DCERecordOf(*entry.Collider, entry.IsDynamic, entry.Object);
}

void TDCEBroadPhase::Remove(TDCEBroadEntry& entry) {
  if (entry.Owner != this) return;
  Unfile(entry);
  EraseAt(dirty_, &TDCEBroadEntry::DirtySlot, entry);
  EraseAt(all_, &TDCEBroadEntry::AllSlot, entry);
  if (entry.Object) entry.Object->RemoveMoveListener(&entry);
  entry.Owner = nullptr;
  entry.Object = nullptr;
}

void TDCEBroadPhase::Changed(TDCEBroadEntry& entry) {
  if (entry.Owner != this) return;
  ++entry.Version;
  if (entry.DirtySlot >= 0) return;
  entry.DirtySlot = int(dirty_.size());
  dirty_.push_back(&entry);
}

double TDCEBroadPhase::CellSize(int level) const { return cellSize_[size_t(level)]; }

int32_t TDCEBroadPhase::CellCoordinate(int level, double v) const {
  // The cell edges are powers of two: multiplying by the exact reciprocal rounds as dividing
  // does, and spares the divisions of every query. The grid is shifted by half a finest cell so
  // that no cell border lies at 0, where floors and the bodies resting on them usually are (each
  // would otherwise be filed in, and each query read, the cells on both sides).
  const double t = (v + cellShift_) * inverseCellSize_[size_t(level)];  // finite: so are its inputs
  if (!(std::fabs(t) < 0x1p31)) return t > 0 ? kCellLimit + 1 : -kCellLimit - 1;
  // The floor, as an integer straight away: truncation, one less for a negative fraction.
  const int64_t truncated = int64_t(t);
  return int32_t(std::clamp<int64_t>(truncated - (double(truncated) > t), -kCellLimit - 1, kCellLimit + 1));
}

bool TDCEBroadPhase::CellBox(int level, const TAffineVector3f& centre, double half, std::array<int32_t, 3>& low,
                             std::array<int32_t, 3>& high) const {
  for (int i = 0; i < 3; ++i) {
    const int32_t lo = CellCoordinate(level, double(centre[i]) - half), hi = CellCoordinate(level, double(centre[i]) + half);
    if (!(lo >= -kCellLimit && hi <= kCellLimit)) return false;
    low[size_t(i)] = lo;
    high[size_t(i)] = hi;
  }
  return true;
}

bool TDCEBroadPhase::Place(const TDCEBroadEntry& entry, TDCEPlacement& placement) const {
  TAffineVector3f centre;
  float extent = 0;
  if (baseCell_ <= 0 || !ReachOf(entry, centre, extent)) return false;
  const double half = double(extent) + Slack(centre, extent);
  placement.Centre = centre;
  placement.Reach = NextUp(float(half));
  for (int level = 0; level < kLevels; ++level)
    if (2 * half <= CellSize(level) && CellBox(level, centre, half, placement.Low, placement.High)) {
      placement.Level = level;
      return true;
    }
  return false;
}

void TDCEBroadPhase::File(TDCEBroadEntry& entry) {
  TDCEPlacement& placed = entry.Placed;
  if (!Place(entry, placed)) {
    placed.Level = -1;
    entry.AlwaysSlot = int(always_.size());
    always_.push_back(&entry);
    return;
  }
  entry.CellCount = 0;
  for (int32_t x = placed.Low[0]; x <= placed.High[0]; ++x)
    for (int32_t y = placed.Low[1]; y <= placed.High[1]; ++y)
      for (int32_t z = placed.Low[2]; z <= placed.High[2]; ++z) {
        const uint32_t cell = MakeCell(CellKey(placed.Level, x, y, z));
        TCell& filed = cells_[cell];
        entry.Cells[entry.CellCount] = cell;
        entry.Slots[entry.CellCount] = uint32_t(filed.Items.Count());
        ++entry.CellCount;
        filed.Items.Add(placed.Centre, placed.Reach, CandidateOf(entry));
        filed.Entries.push_back(&entry);
        Republish(cell);
      }
  if (levelCount_[size_t(placed.Level)]++ == 0) levelsInUse_ |= 1u << placed.Level;
}

void TDCEBroadPhase::Unfile(TDCEBroadEntry& entry) {
  if (entry.AlwaysSlot >= 0) {
    EraseAt(always_, &TDCEBroadEntry::AlwaysSlot, entry);
    return;
  }
  if (entry.Placed.Level < 0) return;
  for (int n = 0; n < entry.CellCount; ++n) {
    const uint32_t cell = entry.Cells[size_t(n)], slot = entry.Slots[size_t(n)];
    TCell& filed = cells_[cell];
    TDCEBroadEntry* last = filed.Entries.back();
    filed.Items.RemoveAt(slot);
    filed.Entries[slot] = last;
    filed.Entries.pop_back();
    if (last != &entry)
      for (int k = 0; k < last->CellCount; ++k)
        if (last->Cells[size_t(k)] == cell) last->Slots[size_t(k)] = slot;
    if (filed.Items.Empty()) ++emptyCells_;
    Republish(cell);
  }
  if (--levelCount_[size_t(entry.Placed.Level)] == 0) levelsInUse_ &= ~(1u << entry.Placed.Level);
  entry.Placed.Level = -1;
  entry.CellCount = 0;
}

void TDCEBroadPhase::Refresh() {
  // Reading an object's matrix may tell its listeners again: those wait for the next query.
  refreshing_.swap(dirty_);
  for (TDCEBroadEntry* entry : refreshing_) entry->DirtySlot = -1;
  for (TDCEBroadEntry* entry : refreshing_) {
    Record(*entry);
    TDCEPlacement now;
    const bool placed = Place(*entry, now);
    if (!placed && entry->AlwaysSlot >= 0) continue;
    if (placed && entry->AlwaysSlot < 0 && now.SameCells(entry->Placed)) {
      // Moved within its cells: only the kept centre and reach change. The items are reached
      // through the table slots the body's own query has just read, in the order File filed them.
      entry->Placed = now;
      size_t n = 0;
      for (int32_t x = now.Low[0]; x <= now.High[0]; ++x)
        for (int32_t y = now.Low[1]; y <= now.High[1]; ++y)
          for (int32_t z = now.Low[2]; z <= now.High[2]; ++z) {
            TDCECellItems::Place(FindSlot(CellKey(now.Level, x, y, z))->Groups, entry->Slots[n++], now.Centre, now.Reach);
          }
      continue;
    }
    Unfile(*entry);
    File(*entry);
  }
  refreshing_.clear();
}

void TDCEBroadPhase::Rebuild() {
  // The finest cells are some eight body diameters wide: a move's query then mostly stays within
  // one or two cells an axis, and the few colliders of a cell are ruled out from the cell's own
  // copy of their reach.
  double extents = 0;
  size_t bodies = 0;
  for (const TDCEBroadEntry* entry : all_) {
    TAffineVector3f centre;
    float extent = 0;
    if (entry->IsDynamic && ReachOf(*entry, centre, extent)) {
      extents += extent;
      ++bodies;
    }
  }
  const double typical = bodies ? extents / double(bodies) : 1.0;
  baseCell_ = std::ldexp(1.0, int(std::ceil(std::log2(std::max(16 * typical, 1e-3)))));
  cellShift_ = baseCell_ / 2;
  for (int level = 0; level < kLevels; ++level) {
    cellSize_[size_t(level)] = std::ldexp(baseCell_, level);
    inverseCellSize_[size_t(level)] = 1 / cellSize_[size_t(level)];
  }
  builtFor_ = all_.size();
  for (TDCEBroadEntry* entry : all_) Unfile(*entry);
  for (TDCEBroadEntry* entry : all_) {
    EraseAt(dirty_, &TDCEBroadEntry::DirtySlot, *entry);
    Record(*entry);
    File(*entry);
  }
}

void TDCEBroadPhase::Renumber(TDCEBroadEntry& entry, int index) {
  std::vector<TDCERecord>& records = records_[entry.IsDynamic];
  records[size_t(index)] = records[size_t(entry.Index)];
  std::vector<float>& frictions = frictions_[entry.IsDynamic];
  frictions[size_t(index)] = frictions[size_t(entry.Index)];
  entry.Index = index;
  for (int n = 0; n < entry.CellCount; ++n)
    cells_[entry.Cells[size_t(n)]].Items.SetCandidate(entry.Slots[size_t(n)], CandidateOf(entry));
}

int64_t TDCEBroadPhase::QueryBox(int level, const TAffineVector3f& point, double half, std::array<int32_t, 3>& low,
                                 std::array<int32_t, 3>& high) const {
  // No collider is filed beyond the grid's coordinates: the query's box is clipped to them.
  int64_t cells = 1;
  for (int i = 0; i < 3; ++i) {
    // Cells just beyond the limits hold nothing (their keys match no filed cell).
    low[size_t(i)] = CellCoordinate(level, double(point[i]) - half);
    high[size_t(i)] = CellCoordinate(level, double(point[i]) + half);
    cells *= std::max<int64_t>(0, int64_t(high[size_t(i)]) - low[size_t(i)] + 1);
  }
  // A box wider than the colliders of its level counts as many cells as there are colliders.
  return cells > levelCount_[size_t(level)] ? cells : std::min<int64_t>(cells, kMostCellsPerLevel);
}

const std::vector<TDCECandidate>& TDCEBroadPhase::Near(const TAffineVector3f& point, float range) {
  // The cells are sized again as the registers grow (amortised over the additions).
  if (baseCell_ <= 0 || all_.size() > 2 * builtFor_ + 16) Rebuild();
  Refresh();
  if (emptyCells_ > cells_.size() / 2 + 1024) DropEmptyCells();
  found_.clear();
  const double half = double(range) + Slack(point, range);
  // The items are ruled out in single precision against the query's half edge rounded up and a
  // reach widened by 1e-5, far beyond the few units in the last place that the float sums and
  // squares can lose: every item the exact test keeps is kept (the reach, at least the slack of
  // 1e-5, keeps the squares clear of underflow, and a reach whose square overflows keeps all).
  float halfUp = float(half);
  if (double(halfUp) < half) halfUp = NextUp(halfUp);
  constexpr float kWidened = 1 + 1e-5f;
  bool everything = !Finite(point) || !std::isfinite(range);
  for (uint32_t levels = everything ? 0 : levelsInUse_; levels != 0; levels &= levels - 1) {
    const int level = std::countr_zero(levels);
    std::array<int32_t, 3> low{}, high{};
    if (QueryBox(level, point, half, low, high) > kMostCellsPerLevel) {
      everything = true;
      break;
    }
    // Every cell is looked up before any is read, so that the lookups and the fetches of the
    // cells' items overlap rather than wait on one another.
    visited_.clear();
    for (int32_t x = low[0]; x <= high[0]; ++x)
      for (int32_t y = low[1]; y <= high[1]; ++y)
        for (int32_t z = low[2]; z <= high[2]; ++z)
          if (const TSlot* filed = FindSlot(CellKey(level, x, y, z))) {
            __builtin_prefetch(filed->Groups);
            visited_.push_back(filed);
          }
    for (const TSlot* filed : visited_) {
      // Only what lies within the reach its distance test could admit (both slacks added), four
      // items at a time, each lane exactly as the test of one item; most fours keep none.
      const TDCEItemGroup* groups = filed->Groups;
      for (size_t g = 0, count = (filed->Count + 3) / 4; g < count; ++g) {
        const TLanes dx = point.x - groups[g].X, dy = point.y - groups[g].Y, dz = point.z - groups[g].Z;
        const TLanes reach = halfUp + groups[g].Reach;
        const auto kept = dx * dx + dy * dy + dz * dz <= reach * reach * kWidened;
        if (!(kept[0] | kept[1] | kept[2] | kept[3])) continue;
        for (size_t k = 0; k < 4; ++k)
          if (kept[k]) found_.push_back(filed->Candidates[4 * g + k]);
      }
    }
  }
  if (everything) found_.clear();
  for (const TDCEBroadEntry* entry : everything ? all_ : always_) found_.push_back(CandidateOf(*entry));
  // A collider filed in several of the cells visited is named once.
  std::sort(found_.begin(), found_.end());
  found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
  return found_;
}

// ---- Cell table ----

size_t TDCEBroadPhase::HomeSlot(uint64_t key) const {
  key ^= key >> 31;
  key *= 0x7fb5d329728ea185ULL;
  key ^= key >> 27;
  key *= 0x81dadef4bc2dd44dULL;
  key ^= key >> 33;
  return size_t(key) & (table_.size() - 1);
}

const TDCEBroadPhase::TSlot* TDCEBroadPhase::FindSlot(uint64_t key) const {
  if (table_.empty()) return nullptr;
  const size_t mask = table_.size() - 1;
  for (size_t i = HomeSlot(key);; i = (i + 1) & mask) {
    const TSlot& slot = table_[i];
    if (slot.Cell == kNoCell) return nullptr;
    if (slot.Key == key) return &slot;
  }
}

void TDCEBroadPhase::Republish(uint32_t cell) {
  TCell& c = cells_[cell];
  TSlot& slot = table_[c.Slot];
  slot.Count = uint32_t(c.Items.Count());
  slot.Groups = c.Items.Groups();
  slot.Candidates = c.Items.Candidates();
}

uint32_t TDCEBroadPhase::MakeCell(uint64_t key) {
  if (const TSlot* slot = FindSlot(key)) {
    if (cells_[slot->Cell].Items.Empty()) --emptyCells_;
    return slot->Cell;
  }
  if ((cells_.size() + 1) * 2 > table_.size()) Rehash(std::max<size_t>(64, table_.size() * 2));
  const uint32_t cell = uint32_t(cells_.size());
  cells_.emplace_back().Key = key;
  const size_t mask = table_.size() - 1;
  size_t i = HomeSlot(key);
  while (table_[i].Cell != kNoCell) i = (i + 1) & mask;
  table_[i] = {key, cell, 0, nullptr};
  cells_[cell].Slot = uint32_t(i);
  return cell;
}

void TDCEBroadPhase::DropEmptyCells() {
  renumbered_.assign(cells_.size(), kNoCell);
  uint32_t kept = 0;
  for (uint32_t cell = 0; cell < cells_.size(); ++cell) {
    if (cells_[cell].Items.Empty()) continue;
    renumbered_[cell] = kept;
    if (kept != cell) std::swap(cells_[kept], cells_[cell]);
    ++kept;
  }
  cells_.resize(kept);
  emptyCells_ = 0;
  for (TDCEBroadEntry* entry : all_)
    for (int n = 0; n < entry->CellCount; ++n) entry->Cells[size_t(n)] = renumbered_[entry->Cells[size_t(n)]];
  size_t slots = 64;
  while (slots < 2 * cells_.size()) slots *= 2;
  Rehash(slots);
}

void TDCEBroadPhase::Rehash(size_t slots) {
  table_.assign(slots, TSlot{});
  const size_t mask = slots - 1;
  for (uint32_t cell = 0; cell < cells_.size(); ++cell) {
    size_t i = HomeSlot(cells_[cell].Key);
    while (table_[i].Cell != kNoCell) i = (i + 1) & mask;
    table_[i] = {cells_[cell].Key, cell, 0, nullptr};
    cells_[cell].Slot = uint32_t(i);
    Republish(cell);
  }
}

}  // namespace kv
