// The colliders filed in one cell of the broad phase's grid, as a query reads them: four to a
// group, each coordinate of the four side by side, so that a query rules out four at once.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision/lane_roots.h"
#include "core/math/vector_types.h"

namespace kv {

// A collider a query names: statics before dynamics, each in register order, is the order of Key.
struct TDCECandidate {
  uint32_t Key;
  bool IsDynamic() const { return Key >> 31; }
  int Index() const { return int(Key & 0x7FFFFFFFu); }
  static TDCECandidate Of(bool isDynamic, int index) { return {uint32_t(isDynamic) << 31 | uint32_t(index)}; }
  bool operator<(const TDCECandidate& other) const { return Key < other.Key; }
  bool operator==(const TDCECandidate& other) const = default;
};

// Four items' centres and reaches, lane k the item 4 g + k of group g. A place without an item
// holds a centre that is not a number, which no distance test keeps.
struct TDCEItemGroup {
  TLanes X, Y, Z, Reach;
};

// Items in the order filed, each with its candidate (kept apart: read only for the items kept).
class TDCECellItems {
public:
  size_t Count() const { return candidates_.size(); }
  bool Empty() const { return candidates_.empty(); }
  TDCEItemGroup* Groups() { return groups_.data(); }
  const TDCECandidate* Candidates() const { return candidates_.data(); }

  void Add(const TAffineVector3f& centre, float reach, TDCECandidate candidate) {
    if (Count() % 4 == 0) {
      const TLanes none = TLanes{} + NAN;
      groups_.push_back({none, none, none, TLanes{}});
    }
    Place(groups_.data(), Count(), centre, reach);
    candidates_.push_back(candidate);
  }
  // The last item takes the place of item `index`.
  void RemoveAt(size_t index) {
    const size_t last = Count() - 1;
    TDCEItemGroup &to = groups_[index / 4], &from = groups_[last / 4];
    const size_t i = index % 4, j = last % 4;
    to.X[i] = from.X[j], to.Y[i] = from.Y[j], to.Z[i] = from.Z[j], to.Reach[i] = from.Reach[j];
    from.X[j] = NAN;
    candidates_[index] = candidates_[last];
    candidates_.pop_back();
    if (j == 0) groups_.pop_back();
  }
  void SetCandidate(size_t index, TDCECandidate candidate) { candidates_[index] = candidate; }
  // Sets item `index` of the groups at `groups`.
  static void Place(TDCEItemGroup* groups, size_t index, const TAffineVector3f& centre, float reach) {
    TDCEItemGroup& group = groups[index / 4];
    const size_t k = index % 4;
    group.X[k] = centre.x, group.Y[k] = centre.y, group.Z[k] = centre.z, group.Reach[k] = reach;
  }

private:
  std::vector<TDCEItemGroup> groups_;
  std::vector<TDCECandidate> candidates_;
};

}  // namespace kv
