// Texture-coordinate routing, checked on the recording table.
#include <gtest/gtest.h>

#include "core/gl/gl_recording.h"
#include "core/gl/tex_coord_routing.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

using Calls = std::vector<std::string>;

// The routing mode, the multitexture flag and the second-unit permission are global and outlast a
// test, so the fixture sets the same start for its tests: multitexture present, second unit
// permitted, null mode. Being a member, gl exists before the constructor body runs and until after
// the destructor body, so both of their routing calls happen while the recorder is alive.
class TexCoordRouting : public ::testing::Test {
protected:
  TexCoordRouting() {
    GLCaps.ARB_multitexture = true;
    EnableSecondTextureUnitMapping();
    RouteTexCoordsToNull();
  }
  ~TexCoordRouting() override { RouteTexCoordsToNull(); }

  // Expected calls go through the recorder's own text formatter, so they can be compared as
  // strings with what gl.Take() returns.
  static std::string Call(const char* name, auto... args) {
    return TGLCallRecorder::Text(name, args...);
  }
  TGLCallRecorder gl;
};

TEST_F(TexCoordRouting, RoutesEachCallGroupByMode) {
  const GLenum t0 = GL_TEXTURE0_ARB, t1 = GL_TEXTURE1_ARB, t2 = GL_TEXTURE2_ARB;
  // The route is a plain function pointer, so the lambda that passes mask 5 must stay without
  // captures.
  struct Case {
    void (*route)();
    Calls expected;
  } cases[] = {
      {RouteTexCoordsToNull, {}},
      {RouteTexCoordsToMainUnit,
       {Call("glTexCoord2f", 0.5f, 1.f), Call("glEnable", GL_TEXTURE_GEN_S),
        Call("glEnableClientState", GL_TEXTURE_COORD_ARRAY)}},
      {RouteTexCoordsToSecondUnit,
       {Call("glMultiTexCoord2fARB", t1, 0.5f, 1.f), Call("glActiveTextureARB", t1),
        Call("glEnable", GL_TEXTURE_GEN_S), Call("glActiveTextureARB", t0),
        Call("glClientActiveTextureARB", t1), Call("glEnableClientState", GL_TEXTURE_COORD_ARRAY),
        Call("glClientActiveTextureARB", t0)}},
      {RouteTexCoordsToBothUnits,
       {Call("glTexCoord2f", 0.5f, 1.f), Call("glMultiTexCoord2fARB", t1, 0.5f, 1.f),
        Call("glEnable", GL_TEXTURE_GEN_S), Call("glActiveTextureARB", t1),
        Call("glEnable", GL_TEXTURE_GEN_S), Call("glActiveTextureARB", t0),
        Call("glEnableClientState", GL_TEXTURE_COORD_ARRAY), Call("glClientActiveTextureARB", t1),
        Call("glEnableClientState", GL_TEXTURE_COORD_ARRAY), Call("glClientActiveTextureARB", t0)}},
      {[] { RouteTexCoordsToUnitMask(5); },
       {Call("glMultiTexCoord2fARB", t0, 0.5f, 1.f), Call("glMultiTexCoord2fARB", t2, 0.5f, 1.f),
        Call("glActiveTextureARB", t0), Call("glEnable", GL_TEXTURE_GEN_S),
        Call("glActiveTextureARB", t2), Call("glEnable", GL_TEXTURE_GEN_S),
        Call("glActiveTextureARB", t0), Call("glClientActiveTextureARB", t0),
        Call("glEnableClientState", GL_TEXTURE_COORD_ARRAY), Call("glClientActiveTextureARB", t2),
        Call("glEnableClientState", GL_TEXTURE_COORD_ARRAY), Call("glClientActiveTextureARB", t0)}},
  };
  for (const Case& c : cases) {
    c.route();
    // Drops whatever the switch of mode itself sent, leaving the three calls below as the sole
    // content of the record.
    gl.Clear();
    XGL.glTexCoord2f(0.5f, 1);
    XGL.glEnable(GL_TEXTURE_GEN_S);
    XGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    EXPECT_EQ(gl.Take(), c.expected) << "mode " << CurrentTexCoordMode();
  }
  // The last case leaves units 0 and 2 routed: 1 + 4 = 5.
  EXPECT_EQ(TexCoordUnitMask(), 5);
}

TEST_F(TexCoordRouting, ForbiddenSecondUnitIsLeftOut) {
  DisableSecondTextureUnitMapping();
  // Units 0, 1 and 2 would give mask 7; without the forbidden unit 1 (bit 2) it is 5.
  RouteTexCoordsToUnits({GL_TEXTURE0_ARB, GL_TEXTURE1_ARB, GL_TEXTURE2_ARB});
  EXPECT_EQ(TexCoordUnitMask(), 5);
  RouteTexCoordsToBothUnits();
  EXPECT_EQ(CurrentTexCoordMode(), mtcmMain);
  RouteTexCoordsToSecondUnit();
  EXPECT_EQ(CurrentTexCoordMode(), mtcmNull);
  // The null mode has no unit mask to report, so asking for one asserts.
  EXPECT_THROW(TexCoordUnitMask(), EAssertionFailed);
  EnableSecondTextureUnitMapping();
  RouteTexCoordsToMainUnit();
  // The main unit counts as mask 1, and adding 4 gives 5.
  AddTexCoordUnitsToRouting(4);
  EXPECT_EQ(TexCoordUnitMask(), 5);
}

TEST_F(TexCoordRouting, UpdatesApplyTheLastModeAtTheEnd) {
  BeginTexCoordRoutingUpdate();
  RouteTexCoordsToMainUnit();
  EXPECT_EQ(TexCoordUnitMask(), 1);  // the pending mode
  BeginTexCoordRoutingUpdate();
  RouteTexCoordsToBothUnits();
  RouteTexCoordsToNull();
  // Closes the inner update of two; nothing is applied until the outer one ends.
  EndTexCoordRoutingUpdate();
  RouteTexCoordsToMainUnit();
  XGL.glTexCoord2f(1, 2);
  EXPECT_TRUE(gl.Calls().empty());  // still the null mode inside the update
  // A push is refused while an update is open.
  EXPECT_THROW(PushTexCoordMapping(), EAssertionFailed);
  EndTexCoordRoutingUpdate();
  EXPECT_EQ(CurrentTexCoordMode(), mtcmMain);
}

TEST_F(TexCoordRouting, PopRestoresThePushedMode) {
  RouteTexCoordsToSecondUnit();
  PushTexCoordMapping();
  RouteTexCoordsToMainUnit();
  PopTexCoordMapping();
  EXPECT_EQ(CurrentTexCoordMode(), mtcmSecond);
  // The one pushed entry is gone, so a second pop asserts.
  EXPECT_THROW(PopTexCoordMapping(), EAssertionFailed);
}

TEST_F(TexCoordRouting, OtherUnitsNeedMultitexture) {
  GLCaps.ARB_multitexture = false;
  EXPECT_THROW(RouteTexCoordsToSecondUnit(), EAssertionFailed);
  // Mask 3 includes unit 1, which needs the extension.
  EXPECT_THROW(RouteTexCoordsToUnitMask(3), EAssertionFailed);
  GLCaps.ARB_multitexture = true;
}

}  // namespace
}  // namespace kv
