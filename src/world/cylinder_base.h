// TGLCylinderBase: the base of the solids of revolution about the local Y axis drawn through GLU
// quadrics (cone, cylinder, annulus, arrow line): bottom radius, height, tessellation, and the
// shadow silhouette of a closed solid between the bottom and top radii.
#pragma once
#include <functional>

#include "world/geometry_property.h"
#include "world/quadric_object.h"

namespace kv {

class TGLCylinderBase : public TGLQuadricObject {
  KV_CLASS(TGLCylinderBase)
public:
  using TGLQuadricObject::TGLQuadricObject;

  // Every setter stores and invalidates the geometry only when the value differs.
  float BottomRadius() const { return bottomRadius_; }
  void SetBottomRadius(float v) { StoreAndInvalidate(*this, bottomRadius_, v); }
  float Height() const { return height_; }
  void SetHeight(float v) { StoreAndInvalidate(*this, height_, v); }
  // Divisions around the axis and along it (stored as written, 0 included).
  int Slices() const { return slices_; }
  void SetSlices(int v) { StoreAndInvalidate(*this, slices_, v); }
  int Stacks() const { return stacks_; }
  void SetStacks(int v) { StoreAndInvalidate(*this, stacks_, v); }
  // Rings of the cap disks; writes of 0 or less are ignored.
  int Loops() const { return loops_; }
  void SetLoops(int v);

  // The radius of the solid's upper end as the silhouette models it: BottomRadius here.
  virtual float TopRadiusValue() const { return bottomRadius_; }

  // BottomRadius, Slices, Stacks, Loops and Height, then the quadric settings.
  void Assign(const TPersistent* source) override;
  // The outline of a closed solid centred on the origin between the bottom and top radii, of at
  // least 5 segments, whatever the parts, alignment or inner walls.
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters) override;

protected:
  // Runs `draw` with a new quadric set up from the quadric settings, in GLU's frame turned so that
  // its Z axis is the local +Y axis, its origin at local height `baseY`.
  void DrawAlongY(float baseY, const std::function<void(GLUquadric*)>& draw) const;

private:
  float bottomRadius_ = 0.5f, height_ = 1;
  int slices_ = 16, stacks_ = 4, loops_ = 1;
};

}  // namespace kv
