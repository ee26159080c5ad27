// The unit OpenGL1x from scripts: constants keep the registry's values (all 32 bits of the
// unsigned ones), and each procedure reaches the dispatch table once with its converted arguments.
#include <gtest/gtest.h>

#include "binding_fixture.h"
#include "core/gl/gl_recording.h"

namespace kv {
namespace {

// GL_CLIENT_ALL_ATTRIB_BITS is printed with FloatToStr because 4294967295 does not fit a signed
// 32-bit integer; as one it would read -1.
TEST(OpenGL1xUnit, ConstantsHoldTheRegistryValues) {
  testing::TBindingEngine bind;
  EXPECT_EQ(bind.Run(R"(
    Print(IntToStr(GL_TEXTURE_2D) + ' ' + IntToStr(GL_ALL_ATTRIB_BITS) + ' ' + IntToStr(GL_LIGHTING) + ' ');
    Print(FloatToStr(GL_CLIENT_ALL_ATTRIB_BITS) + ' ' + IntToStr(GL_TEXTURE31_ARB) + ' ');
    Print(IntToStr(GL_DISTANCE_ATTENUATION_ARB) + ' ' + IntToStr(GL_SOURCE3_RGB_EXT) + ' ');
    Print(IntToStr(GL_OPERAND7_ALPHA_EXT) + ' ' + IntToStr(GL_MAP2_VERTEX_ATTRIB15_4_NV));
  )"),
            "3553 1048575 2896 4294967295 34015 33065 34179 34207 34431");
}

// Arguments the recorder's text cannot tell apart (single or double precision), caught exactly.
double depthRange[2];
// At namespace scope because the lambdas below capture nothing and can write only to variables
// with static storage.
float translation[3];

TEST(OpenGL1xUnit, ProceduresCallOpenGLWithConvertedArguments) {
  TGLCallRecorder recorder;
  // Replacing a table entry takes the function out of the recorder's log, so glDepthRange and
  // glTranslatef are missing from the expected list and are checked through the stored values
  // instead.
  recorder.Table().glDepthRange = [](GLclampd n, GLclampd f) { depthRange[0] = n, depthRange[1] = f; };
  recorder.Table().glTranslatef = [](GLfloat x, GLfloat y, GLfloat z) { translation[0] = x, translation[1] = y, translation[2] = z; };
  testing::TBindingEngine bind;
  // glDepthMask takes a one-byte boolean: 256 keeps a low byte of 0 and arrives as 0, while 1
  // stays 1. In glStencilFunc the reference value keeps its sign as -1, but the mask is unsigned
  // and arrives as 4294967295. The empty expected text means that the script ran without a
  // message.
  EXPECT_EQ(bind.Run(R"(
    glEnable(GL_LIGHTING); glPushAttrib(GL_ALL_ATTRIB_BITS); glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glDepthMask(256); glDepthMask(1);
    glLoadMatrixf(CreateTranslationMatrix(VectorMake(5, 6, 7, 0)));
    glBegin(GL_TRIANGLES); glColor3f(1, 0.5, 0); glVertex3f(1, 2, 3); glEnd;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); glStencilFunc(GL_ALWAYS, -1, GL_CLIENT_ALL_ATTRIB_BITS);
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.25, 0.75);
    glTranslatef(0.1, 0, 0); glDepthRange(0.1, 0.9);
  )"),
            "");
  // The list is compared as a whole, so a call made twice, left out or out of order fails the
  // test. The matrix arrives row by row with the translation 5 6 7 in its last row.
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{
                                 "glEnable(2896)",
                                 "glPushAttrib(1048575)",
                                 "glPushClientAttrib(4294967295)",
                                 "glDepthMask(0)",
                                 "glDepthMask(1)",
                                 "glLoadMatrixf([1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1])",
                                 "glBegin(4)",
                                 "glColor3f(1, 0.5, 0)",
                                 "glVertex3f(1, 2, 3)",
                                 "glEnd()",
                                 "glTexEnvi(8960, 8704, 8448)",
                                 "glStencilFunc(519, -1, 4294967295)",
                                 "glMultiTexCoord2fARB(33985, 0.25, 0.75)",
                             }));
  EXPECT_EQ(translation[0], 0.1f);
  // Compared as doubles: had the argument passed through single precision on its way, it would be
  // 0.100000001490116 and differ from 0.1.
  EXPECT_EQ(depthRange[0], 0.1);
  EXPECT_EQ(depthRange[1], 0.9);
}

TEST(OpenGL1xUnit, MissingEntriesAndBadArgumentsCallNothing) {
  TGLCallRecorder recorder;
  // A null entry stands for a function the driver does not offer. The binding must test for it and
  // report the name, since calling through it would crash.
  recorder.Table().glActiveTextureARB = nullptr;
  testing::TBindingEngine bind;
  std::string out = bind.Run("glActiveTextureARB(GL_TEXTURE1_ARB);");
  EXPECT_NE(out.find("|OpenGL function glActiveTextureARB is not available"), std::string::npos) << out;
  // The text is held in a Variant, so its conversion to a number is left to the call itself. Just
  // the presence of a message is checked, not its wording.
  out = bind.Run("var s: Variant; s := 'abc'; glEnable(s);");
  EXPECT_NE(out.find('|'), std::string::npos) << out;
  // glEnable still has its recording entry, so an empty log shows that the failed conversion
  // stopped the call before it reached the table.
  EXPECT_TRUE(recorder.Take().empty());
}

}  // namespace
}  // namespace kv
