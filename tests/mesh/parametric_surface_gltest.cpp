// Parametric surfaces drawn under a real GL context: a tessellated patch, the same patch through
// the OpenGL evaluators, and a NURBS file through the GLU tessellator, read back as pixels.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "mesh/base_mesh.h"
#include "mesh/parametric_surface.h"
#include "platform/streams.h"
#include "support/offscreen_scene.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

constexpr int kParametricSurfaceSize = 128;

class ParametricSurfaceDrawing : public OffscreenScene {
protected:
  ParametricSurfaceDrawing() : OffscreenScene(kParametricSurfaceSize) {}
  void SetUp() override {
    OffscreenScene::SetUp();
    scene->Objects()->AddChild(form);
    form->Material()->FrontProperties()->Diffuse()->SetColorVector({1, 0, 0, 1});
    form->Material()->SetFaceCulling(fcNoCull);
  }
  // A 2 x 2 net facing the camera whose top right corner is drawn onto the top left one: the
  // patch is the triangle below the view's rising diagonal, far larger than the view.
  void AddTriangularPatch(uint8_t drawMethod) {
    auto* surface = new TMOParametricSurface(&form->MeshObjects());
    surface->SetNetWidth(2);
    surface->SetNetHeight(2);
    for (TAffineVector3f p : {TAffineVector3f{-9, -9, 0}, {9, -9, 0}, {-9, 9, 0}, {-9, 9, 0}})
      surface->ControlNet().AppendVector(p);
    surface->SetTessellation(8);
    surface->SetDrawMethod(drawMethod);
    surface->Regenerate();
    form->StructureChanged();
  }
  // Below the diagonal red, above it the background.
  void ExpectTheLowerLeftTriangle() {
    viewer->Render();
    EXPECT_EQ(Rgb(kParametricSurfaceSize / 4, kParametricSurfaceSize / 4), kRed);
    EXPECT_EQ(Rgb(kParametricSurfaceSize / 2, 4), kRed);
    EXPECT_EQ(Rgb(3 * kParametricSurfaceSize / 4, 3 * kParametricSurfaceSize / 4), kBlue);
    EXPECT_EQ(Rgb(kParametricSurfaceSize - 4, kParametricSurfaceSize / 2 + 8), kBlue);
  }

  TGLFreeForm* form = new TGLFreeForm(&owner);
};

TEST_F(ParametricSurfaceDrawing, ATessellatedBezierPatchDrawsAsTriangles) {
  AddTriangularPatch(psdmTessellate);
  ExpectTheLowerLeftTriangle();
}

TEST_F(ParametricSurfaceDrawing, TheEvaluatorsDrawTheSameBezierPatch) {
  AddTriangularPatch(psdmEvaluators);
  ExpectTheLowerLeftTriangle();
}

TEST_F(ParametricSurfaceDrawing, ANurbsFileDrawsThroughTheGLUTessellator) {
  const std::string text =
      "uorder 2\nvorder 2\nudimension 2\nvdimension 2\n"
      "uknot [\n0 0 1 1\n]\nvknot [\n0 0 1 1\n]\n"
      "controlpoint [\n-9 -9 0\n9 -9 0\n-9 9 0\n-9 9 0\n]\n";
  TStringStream stream(text);
  form->LoadModelStream("patch.nurbs", stream);
  ExpectTheLowerLeftTriangle();
  // Knots asking for more points than a row holds: nothing is drawn.
  auto& surface = *static_cast<TMOParametricSurface*>(form->MeshObjects()[0]);
  surface.KnotVectorU().AppendValue(1);
  form->StructureChanged();
  viewer->Render();
  EXPECT_EQ(Rgb(kParametricSurfaceSize / 4, kParametricSurfaceSize / 4), kBlue);
}

}  // namespace
}  // namespace kv
