// TGLBExplosionFX: blows a mesh object apart. At its first draw once started it takes every
// triangle of its owner mesh as a piece and empties the mesh; from then on each draw moves every
// piece one step along its own direction, turns it a little about its centre and draws it, until
// MaxSteps steps have been drawn. The motion is per drawn frame, not per second.
#pragma once
#include <memory>
#include <vector>

#include "core/math/vector_geometry.h"
#include "core/persist/coordinates.h"
#include "core/scene/behaviours.h"

namespace kv {

// One flying triangle.
struct TExplosionPiece {
  TAffineVector3f Vertices[3];
  TAffineVector3f Centre;     // (a + b + c) / 3, moved with the vertices
  TAffineVector3f Direction;  // unit direction of flight (zero for a degenerate triangle)
  TMatrix Turn;               // the turn of one step about the centre (row-vector convention)
};

class TGLBExplosionFX : public TGLObjectPreEffect {
  KV_XCOLLECTION_ITEM(TGLBExplosionFX)
public:
  TGLBExplosionFX();
  ~TGLBExplosionFX() override;
  static std::string DisplayCaption() { return "ExplosionFx"; }
  static std::string DisplayDescription() { return "Explosion FX"; }

  // Steps to draw before stopping; 0: no limit.
  int MaxSteps() const { return maxSteps_; }
  void SetMaxSteps(int value) { maxSteps_ = value; }
  // Distance a piece moves per step; 0.
  float Speed() const { return speed_; }
  void SetSpeed(float value) { speed_ = value; }
  // The one direction of every piece; all zero (the default): each piece flies its own way.
  TGLCoordinates* Direction() const { return direction_.get(); }
  // Stores `value` normalised (a zero vector stays zero).
  void SetDirection(const TVector4f& value);

  bool Exploding() const { return exploding_; }
  // Stores the flag only: the pieces are built at the first draw that finds it set.
  void SetExploding(bool value) { exploding_ = value; }
  // Steps drawn since creation (never reset, so a restarted effect that had stopped runs on
  // without a limit).
  int Step() const { return step_; }
  const std::vector<TExplosionPiece>& Pieces() const { return pieces_; }

  // The owner's triangles as pieces, then the owner's mesh emptied; an owner that is not a mesh
  // clears the exploding flag instead.
  void BuildPieces();
  // While exploding: builds the pieces when there are none, then moves, turns and draws them
  // without face culling; counts the step and stops after MaxSteps.
  void DrawEffect(TGLSceneBuffer* buffer, TRenderContextInfo& rci) override;

private:
  TExplosionPiece NewPiece(const TAffineVector3f& a, const TAffineVector3f& b, const TAffineVector3f& c) const;
  void DrawPieces();

  std::unique_ptr<TGLCoordinates> direction_;
  std::vector<TExplosionPiece> pieces_;
  int maxSteps_ = 0;
  int step_ = 0;
  float speed_ = 0;
  bool exploding_ = false;
};

}  // namespace kv
