// Real GLX contexts under X: driver information, window and off-screen contexts that clear and read
// back, objects shared through the share root, and discard when the window goes away.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <memory>

#include "core/gl/gl_binding.h"
#include "core/gl/gl_context_handles.h"
#include "core/gl/glx_context.h"
#include "platform/gl_window.h"

namespace kv {
namespace {

// Runs real GLX contexts against the X display, checking driver strings and capability flags,
// drawing and reading back, object sharing, and teardown together with the window. NewContext
// hands out a context that is configured but not yet created; a test then creates it on a window
// or off screen, activates it, calls through the global GL table and deactivates it again. GL and
// GLCaps are read only between Activate and Deactivate, because the calls act on whichever context
// is current.
class GLContextDisplay : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so the tests need no display check
    // of their own.
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
  }

  static std::unique_ptr<TGLContext> NewContext() {
    std::unique_ptr<TGLContext> context(GLContextManager().NewContext());
    context->SetDepthBitCount(24);
    context->SetContextOptions(rcoDoubleBuffered);
    return context;
  }

  // Clears to red and reads the middle pixel of the draw buffer.
  static void ExpectClearsToRed() {
    GL->glClearColor(1, 0, 0, 1);
    GL->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GL->glFinish();
    GLubyte pixel[4] = {};
    // Pixel (8, 8) counts from the lower left corner and lies inside both the 64 by 64 window and
    // the 32 by 32 off-screen buffer. A target only 8 pixels wide or high would not contain it.
    GL->glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    // Turns a pending GL error into an exception, so a failed clear or read is noticed even if the
    // pixel happens to match.
    RaiseOnGLError();
  }
};

TEST_F(GLContextDisplay, PrintsDriverInformation) {
  auto context = NewContext();
  context->CreateOffscreen(0, 16, 16, 1);
  context->Activate();
  auto text = [](GLenum name) {
    // glGetString returns null when no context is current, and a std::string must not be built
    // from null, so this lambda may run only while the context is active.
    return std::string(reinterpret_cast<const char*>(GL->glGetString(name)));
  };
  std::printf("GL_VENDOR     %s\nGL_RENDERER   %s\nGL_VERSION    %s\n", text(GL_VENDOR).c_str(),
              text(GL_RENDERER).c_str(), text(GL_VERSION).c_str());
  std::printf("OpenGL 1.1..1.5: %d %d %d %d %d  GLU 1.3: %d\n", GLCaps.Version_1_1,
              GLCaps.Version_1_2, GLCaps.Version_1_3, GLCaps.Version_1_4, GLCaps.Version_1_5,
              GLCaps.GLU_Version_1_3);
// The semicolon belongs to the macro because the flag list expands it once per flag, one after the
// other.
#define KV_PRINT_FLAG(member, extension) std::printf("  %-40s %d\n", extension, GLCaps.member);
  KV_GL_EXTENSION_FLAGS(KV_PRINT_FLAG)
#undef KV_PRINT_FLAG
  std::printf("  pbuffer %d  pixel format %d  multisample %d\n", GLCaps.WGL_ARB_pbuffer,
              GLCaps.WGL_ARB_pixel_format, GLCaps.WGL_ARB_multisample);
  EXPECT_TRUE(GLCaps.Version_1_5);
  EXPECT_TRUE(GLCaps.ARB_multitexture);
  EXPECT_NE(GL->glActiveTextureARB, nullptr);
  EXPECT_NE(GL->glGenOcclusionQueriesNV, nullptr);  // mapped onto ARB_occlusion_query
  context->Deactivate();
}

TEST_F(GLContextDisplay, WindowContextClearsToRed) {
  TGLWindow window(64, 64, "context test");
  window.show();
  Fl::check();
  auto context = NewContext();
  context->CreateOnDevice(window.Device());
  EXPECT_EQ(context->OutputDevice(), window.Device());
  EXPECT_NE(context->AccelerationKind(), TGLContextAcceleration::Unknown);
  context->Activate();
  ExpectClearsToRed();
  // With double buffering glReadPixels reads the back buffer, whose content is undefined after a
  // swap, so the pixel has to be checked before this call.
  context->SwapFrameBuffers();
  context->Deactivate();
}

TEST_F(GLContextDisplay, OffscreenContextClearsToRed) {
  auto context = NewContext();
  context->CreateOffscreen(0, 32, 32, 1);
  context->Activate();
  ExpectClearsToRed();
  context->Deactivate();
}

TEST_F(GLContextDisplay, TextureOfOneContextLivesInALaterOne) {
  auto first = NewContext();
  first->CreateOffscreen(0, 16, 16, 1);
  first->Activate();
  TGLTextureHandle texture;
  texture.ObtainHandle();
  // A generated name becomes a texture object only when it is first bound; without this
  // glIsTexture would answer false below.
  GL->glBindTexture(GL_TEXTURE_2D, texture.Handle());
  const GLubyte green[4] = {0, 255, 0, 255};
  GL->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
  first->Deactivate();

  auto later = NewContext();
  later->CreateOffscreen(0, 16, 16, 1);
  later->Activate();
  EXPECT_TRUE(GL->glIsTexture(texture.Handle()));
  GLubyte read[4] = {};
  GL->glBindTexture(GL_TEXTURE_2D, texture.Handle());
  GL->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read);
  EXPECT_EQ(read[1], 255);
  later->Deactivate();

  // Discarding the first context hands the texture to its sharing peer.
  first->ShareObjectsWith(later.get());
  first->Discard();
  EXPECT_EQ(texture.RenderingContext(), later.get());
  // Both contexts are inactive by now, so the release has to make the new owner current by itself.
  texture.ReleaseHandle();
  EXPECT_EQ(texture.Handle(), 0u);
}

TEST_F(GLContextDisplay, HidingTheWindowDiscardsItsContext) {
  TGLWindow window(32, 32);
  window.show();
  Fl::check();
  auto context = NewContext();
  // Counts are compared with this baseline rather than with zero, so windows tracked for other
  // reasons do not matter.
  int trackedBefore = TrackedWindowCount();
  context->CreateOnDevice(window.Device());
  EXPECT_EQ(TrackedWindowCount(), trackedBefore + 1);
  // hide() destroys the X window, and no events are handled before the check, so the context must
  // already be gone when it returns.
  window.hide();
  EXPECT_FALSE(context->IsCreated());
  EXPECT_EQ(TrackedWindowCount(), trackedBefore);
}

TEST_F(GLContextDisplay, FailedCreationLeavesNoTrackedWindow) {
  auto context = NewContext();
  int trackedBefore = TrackedWindowCount();
  EXPECT_THROW(context->CreateOnDevice(12345), EOSError);  // not a window
  EXPECT_EQ(TrackedWindowCount(), trackedBefore);
  EXPECT_FALSE(context->IsCreated());
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST_F(GLContextDisplay, HidingTheParentWindowDiscardsTheChildsContext) {
  Fl_Window form(80, 80, "form");
  // An FLTK group collects the widgets made between its constructor and end(), so the viewer
  // becomes a child of the form, which also deletes it.
  TGLWindow* viewer = new TGLWindow(8, 8, 48, 48);
  form.end();
  form.show();
  Fl::check();
  auto context = NewContext();
  context->CreateOnDevice(viewer->Device());
  form.hide();
  EXPECT_FALSE(context->IsCreated());
}

}  // namespace
}  // namespace kv
