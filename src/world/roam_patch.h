// ROAM patches: one terrain tile of 16-bit samples drawn as two binary triangle trees refined for
// the viewer (a triangle splits at its hypotenuse midpoint when the height error it hides is large
// against its distance), with forced splits across shared edges so neighbouring patches leave no
// cracks. Nodes come from one process-wide pool that the terrain renderer empties every frame.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/vector_types.h"

namespace kv {

class THeightData;
class TGLListHandle;
class TGLOcclusionQueryHandle;

// A triangle of a tree; links are places in the node pool, kNoNode for none. The hypotenuse runs
// from left to right, the left edge from apex to left, the right edge from apex to right.
struct TROAMNode {
  static constexpr int32_t kNoNode = -1;
  int32_t Base = kNoNode, LeftNeighbour = kNoNode, RightNeighbour = kNoNode;
  int32_t LeftChild = kNoNode, RightChild = kNoNode;
};

// Empties the pool (the nodes handed out before are gone) and sets its capacity.
void ResetROAMNodePool(int capacity);
// A fresh leaf; the pool grows by half its capacity (at least 2 nodes) when full.
int32_t AllocROAMNode();
// The node at a place of the pool; valid until the next reset (growth keeps places).
TROAMNode& ROAMNode(int32_t node);
// Splits the node (its base first when the two do not form a diamond), keeping the neighbours'
// links; always true.
bool SplitROAMNode(int32_t node);
// Nodes handed out since the last reset, and the pool's capacity.
int ROAMNodeCount();
int ROAMNodeCapacity();

// The frame lists that varying-detail patches accumulate into and full-detail patches compile
// from. Normals are kept beside the vertices so that a lit terrain shows its slopes.
struct TROAMFrameLists {
  std::vector<TAffineVector3f> Vertices;
  std::vector<TAffineVector3f> Normals;
  std::vector<TTexPoint> TexPoints;
  std::vector<uint32_t> Indices;
  void Clear();
};

class TGLROAMPatch {
public:
  TGLROAMPatch();
  ~TGLROAMPatch();
  TGLROAMPatch(const TGLROAMPatch&) = delete;
  TGLROAMPatch& operator=(const TGLROAMPatch&) = delete;

  // The tile (16-bit samples, Size = Span + 1); its samples are read while the patch lives.
  void SetTile(THeightData* tile);
  THeightData* Tile() const { return tile_; }
  int Span() const { return span_; }
  int TreeSize() const { return treeSize_; }
  uint32_t Serial() const { return serial_; }
  // The 16-bit sample at (col, row).
  int Sample(int col, int row) const { return heights_[size_t(row) * size_t(span_ + 1) + size_t(col)]; }

  // Negative counts as 0; a change drops the query's GL name (a new one restarts the countdown).
  void SetOcclusionInterval(int interval);
  int OcclusionInterval() const { return occlusionInterval_; }
  int OcclusionCountdown() const { return occlusionCountdown_; }
  bool WasVisible() const { return wasVisible_; }

  // `other` lies next to `patch` at lower x (lower y); nothing when either is nullptr (a tile out
  // of view or without data has no patch). The trees are linked only when neither patch is drawn
  // at full detail.
  static void LinkLowerX(TGLROAMPatch* patch, TGLROAMPatch* other);
  static void LinkLowerY(TGLROAMPatch* patch, TGLROAMPatch* other);

  // The height-error trees for a precision >= 1 (larger: fewer triangles).
  void BuildVarianceTrees(int precision);
  const std::vector<uint32_t>& FirstVariances() const { return firstVariances_; }
  const std::vector<uint32_t>& SecondVariances() const { return secondVariances_; }
  // Fresh unsplit roots from the pool and no neighbours.
  void ClearTessellation();
  // Splits the trees for the viewer at EyeOffset (full depth along edges shared with full-detail
  // neighbours, or everywhere at full detail).
  void Refine();
  int32_t FirstRoot() const { return firstRoot_; }
  int32_t SecondRoot() const { return secondRoot_; }

  // Compiles the full-detail drawing once (every sample, or the refined trees when tessellated)
  // and calls it. The lists must be empty; they are left empty.
  void DrawFullDetail(TROAMFrameLists& lists, bool tessellated);
  // Appends the refined trees for a later batch when visible (occlusion queries permitting) and
  // draws the batch once it holds more than flushThreshold indices or a query is counting.
  void AccumulateForDrawing(TROAMFrameLists& lists, size_t flushThreshold);
  // Draws and empties the batch; the array pointers must already point at the lists.
  static void DrawAccumulated(TROAMFrameLists& lists);
  // The geometry producers: the refined trees (appended) and every sample (into empty lists),
  // in tile samples with heights as samples; texture points are (col, row).
  void EmitTessellation(TROAMFrameLists& lists) const;
  void EmitFullGrid(TROAMFrameLists& lists) const;

  int TrianglesDrawn = 0;
  TAffineVector3f EyeOffset{0, 0, 0};  // viewer relative to the tile's centre, samples
  bool FullDetail = false;
  TAffineVector3f TileOrigin{0, 0, 0};  // added to every vertex
  TAffineVector3f TexScale{1, 1, 0}, TexOffset{0, 0, 0};  // texture point = sample x scale + offset
  TGLROAMPatch *NeighbourLowerX = nullptr, *NeighbourHigherX = nullptr;
  TGLROAMPatch *NeighbourLowerY = nullptr, *NeighbourHigherY = nullptr;

private:
  struct TVertex {
    int x, y;
  };
  void BuildVarianceTree(std::vector<uint32_t>& variances, TVertex left, TVertex right, TVertex apex,
                         int precision) const;
  int64_t DistanceMeasure(int x, int y) const;
  void RefineNode(int32_t node, uint32_t n, int64_t dLeft, int64_t dApex, int64_t dRight,
                  const std::vector<uint32_t>& variances);
  void SubdivideLeftEdge(int32_t node, uint32_t n);
  void SubdivideRightEdge(int32_t node, uint32_t n);
  void SubdivideHypotenuse(int32_t node, uint32_t n);
  // Appends vertex, normal and texture point of sample (x, y); returns the vertex's index.
  uint32_t AppendSampleVertex(TROAMFrameLists& lists, int x, int y) const;
  void EmitNode(TROAMFrameLists& lists, int32_t node, TVertex left, TVertex right, TVertex apex,
                uint32_t iLeft, uint32_t iRight, uint32_t iApex) const;
  // Places and maps the items of the lists from `first` on.
  void PlaceEmitted(TROAMFrameLists& lists, size_t first) const;
  bool TestVisibility();

  THeightData* tile_ = nullptr;
  const int16_t* heights_ = nullptr;  // (Span + 1)^2 samples, row after row
  std::vector<TAffineVector3f> sampleNormals_;  // one per sample, in sample units, not unit length
  int span_ = 0;
  uint32_t treeSize_ = 4;
  int32_t firstRoot_ = TROAMNode::kNoNode, secondRoot_ = TROAMNode::kNoNode;
  std::vector<uint32_t> firstVariances_, secondVariances_;
  uint32_t serial_;
  std::unique_ptr<TGLListHandle> displayList_;
  std::unique_ptr<TGLOcclusionQueryHandle> occlusionQuery_;
  int occlusionInterval_ = 0;
  int occlusionCountdown_ = 0;
  bool queryCounting_ = false;
  bool wasVisible_ = true;
  friend class TGLTerrainRenderer;
};

}  // namespace kv
