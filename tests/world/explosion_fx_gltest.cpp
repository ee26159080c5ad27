// The explosion effect drawn in a real context: a mesh broken into pieces that fly for MaxSteps
// frames and then vanish.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/base_mesh.h"
#include "mesh/mesh_object.h"
#include "platform/random_seed.h"
#include "world/cube.h"
#include "world/explosion_fx.h"
#include "world_scene_fixture.h"

namespace kv {
namespace {

class Explosion : public WorldScene {
protected:
  // The base SetUp may skip the test, but a skip does not leave this method by itself; the return
  // keeps the rest from running without a context.
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    // A fixed seed makes the random directions and turns of the pieces repeatable.
    RandSeed = 7;
    mesh = Add<TGLFreeForm>();
    auto* triangles = new TMeshObject(&mesh->MeshObjects());
    // One triangle facing the camera over the centre of the view, and a degenerate one.
    for (TAffineVector3f v : {TAffineVector3f{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {2, 2, 0}, {2, 2, 0}, {3, 2, 0}})
      triangles->Vertices().AppendVector(v);
    mesh->StructureChanged();
  }
  // Nothing breaks up here: the effect takes the mesh apart at its first draw. A test can
  // therefore still set a direction between this call and the first Render.
  TGLBExplosionFX* Explode(TGLBaseSceneObject* owner, float speed, int maxSteps) {
    auto* fx = static_cast<TGLBExplosionFX*>(owner->Effects().AddEffectOfClass(XCollectionItemClassOf<TGLBExplosionFX>()));
    fx->SetSpeed(speed);
    fx->SetMaxSteps(maxSteps);
    fx->SetExploding(true);
    return fx;
  }
  bool CentreIsBackground() { return Rgb(kSize / 2, kSize / 2) == (std::array<int, 3>{0, 0, 255}); }
  TGLFreeForm* mesh = nullptr;
};

TEST_F(Explosion, PiecesFlyOneStepAFrameAndVanishAfterMaxSteps) {
  TGLBExplosionFX* fx = Explode(mesh, 0.25f, 2);
  // The direction is normalised to (0, 0, 1), so a piece moves by the speed alone: z is 0.25 after
  // the first frame and 0.5 after the second, where Step reaches MaxSteps 2 and the effect stops.
  fx->SetDirection({0, 0, 2, 0});
  EXPECT_EQ(fx->Direction()->Z(), 1);
  viewer->Render();
  EXPECT_EQ(mesh->MeshObjects().Count(), 0) << "the mesh became the pieces";
  ASSERT_EQ(fx->Pieces().size(), 2u);
  EXPECT_FALSE(CentreIsBackground()) << "the pieces are drawn";
  for (const TExplosionPiece& piece : fx->Pieces()) EXPECT_NEAR(piece.Centre.z, 0.25f, 1e-5f);
  // The centre is the mean of the corners: (-1 - 1 + 1) / 3 = -1/3 in y.
  EXPECT_NEAR(fx->Pieces()[0].Centre.y, -1.0f / 3, 1e-5f);
  viewer->Render();
  EXPECT_FALSE(fx->Exploding());
  EXPECT_EQ(fx->Step(), 2);
  for (const TExplosionPiece& piece : fx->Pieces()) EXPECT_NEAR(piece.Centre.z, 0.5f, 1e-5f);
  viewer->Render();
  EXPECT_TRUE(CentreIsBackground()) << "a stopped explosion draws nothing and the mesh stays empty";
  EXPECT_NEAR(fx->Pieces()[0].Centre.z, 0.5f, 1e-5f);
}

TEST_F(Explosion, OwnDirectionsAreUnitOrZeroAndSpeedZeroOnlyTurnsThePieces) {
  TGLBExplosionFX* fx = Explode(mesh, 0, 0);
  for (int frame = 0; frame < 5; ++frame) viewer->Render();
  EXPECT_TRUE(fx->Exploding()) << "MaxSteps 0 runs on";
  // Without a limit the steps are not counted, so Step stays 0 after five frames.
  EXPECT_EQ(fx->Step(), 0);
  const TExplosionPiece& face = fx->Pieces()[0];
  EXPECT_NEAR(VectorMagnitudeAffine(face.Direction), 1, 1e-5f);
  // Off the face (0, 0, -1) by at most 44 degrees.
  EXPECT_LT(face.Direction.z, -std::cos(DegreesToRadians(45)));
  // At speed 0 the centre stays where the triangle had it, which shows that the pieces turn about
  // their own centres.
  EXPECT_NEAR(face.Centre.x, 0, 1e-5f);
  EXPECT_NEAR(face.Centre.y, -1.0f / 3, 1e-5f);
  const TExplosionPiece& degenerate = fx->Pieces()[1];
  // Two corners of this triangle coincide, so it has no normal to fly along. Its direction must be
  // zero, not the NaN that dividing by a zero length would give.
  for (float f : {degenerate.Direction.x, degenerate.Direction.y, degenerate.Direction.z}) EXPECT_EQ(f, 0);
  // One sum checks three coordinates, because a NaN in any of them makes the sum NaN.
  for (const TAffineVector3f& v : degenerate.Vertices) EXPECT_FALSE(std::isnan(v.x + v.y + v.z));
}

TEST_F(Explosion, AnOwnerWithoutMeshStopsAtItsFirstDrawAndTwoEffectsBothRun) {
  auto* cube = Add<TGLCube>();
  TGLBExplosionFX* fx = Explode(cube, 1, 10);
  viewer->Render();
  EXPECT_FALSE(fx->Exploding());
  EXPECT_TRUE(fx->Pieces().empty());
  TGLBExplosionFX* first = Explode(mesh, 1, 3);
  TGLBExplosionFX* second = Explode(mesh, 1, 3);
  // The effects run in the order they were added. The first empties the mesh, so the second finds
  // no triangles; unlike the cube's effect above, it still keeps exploding.
  viewer->Render();
  EXPECT_EQ(first->Pieces().size(), 2u);
  EXPECT_TRUE(second->Pieces().empty()) << "the first effect took the mesh";
  EXPECT_TRUE(second->Exploding());
}

}  // namespace
}  // namespace kv
