// Particle fire: the manager's particle step and bursts, and the effect's drawing.
#include "world/fire_fx.h"

#include <cmath>
#include <numbers>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/math/matrix_geometry.h"
#include "core/math/vector_geometry.h"
#include "core/scene/base_scene_object.h"
#include "core/scene/scene_buffer.h"

namespace kv {

// Simulates and draws a particle fire. The live particles are the first liveCount_ records of
// pool_, and stepping, bursts and capacity changes keep them packed there. AdvanceTime ages and
// moves them, emits new ones and then signals the clients' owners; the bursts add particles
// directly. At draw time an effect sorts pointers into the pool by depth and draws one
// camera-facing shape per particle, from far to near. Drawing leaves the particles unchanged, so
// several effects can share a manager.
KV_REGISTER_CLASS(TGLFireFXManager, TGLEffectManager)
KV_REGISTER_XCOLLECTION_ITEM(TGLBFireFX, TGLManagedEffect)

TGLFireFXManager::TGLFireFXManager(TComponent* owner)
    : TGLEffectManager(owner),
      fireDir_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0.5f, 0, 0}, csVector)),
      initialDir_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 1, 0, 0}, csVector)),
      innerColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 0, 1})),
      outerColor_(std::make_unique<TGLColor>(this, TVector4f{1, 0.5f, 0, 1})) {
  ResetParticles();
}

TGLFireFXManager::~TGLFireFXManager() { SetReference(nullptr); }

void TGLFireFXManager::SetMaxParticles(int value) {
  value = std::clamp(value, 0, kMaxParticles);
  if (value == maxParticles_) return;
  maxParticles_ = value;
  pool_.resize(size_t(value));
  // Live records sit at the front, so a cut from 200 live particles to a capacity of 100 drops
  // records 100 to 199.
  liveCount_ = std::min(liveCount_, value);
}

void TGLFireFXManager::SetInnerColor(const TGLColor* color) {
  if (!color || color == innerColor_.get()) return;
  innerColor_->SetInitialColor(color->Color());
  ResetParticles();
}

void TGLFireFXManager::SetOuterColor(const TGLColor* color) {
  if (!color || color == outerColor_.get()) return;
  outerColor_->SetInitialColor(color->Color());
  ResetParticles();
}

void TGLFireFXManager::SetReference(TGLBaseSceneObject* reference) {
  if (reference == reference_) return;
  if (reference_) reference_->RemoveFreeNotification(this);
  reference_ = reference;
  // Asks to be told when the reference is destroyed, so that Notification can clear the pointer
  // before EmissionCentre uses it again.
  if (reference_) reference_->FreeNotification(this);
}

void TGLFireFXManager::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == reference_) reference_ = nullptr;
  TGLEffectManager::Notification(component, operation);
}

void TGLFireFXManager::ResetParticles() {
  accumulator_ = 0;
  liveCount_ = 0;
  pool_.resize(size_t(maxParticles_));
}

// The burst factor stretches time for ageing, motion and emission alike: FireBurst 1 turns a step
// of 0.02 s into 0.04 s. The interval test also guards the division in AgeAndEmitParticles. Owners
// are signalled even while paused.
void TGLFireFXManager::AdvanceTime(double deltaTime, double /*newTime*/) {
  if (!paused_ && particleInterval_ > 0)
    AgeAndEmitParticles(float((std::abs(fireBurst_) + 1) * deltaTime), particleInterval_, float(particleLife_),
                        fireDensity_);
  SignalClientOwners();
}

void TGLFireFXManager::AgeAndEmitParticles(float dt, float interval, float life, float alpha) {
  const TVector4f fireDir = fireDir_->AsVector();
  for (int i = 0; i < liveCount_;) {
    TFireParticle& p = pool_[size_t(i)];
    p.TimeToLive -= dt;
    // Written as a negated comparison so that a not-a-number lifetime also removes the particle.
    if (!(p.TimeToLive > 0)) {
      p = pool_[size_t(--liveCount_)];  // the last live record takes its place and is examined next
      continue;
    }
    // Speed is updated first and the new speed moves the particle: with speed 1, acceleration 0.5
    // and dt 0.1, speed becomes 1.05 and the move is 0.105.
    p.Speed = VectorCombine(p.Speed, fireDir, 1, dt);
    p.Position = VectorCombine(p.Position, p.Speed, 1, dt);
    ++i;
  }
  // Leaving before the accumulator grows means that no emission backlog builds up while disabled.
  if (disabled_) return;
  // Counts in intervals, not seconds. With dt 0.04 and interval 0.1 it reads 0.4, 0.8, then 1.2,
  // which emits one particle and carries 0.2 over.
  accumulator_ += dt / interval;
  if (useInterval_ && accumulator_ <= 1) return;
  const float fraction = accumulator_ - std::trunc(accumulator_);
  while (liveCount_ < maxParticles_) {
    EmitParticle(life, alpha);
    if (useInterval_) break;
  }
  // Only the fraction is kept, even when the pool was full and nothing was emitted, so a full pool
  // stores up no later emissions.
  accumulator_ = fraction;
}

TVector4f TGLFireFXManager::EmissionCentre() {
  return reference_ ? reference_->AbsolutePosition() : TVector4f{0, 0, 0, 1};
}

// Each coordinate lies between minus and plus FireRadius: a draw of 0.75 with radius 2 gives 1.
// The draw order matters because a given seed must reproduce the same fire.
TAffineVector3f TGLFireFXManager::RandomCubeOffset() {
  TAffineVector3f offset;  // drawn in the order x, y, z
  offset.x = float(2 * Random() - 1) * fireRadius_;
  offset.y = float(2 * Random() - 1) * fireRadius_;
  offset.z = float(2 * Random() - 1) * fireRadius_;
  return offset;
}

// The caller must have checked that the pool has room, as the record at liveCount_ is taken
// without a test.
void TGLFireFXManager::EmitParticle(float life, float alpha) {
  TAffineVector3f offset = RandomCubeOffset();
  offset.z += fireCrown_;
  // Turning the offset about the vertical axis spreads the crown distance into a horizontal ring:
  // with FireCrown 5 and FireRadius 0, particles start on a circle of radius 5 around the centre.
  VectorRotateAroundYAffineInPlace(offset, float(2 * std::numbers::pi * Random()));
  const TVector4f centre = EmissionCentre();
  TFireParticle& p = pool_[size_t(liveCount_++)];
  p.Position = {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z, centre.w};
  p.Speed = initialDir_->AsVector();
  // Between half and all of the given life, so a life of 3 gives 1.5 to 3 seconds and neighbours
  // do not all vanish together.
  p.TimeToLive = p.LifeLength = float(0.5 * Random() + 0.5) * life;
  p.Alpha = alpha;
}

template <class Direction>
void TGLFireFXManager::EmitBurst(float minInitialSpeed, float maxInitialSpeed, float lifeBoost, int nbParticles,
                                 Direction direction) {
  const TVector4f centre = EmissionCentre();
  // Stops at a full pool or at the requested count, whichever comes first; a count of 0 adds
  // nothing.
  for (int made = 0; liveCount_ < maxParticles_ && (nbParticles < 0 || made < nbParticles); ++made) {
    TFireParticle& p = pool_[size_t(liveCount_)];
    const TVector4f dir = direction();
    // Scales the direction to a speed between the bounds: 2 and 6 with a draw of 0.25 give 3.
    p.Speed = VectorScale(dir, float(Random() * (maxInitialSpeed - minInitialSpeed) + minInitialSpeed));
    const TAffineVector3f offset = RandomCubeOffset();
    p.Position = {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z, centre.w};
    p.TimeToLive = p.LifeLength = float(0.5 * Random() + 0.5) * float(particleLife_) * lifeBoost;
    p.Alpha = fireDensity_;
    ++liveCount_;
  }
}

void TGLFireFXManager::EmitIsotropicBurst(float minInitialSpeed, float maxInitialSpeed, float lifeBoost,
                                          int nbParticles) {
  EmitBurst(minInitialSpeed, maxInitialSpeed, lifeBoost, nbParticles, [this] {
    // Drawn from a cube and then normalised, so directions towards the cube's corners come up
    // somewhat more often.
    const float x = float(Random() - 0.5), y = float(Random() - 0.5), z = float(Random() - 0.5);
    return VectorNormalize(TVector4f{x, y, z, 0});
  });
}

void TGLFireFXManager::EmitRingBurst(const TAffineVector3f& ringVectorX, const TAffineVector3f& ringVectorY,
                                     float minInitialSpeed, float maxInitialSpeed, float lifeBoost,
                                     int nbParticles) {
  EmitBurst(minInitialSpeed, maxInitialSpeed, lifeBoost, nbParticles, [&] {
    const float a = float(Random() - 0.5), b = float(Random() - 0.5);
    // Brings (a, b) to length 1: 0.3 and 0.4 become 0.6 and 0.8. The resulting direction has unit
    // length when the ring vectors are perpendicular unit vectors; longer ones raise the speed.
    const float r = 1 / std::sqrt(a * a + b * b);
    return TVector4f{ringVectorX.x * a * r + ringVectorY.x * b * r, ringVectorX.y * a * r + ringVectorY.y * b * r,
                     ringVectorX.z * a * r + ringVectorY.z * b * r, 0};
  });
}

// ---- Drawing ----

namespace {

// One fan: the centre in the colour current when called, the seven rim points in the rim colour
// with alpha 0, spanned by the camera's right and up axes of the model-view matrix m.
void EmitParticleShape(const TVector4f& rim, const TMatrix& m, float size, float evaporation) {
  // These matrix entries are the camera's right and up axes seen from the drawing frame, so the
  // shape stays parallel to the screen however the view is turned.
  const TAffineVector3f right{size * m[0][0], size * m[1][0], size * m[2][0]};
  const TAffineVector3f up{size * m[0][1], size * m[1][1], size * m[2][1]};
  const auto vertex = [&](float r, float u) {
    GL->glVertex3f(r * right.x + u * up.x, r * right.y + u * up.y, r * right.z + u * up.z);
  };
  const float e = evaporation;
  GL->glBegin(GL_TRIANGLE_FAN);
  GL->glVertex3f(0, 0, 0);
  GL->glColor4f(rim.x, rim.y, rim.z, 0);
  vertex(-1, 0);
  vertex(-0.5f, e);
  vertex(0.5f, e);
  vertex(1, 0);
  vertex(0.5f, -e);
  vertex(-0.5f, -e);
  // Repeats the first rim point to close the fan. With an evaporation of 0.86 the slanted corners
  // lie about 0.995 sizes from the centre, nearly a regular hexagon.
  vertex(-1, 0);
  GL->glEnd();
}

}  // namespace

void TGLBFireFX::DrawEffect(TGLSceneBuffer* buffer, TRenderContextInfo& rci) {
  TGLFireFXManager* manager = Manager();
  if (!manager) return;
  // Its destructor runs after the drawing and pops the matrix, which also undoes the load of the
  // camera's matrix below.
  const TEffectDrawingScope scope(*rci.glStates);
  // With a reference the particles are in world coordinates: draw them in the camera's frame.
  if (manager->Reference() && buffer) GL->glLoadMatrixf(buffer->ModelViewMatrix().Data());
  GL->glDepthFunc(GL_LEQUAL);
  // Particles are still tested against the scene's depth but do not hide one another.
  if (manager->NoZWrite()) GL->glDepthMask(GL_FALSE);
  if (manager->ParticleCount() >= 2) DrawParticles(*manager, rci);
  if (manager->NoZWrite()) GL->glDepthMask(GL_TRUE);
  GL->glDepthFunc(GL_LESS);
}

void TGLBFireFX::DrawParticles(TGLFireFXManager& manager, TRenderContextInfo& rci) {
  // order_ points into the manager's pool, so it is valid only until the pool changes and is
  // rebuilt at each draw.
  SortByDepth(manager.Particles(), [](const TFireParticle& p) { return p.Position; }, rci.cameraDirection, depths_,
              order_);
  TMatrix m;
  GL->glGetFloatv(GL_MODELVIEW_MATRIX, m.Data());
  // The shape is the same for every particle, so it is compiled once and replayed. It depends on
  // the current view and sizes, so it lasts for this draw only.
  const GLuint list = GL->glGenLists(1);
  GL->glNewList(list, GL_COMPILE);
  EmitParticleShape(manager.OuterColor()->Color(), m, manager.ParticleSize(), manager.FireEvaporation());
  GL->glEndList();
  GL->glPushMatrix();
  const TVector4f inner = manager.InnerColor()->Color();
  TVector4f last{0, 0, 0, 0};
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {  // the farthest first
    const TFireParticle& p = **it;
    // Translations accumulate, so each one is the difference from the previous particle: x
    // positions 5 and then 2 need moves of 5 and -3.
    GL->glTranslatef(p.Position.x - last.x, p.Position.y - last.y, p.Position.z - last.z);
    last = p.Position;
    // A particle born without life (ParticleLife 0) is invisible rather than of no-number alpha.
    const float alpha = p.LifeLength > 0 ? p.Alpha * p.TimeToLive / (p.LifeLength * p.LifeLength) : 0;
    // Needed before each call, because the list leaves the rim colour current. The alpha falls
    // linearly to 0: with Alpha 1 and a life of 2 s it starts at 0.5 and is 0.25 halfway.
    GL->glColor4f(inner.x, inner.y, inner.z, alpha);
    GL->glCallList(list);
  }
  GL->glPopMatrix();
  GL->glDeleteLists(list, 1);
}

}  // namespace kv
