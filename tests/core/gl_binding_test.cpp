// Version-text parsing, extension lookup and capability detection of the OpenGL binding.
#include <gtest/gtest.h>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_recording.h"

namespace kv {
namespace {

TEST(GLBinding, ParsesVersionTexts) {
  struct Case {
    const char* text;
    int major, minor;
  } cases[] = {
      {"1.5.0 NVIDIA 53.03", 1, 5},
      {"2.1.2", 2, 1},
      {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
      {"OpenGL ES 3.2 Mesa", 3, 2},  // leading text is dropped
      {"12.34abc", 12, 34},
      {".5", 0, 0},    // no digit before the dot
      {"1.", 0, 0},    // dot is the last character
      {"1.x", 0, 0},   // no digit after the dot
      {"a.1", 0, 0},
      {"", 0, 0},
      {"99999999999.1", 0, 0},  // does not convert
  };
  for (const Case& c : cases) {
    int major = -1, minor = -1;
    ParseGLVersionText(c.text, major, minor);
    EXPECT_EQ(major, c.major) << c.text;
    EXPECT_EQ(minor, c.minor) << c.text;
  }
}

TEST(GLBinding, LooksUpExtensionsByFirstOccurrence) {
  struct Case {
    const char* name;
    const char* extensions;
    bool found;
  } cases[] = {
      {"GL_ARB_multitexture", "GL_ARB_imaging GL_ARB_multitexture", true},
      {"GL_ARB_multitexture", "GL_ARB_multitexture GL_EXT_abgr", true},
      {"GL_EXT_abgr", "GL_ARB_imaging", false},
      // Only the first occurrence counts: here it is followed by "3D".
      {"GL_EXT_texture", "GL_EXT_texture3D GL_EXT_texture", false},
      // The multisample text carries a leading blank, so it is missed as the first name.
      {" GL_ARB_multisample", "GL_ARB_multisample GL_EXT_abgr", false},
      {" GL_ARB_multisample", "GL_EXT_abgr GL_ARB_multisample", true},
      {"EXT_stencil_two_side", "GL_EXT_stencil_two_side", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HasGLExtension(c.name, c.extensions), c.found) << c.name << " in " << c.extensions;
}

TEST(GLBinding, DetectsVersionFlagsFromTheDriverTexts) {
  struct Case {
    const char* version;
    bool v11, v12, v15;
  } cases[] = {
      {"4.6.0", true, true, true},  // a major above 1 sets every 1.x flag
      {"1.2.1", true, true, false},
      {"garbage", false, false, false},
  };
  for (const Case& c : cases) {
    TGLCallRecorder recorder;
    recorder.Version = c.version;
    recorder.Extensions = "GL_ARB_multitexture GL_ARB_texture_float GL_ARB_occlusion_query";
    DetectGLCapabilities();
    EXPECT_TRUE(GLCaps.Version_1_0) << c.version;
    EXPECT_EQ(GLCaps.Version_1_1, c.v11) << c.version;
    EXPECT_EQ(GLCaps.Version_1_2, c.v12) << c.version;
    EXPECT_EQ(GLCaps.Version_1_5, c.v15) << c.version;
    EXPECT_TRUE(GLCaps.ARB_multitexture);
    EXPECT_FALSE(GLCaps.EXT_abgr);
    // Mesa's names for the ATI float formats and the NV occlusion query count as those.
    EXPECT_TRUE(GLCaps.ATI_texture_float);
    EXPECT_TRUE(GLCaps.NV_occlusion_query);
    EXPECT_TRUE(HasGLExtension("GL_ARB_multitexture"));
  }
}

TEST(GLBinding, LibrariesLoadTogetherOrNotAtAll) {
  EXPECT_FALSE(LoadGLLibraries("libGL.so.1", "libNoSuchGLU.so"));
  EXPECT_TRUE(LoadDefaultGLLibraries());
  EXPECT_TRUE(LoadDefaultGLLibraries());
  UnloadGLLibraries();
}

TEST(GLBinding, RecorderFormatsCalls) {
  TGLCallRecorder recorder;
  GLfloat colour[4] = {1, 0.5f, 0, 1};
  GL->glEnable(GL_BLEND);
  GL->glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
  GL->glTexCoord2f(0.25f, 1);
  EXPECT_EQ(recorder.Take(), (std::vector<std::string>{
                                 "glEnable(3042)", "glMaterialfv(1028, 4608, [1 0.5 0 1])",
                                 "glTexCoord2f(0.25, 1)"}));
  EXPECT_EQ(TGLCallRecorder::Text("glEnable", GL_BLEND), "glEnable(3042)");
}

}  // namespace
}  // namespace kv
