// A tree of nested balls over unit vectors (normals), for questions asked of every vector near or
// far from a given one: a ball wholly near or wholly far answers for all of its vectors at once,
// so that a question visits about log n balls, plus those that its boundary cuts.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace kv {

class TUnitVectorTree {
public:
  using TVector = std::array<double, 3>;
  struct TNode {
    TVector centre;   // the middle of the box of the node's vectors
    double radius;    // the distance from the centre to the farthest of them
    int begin, end;   // the vectors Order()[begin .. end)
    int left = -1, right = -1;  // no children in a leaf
    size_t widest = 0;          // the axis along which the box is widest
  };
  // What a question answers for a whole ball: each of its vectors, none, or look inside.
  enum TVerdict { kAll, kNone, kOpen };

  // Splits `vectors` at the median of the widest coordinate of their box, node by node, down to
  // leaves of at most kLeafSize: a depth of about log2 n, whatever the vectors.
  void Build(std::span<const TVector> vectors) {
    vectors_.assign(vectors.begin(), vectors.end());
    order_.resize(vectors.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
    nodes_.clear();
    if (vectors.empty()) return;
    nodes_.push_back(Ball(0, int(vectors.size())));
    for (size_t index = 0; index < nodes_.size(); ++index) {  // the nodes made are split in turn
      const int begin = nodes_[index].begin, end = nodes_[index].end, middle = begin + (end - begin) / 2;
      if (end - begin <= kLeafSize) continue;
      const size_t axis = nodes_[index].widest;
      std::nth_element(order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
                       [&](int i, int j) { return vectors_[size_t(i)][axis] < vectors_[size_t(j)][axis]; });
      nodes_[index].left = int(nodes_.size()), nodes_[index].right = int(nodes_.size()) + 1;
      nodes_.push_back(Ball(begin, middle));
      nodes_.push_back(Ball(middle, end));
    }
  }

  const std::vector<TNode>& Nodes() const { return nodes_; }
  const std::vector<int>& Order() const { return order_; }

  // Asks `ball(node, distance)` (the distance from `query` to the node's centre) of the root and of
  // the children of every node it answers kOpen for; for an open leaf, `leaf(node)` instead.
  template <class Ball, class Leaf>
  void Walk(const TVector& query, Ball ball, Leaf leaf) const {
    if (nodes_.empty()) return;
    int stack[128], top = 0;  // each split halves a node: the tree is at most 32 deep
    stack[top++] = 0;
    while (top > 0) {
      const TNode& node = nodes_[size_t(stack[--top])];
      if (ball(node, std::sqrt(SquaredDistance(query, node.centre))) != kOpen) continue;
      if (node.left < 0) {
        leaf(node);
        continue;
      }
      stack[top++] = node.right;
      stack[top++] = node.left;
    }
  }

  static double SquaredDistance(const TVector& a, const TVector& b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
  }

private:
  static constexpr int kLeafSize = 8;

  const TVector& At(int p) const { return vectors_[size_t(order_[size_t(p)])]; }

  TNode Ball(int begin, int end) const {
    TVector low = At(begin), high = low;
    for (int p = begin + 1; p < end; ++p)
      for (size_t a = 0; a < 3; ++a) low[a] = std::min(low[a], At(p)[a]), high[a] = std::max(high[a], At(p)[a]);
    TNode node{{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2}, 0, begin, end};
    for (size_t a = 1; a < 3; ++a)
      if (high[a] - low[a] > high[node.widest] - low[node.widest]) node.widest = a;
    for (int p = begin; p < end; ++p) node.radius = std::max(node.radius, SquaredDistance(node.centre, At(p)));
    node.radius = std::sqrt(node.radius);
    return node;
  }

  std::vector<TVector> vectors_;
  std::vector<int> order_;  // the vectors, each node's together
  std::vector<TNode> nodes_;
};

}  // namespace kv
