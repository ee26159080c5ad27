// The state cache on the recording table: which calls reach OpenGL; and the colour conversions.
#include <gtest/gtest.h>

#include "core/material/color_conversion.h"
#include "core/gl/gl_recording.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"

namespace kv {
namespace {

using Calls = std::vector<std::string>;

std::string Call(const char* name, auto... args) { return TGLCallRecorder::Text(name, args...); }

class StateCache : public ::testing::Test {
protected:
  TGLCallRecorder gl;
  TGLStateCache cache;
};

TEST_F(StateCache, SendsOneCallForTwoEqualRequests) {
  cache.EnableCached(stBlend);
  cache.EnableCached(stBlend);
  cache.DisableCached(stBlend);
  cache.DisableCached(stBlend);
  cache.DisableCached(stFog);  // never enabled through the cache: left alone
  cache.EnableCached(stCullFace);
  EXPECT_EQ(gl.Take(), (Calls{Call("glEnable", GL_BLEND), Call("glDisable", GL_BLEND),
                              Call("glEnable", GL_CULL_FACE)}));
  EXPECT_EQ(cache.States(), 1u << stCullFace);
  EXPECT_EQ(GLStateConstant(stCullFace), GLenum(GL_CULL_FACE));
}

TEST_F(StateCache, SendsMaterialColoursOnlyWhenTheyChange) {
  const TVector4f black{0, 0, 0, 1}, grey{0.5f, 0.5f, 0.5f, 1}, red{1, 0, 0, 1};
  // A new cache holds zero colours: black emission and specular match them already.
  cache.ApplyMaterialColors(GL_FRONT, black, grey, red, black, 0);
  EXPECT_EQ(gl.Take(), (Calls{Call("glMaterialfv", GL_FRONT, GL_AMBIENT, &grey.x),
                              Call("glMaterialfv", GL_FRONT, GL_DIFFUSE, &red.x)}));
  // An ambient that differs in alpha only is not sent; a diffuse that does is.
  const TVector4f greyClear{0.5f, 0.5f, 0.5f, 0}, redClear{1, 0, 0, 0};
  cache.ApplyMaterialColors(GL_FRONT, black, greyClear, redClear, black, 0);
  EXPECT_EQ(gl.Take(), (Calls{Call("glMaterialfv", GL_FRONT, GL_DIFFUSE, &redClear.x)}));
  // The back face has a cache of its own.
  cache.ApplyMaterialColors(GL_BACK, black, grey, red, black, 10);
  EXPECT_EQ(gl.Take().size(), 3u);  // shininess, ambient, diffuse
  cache.ApplyMaterialAlpha(GL_FRONT, 0);
  cache.ApplyMaterialAlpha(GL_FRONT, 0.5f);
  const TVector4f redHalf{1, 0, 0, 0.5f};
  EXPECT_EQ(gl.Take(), (Calls{Call("glMaterialfv", GL_FRONT, GL_DIFFUSE, &redHalf.x)}));
}

TEST_F(StateCache, AfterTheDefaultMaterialEveryColourIsSentAgain) {
  const TVector4f ambient{0.2f, 0.2f, 0.2f, 1}, diffuse{0.8f, 0.8f, 0.8f, 1}, zero{0, 0, 0, 1};
  cache.RestoreDefaultMaterial();
  EXPECT_EQ(gl.Take(),
            (Calls{Call("glMaterialfv", GL_FRONT_AND_BACK, GL_AMBIENT, &ambient.x),
                   Call("glMaterialfv", GL_FRONT_AND_BACK, GL_DIFFUSE, &diffuse.x),
                   Call("glMaterialfv", GL_FRONT_AND_BACK, GL_SPECULAR, &zero.x),
                   Call("glMaterialfv", GL_FRONT_AND_BACK, GL_EMISSION, &zero.x),
                   Call("glMateriali", GL_FRONT_AND_BACK, GL_SHININESS, 0)}));
  cache.ApplyMaterialColors(GL_FRONT, zero, ambient, diffuse, zero, 0);
  EXPECT_EQ(gl.Take().size(), 4u);  // all four colours, no shininess
  cache.RestoreDefaultMaterial();
  gl.Clear();
  cache.ApplyMaterialColors(GL_FRONT, zero, ambient, diffuse, zero, 32);
  EXPECT_EQ(gl.Take().front(), Call("glMateriali", GL_FRONT, GL_SHININESS, 32));
}

TEST_F(StateCache, SkipsRepeatedBindsModesAndMatrices) {
  cache.BindTextureCached(0, GL_TEXTURE_2D, 7);
  cache.BindTextureCached(0, GL_TEXTURE_2D, 7);
  cache.ForgetBoundTextures();
  cache.BindTextureCached(0, GL_TEXTURE_2D, 7);
  cache.ApplyPolygonMode(GL_FRONT, GL_LINE);
  cache.ApplyPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  cache.ApplyPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  cache.ApplyPolygonMode(GL_BACK, GL_LINE);
  cache.ResetTextureMatrix();
  cache.FlipFrontFace();
  EXPECT_EQ(gl.Take(), (Calls{Call("glBindTexture", GL_TEXTURE_2D, 7),
                              Call("glBindTexture", GL_TEXTURE_2D, 7),
                              Call("glPolygonMode", GL_FRONT, GL_LINE),
                              Call("glPolygonMode", GL_FRONT_AND_BACK, GL_LINE),
                              Call("glFrontFace", GL_CW)}));
  TMatrix identity;
  cache.SetTextureMatrix(identity);
  cache.ResetTextureMatrix();
  cache.ResetTextureMatrix();
  Calls calls = gl.Take();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[3], Call("glMatrixMode", GL_TEXTURE));
  EXPECT_EQ(calls[4], "glLoadIdentity()");
}

TEST_F(StateCache, ForcedStatesAlwaysReachOpenGLAndAreHeld) {
  cache.EnableCached(stBlend);
  cache.ForceState(stBlend, true);
  cache.ForceState(LightState(3), false);
  cache.ForceState(LightState(3), true);
  cache.EnableCached(LightState(3));
  EXPECT_EQ(gl.Take(), (Calls{Call("glEnable", GL_BLEND), Call("glEnable", GL_BLEND),
                              Call("glDisable", GL_LIGHT3), Call("glEnable", GL_LIGHT3)}));
  EXPECT_EQ(cache.States(), StateBit(stBlend) | StateBit(stLight3));
}

// A pop brings back the record of the popped groups only, as OpenGL brings back their state.
TEST_F(StateCache, PopBringsBackTheRecordOfThePoppedGroups) {
  cache.EnableCached(stBlend);
  cache.EnableCached(stLighting);
  cache.ApplyPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  cache.PushAttrib(GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
  cache.PushAttrib(GL_ENABLE_BIT);
  cache.ForceState(stMap1Vertex3, true);
  cache.ForceState(stBlend, false);
  cache.PopAttrib();
  EXPECT_EQ(cache.States(), StateBit(stBlend) | StateBit(stLighting));
  cache.ForceState(stBlend, false);      // colour buffer group: back on after the pop
  cache.ForceState(stLighting, false);   // lighting group: stays off
  cache.ApplyPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  cache.FlipFrontFace();
  cache.PopAttrib();
  EXPECT_EQ(cache.States(), StateBit(stBlend));
  EXPECT_TRUE(cache.FrontFaceCCW());
  gl.Clear();
  cache.ApplyPolygonMode(GL_FRONT_AND_BACK, GL_FILL);  // known again: nothing sent
  EXPECT_EQ(gl.Take(), Calls{});
}

// Mesa leaves the light enables as they are on a pop of GL_ENABLE_BIT without GL_LIGHTING_BIT, so
// that pop sends again the lights the cache changed since the push; other states, and lights popped
// with their lighting group, are left to OpenGL.
TEST_F(StateCache, PopWithoutTheLightingGroupSendsAgainTheLightsChangedSinceThePush) {
  cache.EnableCached(LightState(0));
  cache.EnableCached(stBlend);
  cache.PushAttrib(GL_ENABLE_BIT);
  cache.ForceState(LightState(0), false);
  cache.ForceState(LightState(2), true);
  cache.ForceState(stBlend, false);
  gl.Clear();
  cache.PopAttrib();
  EXPECT_EQ(gl.Take(), (Calls{Call("glPopAttrib"), Call("glEnable", GL_LIGHT0), Call("glDisable", GL_LIGHT2)}));
  EXPECT_EQ(cache.States(), StateBit(stLight0) | StateBit(stBlend));
  cache.PushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
  cache.ForceState(LightState(0), false);
  gl.Clear();
  cache.PopAttrib();
  EXPECT_EQ(gl.Take(), Calls{Call("glPopAttrib")});
  EXPECT_EQ(cache.States(), StateBit(stLight0) | StateBit(stBlend));
}

TEST_F(StateCache, MaterialColoursAreSentAgainAfterAPopOfTheLightingGroup) {
  const TVector4f black{0, 0, 0, 1}, grey{0.5f, 0.5f, 0.5f, 1};
  cache.ApplyMaterialColors(GL_FRONT, black, grey, grey, black, 0);
  // The enable group holds no material: after its pop the colours the cache knows still hold.
  cache.PushAttrib(GL_ENABLE_BIT);
  cache.PopAttrib();
  gl.Clear();
  cache.ApplyMaterialColors(GL_FRONT, black, grey, grey, black, 0);
  EXPECT_EQ(gl.Take(), Calls{});
  // The lighting group's pop puts back colours the cache never saw: every one is sent again.
  cache.PushAttrib(GL_LIGHTING_BIT);
  cache.PopAttrib();
  gl.Clear();
  cache.ApplyMaterialColors(GL_FRONT, black, grey, grey, black, 0);
  EXPECT_EQ(gl.Take(), (Calls{Call("glMateriali", GL_FRONT, GL_SHININESS, 0), Call("glMaterialfv", GL_FRONT, GL_EMISSION, &black.x),
                              Call("glMaterialfv", GL_FRONT, GL_AMBIENT, &grey.x),
                              Call("glMaterialfv", GL_FRONT, GL_DIFFUSE, &grey.x),
                              Call("glMaterialfv", GL_FRONT, GL_SPECULAR, &black.x)}));
}

TEST(ColorConversion, ConvertsBetweenPackedAndFloatColours) {
  EXPECT_EQ(ColorVectorFromTColor(255, 0.5f), (TVector4f{1, 0, 0, 0.5f}));
  EXPECT_EQ(TColorFromColorVector({0.5f, 0.5f, 0.5f, 1}), MakeColorFromRGB(128, 128, 128));
  EXPECT_EQ(TColorFromColorVector({0, 1, 0, 1}), 0x00FF00u);
  uint32_t c = MakeColorFromRGB(10, 20, 30);
  EXPECT_EQ(RedOfRGB(c) + GreenOfRGB(c) + BlueOfRGB(c), 60);
  // Button face is the system colour 15; background and highlight are black.
  const TSystemColorTable& table = SystemColorTable();
  EXPECT_EQ(table[15], ColorVectorFromTColor(0x8000000F));
  EXPECT_EQ(table[15], (TVector4f{240 / 255.f, 240 / 255.f, 240 / 255.f, 1}));
  EXPECT_EQ(table[1], (TVector4f{0, 0, 0, 1}));
  EXPECT_EQ(table[13], (TVector4f{0, 0, 0, 1}));
}

TEST(RenderContextInfo, StartsEmpty) {
  TRenderContextInfo rci;
  EXPECT_EQ(rci.scene, nullptr);
  EXPECT_EQ(rci.glStates, nullptr);
  EXPECT_EQ(rci.fogOffCount + rci.lightingOffCount + rci.viewPortWidth, 0);
  EXPECT_FALSE(rci.ignoreMaterials || rci.ignoreBlending || rci.directGeometry ||
               rci.amalgamating || rci.ignoreDepthRequests || rci.pickNamesPushed);
  EXPECT_EQ(rci.drawState, dsRendering);
}

}  // namespace
}  // namespace kv
