// Cluster visibility bits.
#include "mesh/bsp_cluster_visibility.h"

#include <cstring>

#include "platform/assertion.h"

namespace kv {

// A count below zero is stored as 0, leaving an empty block.
void TBSPClusterVisibility::Resize(int clusterTotal) {
  if (clusterTotal == clusterTotal_) return;
  clusterTotal_ = clusterTotal < 0 ? 0 : clusterTotal;
  rowBytes_ = clusterTotal_ / 8 + 2;
  // With 20 clusters a row takes 20 / 8 + 2 = 4 bytes and the block 80.
  bits_.resize(size_t(clusterTotal_) * size_t(rowBytes_));
}

void TBSPClusterVisibility::LoadBits(const uint8_t* source, int clusterTotal) {
  Resize(clusterTotal);
  if (!bits_.empty()) std::memcpy(bits_.data(), source, bits_.size());
}

bool TBSPClusterVisibility::CanSee(int a, int b) const {
  KV_ASSERT_MSG(HasCluster(a) && HasCluster(b), "Node index out of bounds!");
  // With 4-byte rows, CanSee(2, 11) reads bit 3 of byte 2 * 4 + 1 = 9.
  return (bits_[size_t(a) * size_t(rowBytes_) + size_t(b / 8)] >> (b % 8)) & 1;
}

}  // namespace kv
