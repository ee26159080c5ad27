// ROAM patches: node pool, variance trees, refinement and emission.
#include "world/roam_patch.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_context_handles.h"
#include "core/gl/tex_coord_routing.h"
#include "core/math/scalar_math.h"
#include "platform/assertion.h"
#include "world/height_data.h"

namespace kv {

namespace {

// Nodes are addressed by their place, so growing the vector keeps every stored link valid.
struct TROAMNodePool {
  // The vector's size is the capacity; only the first `count` nodes are in use.
  std::vector<TROAMNode> nodes;
  int count = 0;
};
// One pool serves all patches, so links between patches are plain indices too.
TROAMNodePool& Pool() {
  static TROAMNodePool pool;
  return pool;
}

// Numbers the patches so that TestVisibility can start their countdowns at different points.
uint32_t gPatchSerial = 0;

// Makes room for `needed` more nodes, growing by half the capacity (at least by what is needed).
void EnsurePoolRoom(int needed) {
  TROAMNodePool& pool = Pool();
  const int capacity = int(pool.nodes.size());
  if (pool.count + needed <= capacity) return;
  // A full pool of 100 asked for 2 more grows to 150. Growing moves the nodes, so a TROAMNode
  // reference taken earlier must not be used afterwards.
  pool.nodes.resize(size_t(std::max(capacity + capacity / 2, pool.count + needed)));
}

// Points `from`'s link that named `old` at `to`.
void Relink(int32_t from, int32_t old, int32_t to) {
  // No node lies across the terrain's outer edge, so there is nothing to update.
  if (from == TROAMNode::kNoNode) return;
  TROAMNode& n = ROAMNode(from);
  if (n.Base == old)
    n.Base = to;
  else if (n.LeftNeighbour == old)
    n.LeftNeighbour = to;
  else
    n.RightNeighbour = to;
}

}  // namespace

void ResetROAMNodePool(int capacity) {
  TROAMNodePool& pool = Pool();
  // Drops all nodes at once; the root indices patches still hold are stale until ClearTessellation
  // runs for them. A negative capacity keeps the present size.
  pool.count = 0;
  if (capacity >= 0 && size_t(capacity) != pool.nodes.size()) pool.nodes.resize(size_t(capacity));
}

int32_t AllocROAMNode() {
  EnsurePoolRoom(1);
  TROAMNodePool& pool = Pool();
  // A slot reused after a reset still carries old links, so it is set back to the defaults.
  pool.nodes[size_t(pool.count)] = TROAMNode{};
  return pool.count++;
}

TROAMNode& ROAMNode(int32_t node) { return Pool().nodes[size_t(node)]; }
int ROAMNodeCount() { return Pool().count; }
int ROAMNodeCapacity() { return int(Pool().nodes.size()); }

// Cuts t at the middle of its hypotenuse and cuts the triangle across it as well, so that both
// sides get the same new vertex and no crack opens. One call may therefore split a chain of
// coarser triangles, in neighbouring patches too.
bool SplitROAMNode(int32_t t) {
  if (ROAMNode(t).LeftChild != TROAMNode::kNoNode) return true;
  // A base that does not lie back across the hypotenuse is coarser: split it first.
  {
    const int32_t base = ROAMNode(t).Base;
    // Splitting the coarser base relinks t to one of its children, which is why Base is read again
    // further down.
    if (base != TROAMNode::kNoNode && ROAMNode(base).Base != t) SplitROAMNode(base);
  }
  EnsurePoolRoom(2);
  const int32_t l = AllocROAMNode(), r = AllocROAMNode();
  // References are taken only after both allocations, which might have moved the pool.
  TROAMNode& node = ROAMNode(t);
  node.LeftChild = l;
  node.RightChild = r;
  TROAMNode &left = ROAMNode(l), &right = ROAMNode(r);
  // Each child has one of the parent's legs as its hypotenuse, so the parent's neighbours become
  // the children's bases. The children meet along the new edge from the apex to the midpoint.
  right.Base = node.RightNeighbour;
  right.RightNeighbour = l;
  left.Base = node.LeftNeighbour;
  left.LeftNeighbour = r;
  Relink(node.LeftNeighbour, t, l);
  Relink(node.RightNeighbour, t, r);
  const int32_t base = node.Base;
  if (base == TROAMNode::kNoNode) {
    left.RightNeighbour = TROAMNode::kNoNode;
    right.LeftNeighbour = TROAMNode::kNoNode;
  } else if (ROAMNode(base).LeftChild != TROAMNode::kNoNode) {
    TROAMNode& b = ROAMNode(base);
    // The base faces the other way, so its left child lies against r and its right child against
    // l.
    ROAMNode(b.LeftChild).RightNeighbour = r;
    right.LeftNeighbour = b.LeftChild;
    ROAMNode(b.RightChild).LeftNeighbour = l;
    left.RightNeighbour = b.RightChild;
  } else {
    // The base's own split finds t already split and links all four children in the branch above,
    // which also ends the recursion. It may grow the pool, so the references above are not used
    // after it.
    SplitROAMNode(base);
  }
  return true;
}

void TROAMFrameLists::Clear() {
  // Clearing keeps the vectors' capacity for the next batch.
  Vertices.clear();
  Normals.clear();
  TexPoints.clear();
  Indices.clear();
}

// ---- Patch ----

TGLROAMPatch::TGLROAMPatch()
    : serial_(gPatchSerial++),
      displayList_(std::make_unique<TGLListHandle>()),
      occlusionQuery_(std::make_unique<TGLOcclusionQueryHandle>()) {}

TGLROAMPatch::~TGLROAMPatch() = default;

void TGLROAMPatch::SetTile(THeightData* tile) {
  tile_ = tile;
  // Intervals, not samples: a tile of 33 samples a side has a span of 32.
  span_ = tile->Size() - 1;
  heights_ = tile->SmallIntRow(0);
  KV_ASSERT_MSG(heights_ && span_ > 0, "Assertion failure");
  // Slopes in samples per sample: central differences inside, one-sided at the tile's edges.
  const int w = span_ + 1;
  sampleNormals_.resize(size_t(w) * size_t(w));
  // The assertion above guarantees at least two samples. Heights 10, 14, 20 give slopes 4, 5 and
  // 6.
  auto slope = [&](int i, auto h) {
    if (i == 0) return float(h(1) - h(0));
    if (i == span_) return float(h(span_) - h(span_ - 1));
    return float(h(i + 1) - h(i - 1)) * 0.5f;
  };
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = slope(x, [&](int k) { return Sample(k, y); });
      const float dy = slope(y, [&](int k) { return Sample(x, k); });
      // The normal of the surface z = h(x, y), left unnormalised.
      sampleNormals_[size_t(y * w + x)] = {-dx, -dy, 1};
    }
}

void TGLROAMPatch::SetOcclusionInterval(int interval) {
  interval = std::max(interval, 0);
  if (interval == occlusionInterval_) return;
  occlusionInterval_ = interval;
  // Without a handle, TestVisibility allocates a new query and restarts the countdown from the new
  // interval.
  if (occlusionQuery_->Handle()) occlusionQuery_->ReleaseHandle();
}

void TGLROAMPatch::LinkLowerX(TGLROAMPatch* patch, TGLROAMPatch* other) {
  if (!patch || !other) return;
  // The first root's left leg lies on x = 0 and the second root's on x = span, so these two meet
  // at the border. ClearTessellation must have run for both patches. Full-detail patches stay
  // unlinked; Refine matches their borders by splitting the edge fully instead.
  if (!patch->FullDetail && !other->FullDetail) {
    ROAMNode(patch->firstRoot_).LeftNeighbour = other->secondRoot_;
    ROAMNode(other->secondRoot_).LeftNeighbour = patch->firstRoot_;
  }
  patch->NeighbourLowerX = other;
  other->NeighbourHigherX = patch;
}

void TGLROAMPatch::LinkLowerY(TGLROAMPatch* patch, TGLROAMPatch* other) {
  if (!patch || !other) return;
  // As for x, but the right legs lie on y = 0 and y = span.
  if (!patch->FullDetail && !other->FullDetail) {
    ROAMNode(patch->firstRoot_).RightNeighbour = other->secondRoot_;
    ROAMNode(other->secondRoot_).RightNeighbour = patch->firstRoot_;
  }
  patch->NeighbourLowerY = other;
  other->NeighbourHigherY = patch;
}

// ---- Variance trees ----

void TGLROAMPatch::BuildVarianceTree(std::vector<uint32_t>& variances, TVertex left, TVertex right,
                                     TVertex apex, int precision) const {
  // Numbered like a heap: the root is 1, the children of n are 2n and 2n + 1, and entry 0 is
  // unused.
  variances.assign(treeSize_, 0);
  const double p = double(std::max(precision, 1));
  // The largest error hidden by a node and its descendants, heights as samples x 256.
  auto visit = [&](auto& self, uint32_t n, TVertex l, TVertex r, TVertex a) -> uint32_t {
    const TVertex m{(l.x + r.x) >> 1, (l.y + r.y) >> 1};
    // The height midway along the hypotenuse minus the sample there. Ends of 10 and 20 around a
    // sample of 18 give 3840 - 4608 = -768, stored as 768 at precision 1.
    const int64_t hidden = (int64_t(Sample(l.x, l.y)) * 256 + int64_t(Sample(r.x, r.y)) * 256) / 2 -
                           int64_t(Sample(m.x, m.y)) * 256;
    uint32_t v = uint32_t(RoundToIntegral(double(hidden < 0 ? -hidden : hidden) / p));
    if (2 * n < treeSize_) {
      // Taking the children's maximum lets a flat-looking node still split when a descendant hides
      // a larger error. The corner order must match RefineNode and EmitNode.
      v = std::max({v, self(self, 2 * n, a, l, m), self(self, 2 * n + 1, r, a, m)});
    }
    variances[n] = v;
    return v;
  };
  visit(visit, 1, left, right, apex);
  // Deeper nodes weigh less: shift by half the distance of the depth from the tree's own scale.
  int multiplications = 0;
  // Counts the power of four: a tree size of 1024 gives 5, so k is -4. The root is then shifted
  // right by 2 and nodes at depth 2 by 3.
  for (uint32_t s = 1; s < treeSize_; s *= 4) ++multiplications;
  const int k = multiplications - 9;
  uint32_t last = 1;
  for (uint32_t n = 1, depth = 0; n < treeSize_; ++n) {
    if (n >= (2u << depth)) ++depth;
    const int s = k - int(depth);
    variances[n] = s >= 0 ? variances[n] << (s >> 1) : variances[n] >> ((-s) >> 1);
    if (variances[n] > 0) last = n;
  }
  // Cuts off the trailing zeros; RefineNode reads a missing entry as 0.
  variances.resize(last + 1);
}

void TGLROAMPatch::BuildVarianceTrees(int precision) {
  // The smallest power of four, at least 4, that covers span squared: a span of 32 gives 1024.
  treeSize_ = 1;
  while (treeSize_ < uint32_t(span_) * uint32_t(span_) || treeSize_ < 4) treeSize_ *= 4;
  BuildVarianceTree(firstVariances_, {0, span_}, {span_, 0}, {0, 0}, precision);
  BuildVarianceTree(secondVariances_, {span_, 0}, {0, span_}, {span_, span_}, precision);
}

// ---- Refinement ----

void TGLROAMPatch::ClearTessellation() {
  // Takes two fresh nodes, so the pool must be reset before the patches are cleared, not after.
  // The roots are each other's base across the diagonal.
  firstRoot_ = AllocROAMNode();
  secondRoot_ = AllocROAMNode();
  ROAMNode(firstRoot_).Base = secondRoot_;
  ROAMNode(secondRoot_).Base = firstRoot_;
  // Neighbours are forgotten here, so linking has to come later.
  NeighbourLowerX = NeighbourHigherX = NeighbourLowerY = NeighbourHigherY = nullptr;
}

int64_t TGLROAMPatch::DistanceMeasure(int x, int y) const {
  int64_t q;
  if (FullDetail) {
    // A fixed distance independent of the eye: a span of 32 gives q = 204 and a measure of 16.
    q = int64_t(double(span_) * double(span_) * 0.2);
  } else {
    const int64_t ex = RoundToInt(EyeOffset.x), ey = RoundToInt(EyeOffset.y);
    const int64_t ez = EyeOffset.z > 0 ? int64_t(RoundToIntegral(double(EyeOffset.z * 0.0625f) * double(EyeOffset.z * 0.0625f))) : 0;
    q = (x - ex) * (x - ex) + (y - ey) * (y - ey) + ez;
  }
  // The linear term makes far terrain coarsen faster than distance alone: 10 samples away measures
  // 11, 100 samples away measures 200.
  return int64_t(RoundToIntegral(std::sqrt(double(q)) + double(q) * 0.01));
}

void TGLROAMPatch::SubdivideRightEdge(int32_t node, uint32_t n) {
  SplitROAMNode(node);
  // The right child's hypotenuse is this node's right leg, so the work goes on there. The index n
  // serves only to stop at the tree's depth.
  if (2 * n < treeSize_) SubdivideHypotenuse(ROAMNode(node).RightChild, 2 * n + 1);
}

void TGLROAMPatch::SubdivideLeftEdge(int32_t node, uint32_t n) {
  SplitROAMNode(node);
  if (2 * n < treeSize_) SubdivideHypotenuse(ROAMNode(node).LeftChild, 2 * n);
}

void TGLROAMPatch::SubdivideHypotenuse(int32_t node, uint32_t n) {
  SplitROAMNode(node);
  if (2 * n >= treeSize_) return;
  // The two halves of the hypotenuse are the left child's right leg and the right child's left
  // leg, so the three routines call each other down to the last level.
  SubdivideRightEdge(ROAMNode(node).LeftChild, 2 * n);
  SubdivideLeftEdge(ROAMNode(node).RightChild, 2 * n + 1);
}

void TGLROAMPatch::RefineNode(int32_t node, uint32_t n, int64_t dLeft, int64_t dApex, int64_t dRight,
                              const std::vector<uint32_t>& variances) {
  // The midpoint's measure is the mean of the ends, which saves a square root per node. With ends
  // 40 and 60 it is 50: a variance of 51 splits, 50 does not.
  const int64_t dMid = (dLeft + dRight) >> 1;
  const uint32_t variance = n < variances.size() ? variances[n] : 0;
  if (dMid >= int64_t(variance)) return;
  SplitROAMNode(node);
  // Below the stored variances everything counts as 0, so going deeper could not split anything.
  if (2 * n >= variances.size()) return;
  // Distances follow the child's own corners: its left is this apex, its apex the midpoint, its
  // right this left.
  RefineNode(ROAMNode(node).LeftChild, 2 * n, dApex, dMid, dLeft, variances);
  RefineNode(ROAMNode(node).RightChild, 2 * n + 1, dRight, dMid, dApex, variances);
}

void TGLROAMPatch::Refine() {
  auto fullDetail = [](const TGLROAMPatch* p) { return p && p->FullDetail; };
  // An edge shared with a full-detail patch is split down to the tree's last level, to meet the
  // vertices on the other side. This comes before the variance-driven splits, which then add to
  // it.
  if (FullDetail || fullDetail(NeighbourLowerY)) SubdivideRightEdge(firstRoot_, 1);
  if (FullDetail || fullDetail(NeighbourHigherY)) SubdivideRightEdge(secondRoot_, 1);
  if (FullDetail || fullDetail(NeighbourHigherX)) SubdivideLeftEdge(secondRoot_, 1);
  if (FullDetail || fullDetail(NeighbourLowerX)) SubdivideLeftEdge(firstRoot_, 1);
  RefineNode(firstRoot_, 1, DistanceMeasure(0, span_), DistanceMeasure(0, 0), DistanceMeasure(span_, 0),
             firstVariances_);
  RefineNode(secondRoot_, 1, DistanceMeasure(span_, 0), DistanceMeasure(span_, span_), DistanceMeasure(0, span_),
             secondVariances_);
}

// ---- Emission ----

uint32_t TGLROAMPatch::AppendSampleVertex(TROAMFrameLists& lists, int x, int y) const {
  const uint32_t index = uint32_t(lists.Vertices.size());
  // Still in tile samples; PlaceEmitted moves it into place later.
  lists.Vertices.push_back({float(x), float(y), float(Sample(x, y))});
  lists.Normals.push_back(sampleNormals_[size_t(y) * size_t(span_ + 1) + size_t(x)]);
  lists.TexPoints.push_back({float(x), float(y)});
  return index;
}

void TGLROAMPatch::EmitNode(TROAMFrameLists& lists, int32_t node, TVertex left, TVertex right, TVertex apex,
                            uint32_t iLeft, uint32_t iRight, uint32_t iApex) const {
  const TROAMNode& n = ROAMNode(node);
  if (n.LeftChild == TROAMNode::kNoNode) {
    // Left, apex, right runs counter-clockwise seen from above.
    lists.Indices.insert(lists.Indices.end(), {iLeft, iApex, iRight});
    return;
  }
  // Midpoints are not shared with the triangle across the hypotenuse.
  const TVertex m{(left.x + right.x) >> 1, (left.y + right.y) >> 1};
  const uint32_t iMid = AppendSampleVertex(lists, m.x, m.y);
  const int32_t leftChild = n.LeftChild, rightChild = n.RightChild;
  EmitNode(lists, leftChild, apex, left, m, iApex, iLeft, iMid);
  EmitNode(lists, rightChild, right, apex, m, iRight, iApex, iMid);
}

void TGLROAMPatch::EmitTessellation(TROAMFrameLists& lists) const {
  // Two triangles per cell, the most a tessellation can hold, need span x span x 6 indices.
  const size_t room = size_t(span_) * size_t(span_) * 6 + 15000;
  if (lists.Indices.capacity() < lists.Indices.size() + room) lists.Indices.reserve(lists.Indices.size() + room);
  // Both roots use the same four corner vertices. Indices start from the vertices already in the
  // lists, so several patches can share them.
  const uint32_t c00 = AppendSampleVertex(lists, 0, 0), cS0 = AppendSampleVertex(lists, span_, 0);
  const uint32_t c0S = AppendSampleVertex(lists, 0, span_), cSS = AppendSampleVertex(lists, span_, span_);
  EmitNode(lists, firstRoot_, {0, span_}, {span_, 0}, {0, 0}, c0S, cS0, c00);
  EmitNode(lists, secondRoot_, {span_, 0}, {0, span_}, {span_, span_}, cS0, c0S, cSS);
}

void TGLROAMPatch::EmitFullGrid(TROAMFrameLists& lists) const {
  const int w = span_ + 1;
  lists.Vertices.reserve(size_t(w) * size_t(w));
  for (int r = 0; r < w; ++r)
    for (int c = 0; c < w; ++c) AppendSampleVertex(lists, c, r);
  // One strip over each pair of rows, the first right to left, the second back, joined by
  // repeated indices.
  std::vector<uint32_t>& out = lists.Indices;
  out.reserve(size_t(2 * w + 2) * size_t(span_));
  const uint32_t s = uint32_t(span_), uw = uint32_t(w);
  // Each step covers two rows of cells, so the span must be even. The indices count from 0, so the
  // lists must be empty on entry.
  for (uint32_t r = 0; r < s; r += 2) {
    const uint32_t b = r * uw;
    if (r > 0) out.push_back(b + s);
    // Signed, because an unsigned counter could never fall below b = 0 and the loop would not end.
    for (int64_t k = b + s; k >= int64_t(b); --k) out.insert(out.end(), {uint32_t(k), uint32_t(k) + uw});
    out.insert(out.end(), {b + uw, b + 2 * uw});
    for (uint32_t k = b + uw; k <= b + uw + s; ++k) out.insert(out.end(), {k + uw, k});
    out.push_back(b + uw + s);
  }
  // The last repeated index has no further strip to join.
  out.pop_back();
}

void TGLROAMPatch::PlaceEmitted(TROAMFrameLists& lists, size_t first) const {
  // Starts at `first` so that patches placed earlier in the same lists are not shifted twice.
  for (size_t i = first; i < lists.Vertices.size(); ++i) {
    TAffineVector3f& v = lists.Vertices[i];
    v.x += TileOrigin.x;
    v.y += TileOrigin.y;
    v.z += TileOrigin.z;
    TTexPoint& t = lists.TexPoints[i];
    t = {t.s * TexScale.x + TexOffset.x, t.t * TexScale.y + TexOffset.y};
  }
}

namespace {

void PointArraysAt(const TROAMFrameLists& lists) {
  // Passes addresses inside the vectors, so it must be called again once they have grown.
  GL->glVertexPointer(3, GL_FLOAT, 0, lists.Vertices.data());
  GL->glNormalPointer(GL_FLOAT, 0, lists.Normals.data());
  XGL.glTexCoordPointer(2, GL_FLOAT, 0, lists.TexPoints.data());
}

}  // namespace

void TGLROAMPatch::DrawFullDetail(TROAMFrameLists& lists, bool tessellated) {
  // Geometry is built only while there is no display list; later calls just replay it.
  if (displayList_->Handle() == 0) {
    GLenum primitive = GL_TRIANGLE_STRIP;
    if (tessellated) {
      ClearTessellation();
      Refine();
      EmitTessellation(lists);
      primitive = GL_TRIANGLES;
      TrianglesDrawn = int(lists.Indices.size() / 3);
    } else {
      EmitFullGrid(lists);
      TrianglesDrawn = int(lists.Indices.size()) - 2 * span_;
    }
    PlaceEmitted(lists, 0);
    PointArraysAt(lists);
    displayList_->AllocateHandle(true);
    GL->glNewList(displayList_->Handle(), GL_COMPILE);
    GL->glDrawElements(primitive, GLsizei(lists.Indices.size()), GL_UNSIGNED_INT, lists.Indices.data());
    GL->glEndList();
    // Compiling the list has already copied the array data, so the vectors can be emptied.
    lists.Clear();
  }
  GL->glCallList(displayList_->Handle());
}

bool TGLROAMPatch::TestVisibility() {
  if (occlusionInterval_ <= 0 || !GLCaps.NV_occlusion_query) return true;
  if (occlusionQuery_->Handle() == 0) {
    occlusionQuery_->AllocateHandle(false);
    // Staggers the patches: with interval 4, serials 0 to 3 reach 3, 2, 1 and 0 after their first
    // test, so their forced redraws fall in different frames.
    occlusionCountdown_ = -int(serial_ % uint32_t(occlusionInterval_));
  }
  // A patch that is due is drawn without asking for the result, which also covers a new query that
  // has none yet. With interval 4, a hidden patch is skipped for three frames and drawn again in
  // the fourth.
  const bool visible = occlusionCountdown_ <= 0 || occlusionQuery_->SamplesPassed() > 0;
  --occlusionCountdown_;
  if (visible) {
    if (occlusionCountdown_ <= 0) occlusionCountdown_ += occlusionInterval_;
    if (occlusionQuery_->Handle()) {
      // Counting stays open on return; AccumulateForDrawing closes it after the draw.
      occlusionQuery_->BeginCounting();
      queryCounting_ = true;
    }
  }
  return visible;
}

void TGLROAMPatch::AccumulateForDrawing(TROAMFrameLists& lists, size_t flushThreshold) {
  wasVisible_ = TestVisibility();
  if (!wasVisible_) {
    TrianglesDrawn = 0;
    return;
  }
  const size_t firstVertex = lists.Vertices.size(), firstIndex = lists.Indices.size();
  EmitTessellation(lists);
  TrianglesDrawn = int((lists.Indices.size() - firstIndex) / 3);
  PlaceEmitted(lists, firstVertex);
  // The patch's triangles must be drawn before EndCounting, so the lists are flushed whatever
  // their size. Otherwise patches collect until the threshold is passed, and the caller draws what
  // remains with DrawAccumulated.
  if (queryCounting_) {
    DrawAccumulated(lists);
    occlusionQuery_->EndCounting();
    queryCounting_ = false;
  } else if (lists.Indices.size() > flushThreshold) {
    DrawAccumulated(lists);
  }
}

void TGLROAMPatch::DrawAccumulated(TROAMFrameLists& lists) {
  if (lists.Indices.empty()) return;
  PointArraysAt(lists);
  const GLsizei vertexCount = GLsizei(lists.Vertices.size()), indexCount = GLsizei(lists.Indices.size());
  if (GLCaps.EXT_compiled_vertex_array && GLCaps.EXT_draw_range_elements && GL->glLockArraysEXT &&
      GL->glDrawRangeElements) {
    // The vertices must not change between lock and unlock.
    GL->glLockArraysEXT(0, vertexCount);
    // The range's end is inclusive, hence vertexCount - 1.
    GL->glDrawRangeElements(GL_TRIANGLES, 0, GLuint(vertexCount - 1), indexCount, GL_UNSIGNED_INT,
                            lists.Indices.data());
    GL->glUnlockArraysEXT();
  } else {
    GL->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, lists.Indices.data());
  }
  lists.Clear();
}

}  // namespace kv
