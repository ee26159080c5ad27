// TGLSphere: the sphere primitive, drawn as its own triangle strips and fans through the display
// list; it can be cut to a latitude band (Top, Bottom) and a longitude wedge (Start, Stop) with
// optional caps.
#pragma once
#include <cstdint>

#include "world/geometry_property.h"
#include "world/quadric_object.h"

namespace kv {

// How an opening of a cut sphere is closed.
enum TCapType : unsigned char { ctNone, ctCenter, ctFlat };

class TGLSphere : public TGLQuadricObject {
  KV_CLASS(TGLSphere)
public:
  explicit TGLSphere(TComponent* owner = nullptr);

  // Setters store and invalidate the geometry only when the value differs.
  float Radius() const { return radius_; }
  void SetRadius(float v) { StoreAndInvalidate(*this, radius_, v); }
  // Divisions around the vertical axis / from top to bottom; 0 or less is stored as 1.
  int Slices() const { return slices_; }
  void SetSlices(int v);
  int Stacks() const { return stacks_; }
  void SetStacks(int v);
  // Latitudes in degrees, -90 .. 90.
  int Top() const { return top_; }
  void SetTop(int v) { StoreAndInvalidate(*this, top_, v); }
  int Bottom() const { return bottom_; }
  void SetBottom(int v) { StoreAndInvalidate(*this, bottom_, v); }
  // Longitudes in degrees, 0 .. 360; Start above Stop (or Stop below Start) fails the assertion
  // "Assertion failure" and changes nothing.
  int Start() const { return start_; }
  void SetStart(int v);
  int Stop() const { return stop_; }
  void SetStop(int v);
  TCapType TopCap() const { return topCap_; }
  void SetTopCap(TCapType v) { StoreAndInvalidate(*this, topCap_, v); }
  TCapType BottomCap() const { return bottomCap_; }
  void SetBottomCap(TCapType v) { StoreAndInvalidate(*this, bottomCap_, v); }

  // Radius, divisions and angles (not the caps), then the quadric settings.
  void Assign(const TPersistent* source) override;
  TVector4f HalfExtentsUnscaled() override;
  // Against the full sphere, whatever the cuts; the normal is the local hit point as a direction
  // taken to the world (its length is the radius in world units).
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                    TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr) override;
  // The great circle facing SeenFrom, of max(Slices, Stacks) vertices, with a centre and a fan of
  // caps when asked.
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters) override;
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  void EmitCap(bool top, bool inside, double theta, double stepH) const;

  float radius_ = 0.5f;
  int slices_ = 16, stacks_ = 16;
  int top_ = 90, bottom_ = -90;
  int start_ = 0, stop_ = 360;
  TCapType topCap_ = ctNone, bottomCap_ = ctNone;
};

}  // namespace kv
