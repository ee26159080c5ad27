// TGLDummyCube: an invisible grouping node with a size for bounds, a wireframe drawn only on
// request, and an optional group display list for its whole subtree (amalgamation). Also the
// wireframe-cube routine shared with line node markers.
#pragma once
#include <functional>
#include <memory>

#include "core/material/gl_color.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {

// Draws the 12 edges of the cube of edge `size` centred at the origin in `color`, lighting off,
// line width 1 (stippled and blended when asked); every GL attribute it touches is restored.
void DrawWireCube(TRenderContextInfo& rci, bool stippled, const TVector4f& color, float size);

// Answers whether the node may draw this frame (sender, render context).
using TGLVisibilityDeterminationEvent = std::function<bool(TObject* sender, TRenderContextInfo& rci)>;

class TGLDummyCube : public TGLCameraInvariantObject {
  KV_CLASS(TGLDummyCube)
public:
  explicit TGLDummyCube(TComponent* owner = nullptr);
  ~TGLDummyCube() override;

  float CubeSize() const { return cubeSize_; }
  void SetCubeSize(float size);
  TGLColor* EdgeColor() const { return edgeColor_.get(); }
  // Copies the colour (nothing when it is the owned one).
  void SetEdgeColor(const TGLColor* color);
  bool VisibleAtRunTime() const { return visibleAtRunTime_; }
  void SetVisibleAtRunTime(bool visible);
  bool Amalgamate() const { return amalgamate_; }
  // On: the subtree is drawn from one display list until the next InvalidateGeometry.
  void SetAmalgamate(bool amalgamate);
  // False vetoes the drawing of the cube and of its children.
  TGLVisibilityDeterminationEvent OnVisibilityDetermination;

  void Assign(const TPersistent* source) override;
  // With children the mean of their centres, else the absolute position.
  TVector4f CenterAbsolutePosition() override;
  TVector4f HalfExtentsUnscaled() override;
  // A dummy cube is never hit.
  bool IntersectRay(const TVector4f&, const TVector4f&, TVector4f* = nullptr,
                    TVector4f* = nullptr) override { return false; }
  // The stippled wireframe at design time or with VisibleAtRunTime.
  void EmitGeometry(TRenderContextInfo& rci) override;
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
  // Also releases the group display list.
  void StructureChanged() override;

private:
  float cubeSize_ = 1;
  std::unique_ptr<TGLColor> edgeColor_;
  bool visibleAtRunTime_ = false;
  bool amalgamate_ = false;
  std::unique_ptr<TGLListHandle> groupList_;
};

}  // namespace kv
