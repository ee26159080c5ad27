// Nodes: the owned list of points that lines, polygons and extrusions are made of, with the spline
// through them and the tessellated drawing of the outline they enclose.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/math/cubic_spline.h"
#include "core/persist/update_able.h"
#include "core/math/vector_types.h"

namespace kv {

class TGLNodes;

// One node: x, y, z, w. Setting a coordinate makes the owning list signal a change.
class TGLNode : public TPersistent {
  KV_CLASS(TGLNode)
public:
  TGLNode() = default;
  float X() const { return coords_.x; }
  float Y() const { return coords_.y; }
  float Z() const { return coords_.z; }
  float W() const { return coords_.w; }
  void SetX(float v) { SetCoordinate(0, v); }
  void SetY(float v) { SetCoordinate(1, v); }
  void SetZ(float v) { SetCoordinate(2, v); }
  void SetW(float v) { SetCoordinate(3, v); }
  // A published coordinate (0 x, 1 y, 2 z) is stored only when it is not 0.
  bool IsStored(int index) const { return coords_[index] != 0; }
  // "%.4f; %.4f; %.4f" of x, y, z.
  std::string GetDisplayName() const;
  // Copies x, y, z, w from another node.
  void Assign(const TPersistent* source) override;
  TVector4f ReadVector4() const { return coords_; }
  const float* VectorAddress() const { return &coords_.x; }
  // The list the node belongs to; nullptr when none.
  TGLNodes* Collection() const { return collection_; }
  TPersistent* GetOwner() const override;

private:
  friend class TGLNodes;
  void SetCoordinate(int index, float value);
  TVector4f coords_;
  TGLNodes* collection_ = nullptr;
};

// An owned list of nodes (of TGLNode or a descendant class given at creation) that tells its owner,
// when that is an update-able component, of every change.
class TGLNodes : public TPersistent {
  KV_CLASS(TGLNodes)
public:
  explicit TGLNodes(TPersistent* owner, const TClassInfo* nodeClass = nullptr);
  ~TGLNodes() override;

  int Count() const { return int(nodes_.size()); }
  TGLNode* NodeAt(int i) const { return nodes_.at(size_t(i)).get(); }
  // A new node at the end, of the list's node class.
  TGLNode* Add();
  // A new node with these coordinates.
  TGLNode* AddNode(float x, float y, float z);
  void Delete(int i);
  void Clear();
  TPersistent* GetOwner() const override { return owner_; }

  // Changes inside an update signal once, at the end.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  // Tells an update-able component owner of a change (not inside an update).
  void SignalChange();

  // The normal of the plane through nodes 0, 1 and 2; the null vector with fewer than 3 nodes.
  TAffineVector3f PlaneNormal() const;
  // A spline through the nodes' x, y and z; the caller owns it.
  std::unique_ptr<TCubicSpline> MakeCubicSpline() const;
  // Draws the polygon the nodes enclose, tessellated by GLU: with `textured` each vertex position
  // is also sent as a 3D texture coordinate through the routed procedures; with a normal, it is set
  // first; with divisions above 1 the outline follows the spline through the nodes. Raises
  // EAssertionFailed "<code>: <GLU error text>" when GLU reports an error.
  void TessellateAndDraw(bool textured, const TAffineVector3f* normal, bool reversed,
                         int divisions) const;

private:
  TPersistent* owner_;
  const TClassInfo* nodeClass_;
  std::vector<std::unique_ptr<TGLNode>> nodes_;
  int updating_ = 0;
};

}  // namespace kv
