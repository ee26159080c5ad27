// The collision engine's broad phase: a hierarchical hash grid over the reach of every registered
// collider, kept up to date as their objects move, that names the colliders a move may meet.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "collision/dce_cell_items.h"
#include "core/math/vector_types.h"
#include "core/scene/base_scene_object.h"

namespace kv {

class TGLDCECollider;
class TDCEBroadPhase;

// Where a collider's reach is filed: its centre and extent (widened by the rounding slack) and the
// box Low..High of cells it overlaps on one level of the grid.
struct TDCEPlacement {
  TAffineVector3f Centre{};
  float Reach = 0;
  int Level = -1;
  std::array<int32_t, 3> Low{}, High{};
  bool SameCells(const TDCEPlacement& other) const {
    return Level == other.Level && Low == other.Low && High == other.High;
  }
};

// A collider's filing in the broad phase; it lives inside the collider and hears its object move.
struct TDCEBroadEntry final : TGLMoveListener {
  void ObjectMoved(TGLBaseSceneObject* object) override;

  TDCEBroadPhase* Owner = nullptr;  // nullptr while not filed
  TGLDCECollider* Collider = nullptr;
  TGLBaseSceneObject* Object = nullptr;  // the object listened to
  bool IsDynamic = false;
  int Index = -1;  // the collider's register index
  // Counts the changes heard (moves of the object, changes of the collider) and the filings: a
  // copy of anything they decide stays good while the count stays.
  uint32_t Version = 0;
  // Filed either in the list of colliders every move considers (AlwaysSlot >= 0) or in up to
  // eight cells of one level of the grid (Placed.Level >= 0).
  int AlwaysSlot = -1;
  int AllSlot = -1;
  int DirtySlot = -1;
  TDCEPlacement Placed;
  uint8_t CellCount = 0;
  std::array<uint32_t, 8> Cells{}, Slots{};
};

// What the gathering reads of a filed collider, copied out of it whenever its object moves or it
// changes, so that a move reads the colliders near it from one dense array per register (indexed as
// the register) rather than from the collider, its object and its coordinates spread over the heap.
struct TDCERecord {
  enum : uint8_t { kActive = 1, kSolid = 2, kHasObject = 4 };
  TAffineVector3f Centre{};  // its object's world position (ellipsoids only)
  TAffineVector3f Radii{};   // Size as DCESaneRadius makes it
  int32_t Layer = 0;
  uint8_t Flags = 0;
  uint8_t Shape = 0;  // a TDCEShape; csEllipsoid for a body
  bool Has(uint8_t flag) const { return (Flags & flag) != 0; }
};
// The record of a collider as it is now (`object` its owner object, or nullptr).
TDCERecord DCERecordOf(const TGLDCECollider& collider, bool isDynamic, TGLBaseSceneObject* object);

class TDCEBroadPhase {
public:
  TDCEBroadPhase() = default;
  TDCEBroadPhase(const TDCEBroadPhase&) = delete;
  TDCEBroadPhase& operator=(const TDCEBroadPhase&) = delete;
  // Stops listening to every object still filed.
  ~TDCEBroadPhase();

  // Files a registered collider (its register index is kept in entry.Index by the caller).
  void Add(TGLDCECollider* collider, TDCEBroadEntry& entry, bool isDynamic, int index);
  void Remove(TDCEBroadEntry& entry);
  // The collider's object moved or its shape or size changed: its filing is brought up to date
  // before the next query, and its Version counts the change.
  void Changed(TDCEBroadEntry& entry);
  // The collider's register index became `index`.
  void Renumber(TDCEBroadEntry& entry, int index);
  // Every collider whose distance test could admit it for a body at `point` with reach `range`
  // (a superset of those the tests admit), statics before dynamics, each in register order.
  const std::vector<TDCECandidate>& Near(const TAffineVector3f& point, float range);
  // The record of a collider Near named, current as of that query.
  const TDCERecord& RecordOf(TDCECandidate candidate) const {
    return records_[candidate.IsDynamic()][size_t(candidate.Index())];
  }
  // A filed collider's friction, always current (its setter tells), so that the events of a move
  // sum the friction met without reading the colliders met.
  void FrictionChanged(const TDCEBroadEntry& entry, float friction) {
    frictions_[entry.IsDynamic][size_t(entry.Index)] = friction;
  }
  float FrictionOf(bool isDynamic, int index) const { return frictions_[isDynamic][size_t(index)]; }

private:
  // A cell keeps each collider's centre, reach and register place beside it, so that a query
  // names the colliders without touching them; the entries themselves are kept apart, in the same
  // order, which keeps the items a query reads few and dense.
  struct TCell {
    uint64_t Key = 0;
    TDCECellItems Items;
    std::vector<TDCEBroadEntry*> Entries;
    uint32_t Slot = 0;  // its place in the table
  };
  // A table slot holds a copy of where its cell's items lie and their count, so that a query
  // reads the items straight from the slot.
  struct TSlot {
    uint64_t Key = 0;
    uint32_t Cell = UINT32_MAX;  // UINT32_MAX: a free slot
    uint32_t Count = 0;
    TDCEItemGroup* Groups = nullptr;
    const TDCECandidate* Candidates = nullptr;
  };
  static constexpr int kLevels = 16;

  void Refresh();
  void Rebuild();
  // Copies the entry's record from its collider.
  void Record(const TDCEBroadEntry& entry);
  void File(TDCEBroadEntry& entry);
  void Unfile(TDCEBroadEntry& entry);
  // Where the entry belongs now: false when in the always list.
  bool Place(const TDCEBroadEntry& entry, TDCEPlacement& placement) const;
  // The cells a query about `point` of half edge `half` takes on the level; returns their count
  // (above kMostCellsPerLevel: more than the colliders of the level, which it then takes all).
  int64_t QueryBox(int level, const TAffineVector3f& point, double half, std::array<int32_t, 3>& low,
                   std::array<int32_t, 3>& high) const;
  bool CellBox(int level, const TAffineVector3f& centre, double half, std::array<int32_t, 3>& low,
               std::array<int32_t, 3>& high) const;
  static TDCECandidate CandidateOf(const TDCEBroadEntry& entry) {
    return TDCECandidate::Of(entry.IsDynamic, entry.Index);
  }
  double CellSize(int level) const;
  // The coordinate on the level of the cell holding `v`, clamped to one cell beyond the grid's
  // coordinates on either side.
  int32_t CellCoordinate(int level, double v) const;

  // The hash table of the cells (open addressing, linear probing). A cell that empties stays for
  // the bodies that come back; the empty ones are dropped together once they are many.
  const TSlot* FindSlot(uint64_t key) const;
  uint32_t MakeCell(uint64_t key);
  void DropEmptyCells();
  void Rehash(size_t slots);
  // The cell's items changed: its slot's copy follows.
  void Republish(uint32_t cell);
  size_t HomeSlot(uint64_t key) const;

  static void EraseAt(std::vector<TDCEBroadEntry*>& list, int TDCEBroadEntry::*slot, TDCEBroadEntry& entry);

  double baseCell_ = 0;  // cell edge of level 0; 0 until the first query
  std::array<double, kLevels> cellSize_{};  // the cell edge of each level
  std::array<double, kLevels> inverseCellSize_{};
  double cellShift_ = 0;  // added to every coordinate before it is cut into cells
  size_t builtFor_ = 0;  // entries at the last choice of baseCell_
  std::vector<TDCEBroadEntry*> all_, always_, dirty_, refreshing_;
  std::array<std::vector<TDCERecord>, 2> records_;  // statics, dynamics, by register index
  std::array<std::vector<float>, 2> frictions_;      // the same
  std::vector<TCell> cells_;
  size_t emptyCells_ = 0;
  std::vector<TSlot> table_;
  std::vector<uint32_t> renumbered_;
  std::array<int, kLevels> levelCount_{};
  uint32_t levelsInUse_ = 0;  // bit n: level n holds a collider
  std::vector<TDCECandidate> found_;
  std::vector<const TSlot*> visited_;  // the filed cells of one level a query reads
};

}  // namespace kv
