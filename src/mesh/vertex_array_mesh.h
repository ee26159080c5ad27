// TGLMesh: a scene object that draws one list of interleaved vertex records (texture coordinate,
// colour, normal, position: OpenGL's GL_T2F_C4F_N3F_V3F layout) with a single primitive.
#pragma once
#include <vector>

#include "core/persist/update_able.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {

// One vertex record, 48 bytes.
struct TVertexData {
  TTexPoint TexCoord;
  TVector4f Color;
  TAffineVector3f Normal;
  TAffineVector3f Position;
};
static_assert(sizeof(TVertexData) == 48);

// A growable array of vertex records whose appends tell the owner (and OnNotifyChange).
class TVertexList : public TGLUpdateAbleObject {
  KV_CLASS(TVertexList)
public:
  static constexpr int kGrowthStep = 256;

  explicit TVertexList(TPersistent* owner) : TGLUpdateAbleObject(owner) {}
  int Count() const { return int(records_.size()); }
  // Grows by exactly kGrowthStep records whenever an append finds the array full.
  int Capacity() const { return capacity_; }
  const TVertexData* List() const { return records_.data(); }
  const TVertexData& operator[](int i) const { return records_[size_t(i)]; }
  // Stores x, y, z of `position` with the normal, colour and texture point, then signals a change.
  void AppendVertex(const TVector4f& position, const TAffineVector3f& normal, const TVector4f& color,
                    const TTexPoint& texPoint);
  // From another vertex list: its records, the capacity becoming its count; else the platform's.
  void Assign(const TPersistent* source) override;

private:
  std::vector<TVertexData> records_;
  int capacity_ = 0;
};

enum TMeshMode : uint8_t { mmTriangleStrip, mmTriangleFan, mmTriangles, mmQuadStrip, mmQuads, mmPolygon };
enum TVertexMode : uint8_t { vmV, vmVN, vmVNC, vmVNCT, vmVNT, vmVT };

class TGLMesh : public TGLSceneObject {
  KV_CLASS(TGLMesh)
public:
  // Three vertices (1, 0, 0), (0, 1, 0), (0, 0, 1) with normal (0, 0, 1), no colour, texture
  // point (0, 0); triangle strip, vmVNCT.
  explicit TGLMesh(TComponent* owner = nullptr);
  ~TGLMesh() override;

  TVertexList& Vertices() { return *vertices_; }
  TMeshMode Mode() const { return mode_; }
  // A different value invalidates the geometry (as for VertexMode).
  void SetMode(TMeshMode mode);
  TVertexMode VertexMode() const { return vertexMode_; }
  void SetVertexMode(TVertexMode mode);

  // From a TGLMesh: vertices, Mode and VertexMode; then the scene object's part.
  void Assign(const TPersistent* source) override;
  // One array draw of every record, sending the parts VertexMode names.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  std::unique_ptr<TVertexList> vertices_;
  TMeshMode mode_ = mmTriangleStrip;
  TVertexMode vertexMode_ = vmVNCT;
};

}  // namespace kv
