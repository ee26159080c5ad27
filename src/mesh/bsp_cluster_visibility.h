// TBSPClusterVisibility: which clusters of a BSP map can be seen from which, one bit per pair.
#pragma once
#include <cstdint>
#include <vector>

namespace kv {

class TBSPClusterVisibility {
public:
  int ClusterTotal() const { return clusterTotal_; }
  // Bytes per cluster row: ClusterTotal div 8 + 2.
  int RowBytes() const { return rowBytes_; }
  // ClusterTotal x RowBytes bytes: row a, bit (b mod 8) of byte b div 8, tells whether b is seen from a.
  const std::vector<uint8_t>& Bits() const { return bits_; }

  // For a new count: RowBytes recomputed and the block resized, its old bytes kept as they lie.
  void Resize(int clusterTotal);
  // Resize(clusterTotal), then the whole block copied from `source`, which must hold that many bytes.
  void LoadBits(const uint8_t* source, int clusterTotal);
  // Whether cluster b is seen from cluster a; both must lie in 0 .. ClusterTotal - 1 (assertion
  // "Node index out of bounds!").
  bool CanSee(int a, int b) const;
  // Whether the index names a cluster.
  bool HasCluster(int index) const { return index >= 0 && index < clusterTotal_; }

private:
  int clusterTotal_ = 0;
  int rowBytes_ = 2;
  std::vector<uint8_t> bits_;
};

}  // namespace kv
