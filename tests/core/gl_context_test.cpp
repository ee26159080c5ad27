// Activation counting, sharing, discard and handle ownership, on a context whose platform side only
// counts calls and a recording GL table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/gl/gl_context_handles.h"
#include "core/gl/gl_recording.h"

namespace kv {
namespace {

// A context whose platform operations only count.
class TCountingContext : public TGLContext {
public:
  // Discarding has to happen here and not in the base destructor, where the virtual calls would no
  // longer reach this class.
  ~TCountingContext() override {
    if (IsCreated()) Discard();
  }
  bool IsCreated() const override { return created; }
  void SwapFrameBuffers() override {}
  TGLDevice OutputDevice() const override { return 0; }

  // Stands in for the platform context: both creation calls set it and PlatformDiscard clears it.
  bool created = false;
  // These count platform calls, not calls of Activate and Deactivate, and the difference shows
  // whether nesting and borrowing work.
  int platformActivations = 0, platformDeactivations = 0;

protected:
  void PlatformActivate() override { ++platformActivations; }
  void PlatformDeactivate() override { ++platformDeactivations; }
  void PlatformCreateOnDevice(TGLDevice) override { created = true; }
  void PlatformCreateOffscreen(TGLDevice, int, int, int) override { created = true; }
  void PlatformShareObjects(TGLContext*) override {}
  void PlatformDiscard() override { created = false; }
};

// Compares whole call texts, arguments included, so a deletion of two names would not count as a
// deletion of one.
int CountOf(const std::vector<std::string>& calls, const std::string& call) {
  return int(std::count(calls.begin(), calls.end(), call));
}

// Every test starts with two contexts that are created, inactive and not linked to each other.
class GLContextTest : public ::testing::Test {
protected:
  GLContextTest() {
    a.CreateOffscreen(0, 1, 1, 1);
    b.CreateOffscreen(0, 1, 1, 1);
  }
  // Declared before the contexts so that it is destroyed after them: the discards in their
  // destructors still go to the recording table.
  TGLCallRecorder gl;
  TCountingContext a, b;
};

TEST_F(GLContextTest, NestedActivationsReachThePlatformOnce) {
  // Only the steps from 0 to 1 and from 1 to 0 reach the platform, so three nested pairs give one
  // platform call each way.
  for (int i = 0; i < 3; ++i) a.Activate();
  EXPECT_EQ(ActiveRenderingContext(), &a);
  for (int i = 0; i < 3; ++i) a.Deactivate();
  EXPECT_EQ(a.platformActivations, 1);
  EXPECT_EQ(a.platformDeactivations, 1);
  EXPECT_EQ(ActiveRenderingContext(), nullptr);
  // A fourth deactivation finds another context (none) current.
  EXPECT_THROW(a.Deactivate(), EAssertionFailed);
}

TEST_F(GLContextTest, ReportsMisuseWithItsMessages) {
  TCountingContext fresh;
  try {
    fresh.Activate();
    // FAIL returns from the test, so a misuse that goes unreported cannot slip through to the next
    // check.
    FAIL();
  } catch (const EGLContext& e) {
    EXPECT_EQ(e.Message(), "Context not created");
  }
  try {
    a.CreateOffscreen(0, 1, 1, 1);
    FAIL();
  } catch (const EGLContext& e) {
    EXPECT_EQ(e.Message(), "Context already created");
  }
  a.Activate();
  try {
    a.SetDepthBitCount(16);
    FAIL();
  } catch (const EGLContext& e) {
    EXPECT_EQ(e.Message(), "Cannot alter an active context");
  }
  a.Deactivate();
  try {
    GLContextManager().RegisterContext(&a);
    FAIL();
  } catch (const EGLContext& e) {
    EXPECT_EQ(e.Message(), "Invalid context registration");
  }
  EXPECT_FALSE(ContextFailuresTolerated);
}

TEST_F(GLContextTest, ReleasingBeforeAnyDiscardDeletesTheName) {
  a.Activate();
  {
    TGLTextureHandle texture;
    texture.ObtainHandle();
    EXPECT_EQ(texture.RenderingContext(), &a);
    // Forgets the calls made while obtaining the name, so the deletion counted below comes from
    // the handle's destructor at the closing brace, while the context is still current.
    gl.Clear();
  }
  EXPECT_EQ(CountOf(gl.Calls(), "glDeleteTextures(1, p)"), 1);
  a.Deactivate();
}

TEST_F(GLContextTest, DiscardMovesHandlesToAPeerButNotQueries) {
  a.ShareObjectsWith(&b);
  // A sharing list includes the context itself, and linking from one side is enough to fill the
  // list of the other.
  EXPECT_EQ(b.SharingList(), (std::vector<TGLContext*>{&a, &b}));
  a.Activate();
  TGLTextureHandle texture;
  TGLListHandle list;
  // OpenGL does not share query objects between contexts, so this name has to be deleted with its
  // context while the texture and the list move on.
  TGLOcclusionQueryHandle query;
  texture.ObtainHandle();
  list.ObtainHandle();
  query.ObtainHandle();
  GLuint textureName = texture.Handle();
  a.Deactivate();
  gl.Clear();

  a.Discard();
  EXPECT_EQ(texture.RenderingContext(), &b);
  EXPECT_EQ(texture.Handle(), textureName);
  EXPECT_EQ(list.RenderingContext(), &b);
  EXPECT_EQ(query.Handle(), 0u);
  // Either entry point may do the deletion; the sum checks that exactly one of them ran, and ran
  // once.
  EXPECT_EQ(CountOf(gl.Calls(), "glDeleteQueriesARB(1, p)") +
                CountOf(gl.Calls(), "glDeleteOcclusionQueriesNV(1, p)"),
            1);
  EXPECT_EQ(b.SharingList(), (std::vector<TGLContext*>{&b}));
  EXPECT_EQ(b.OwnedHandles().size(), 2u);
}

TEST_F(GLContextTest, DiscardWithoutPeerDeletesEveryName) {
  a.Activate();
  TGLTextureHandle texture;
  texture.ObtainHandle();
  a.Deactivate();
  gl.Clear();
  // No context is current here, so the discard has to activate the context itself before it can
  // delete the texture name.
  a.Discard();
  EXPECT_EQ(texture.Handle(), 0u);
  EXPECT_EQ(CountOf(gl.Calls(), "glDeleteTextures(1, p)"), 1);
  // The handle works again once a context is current.
  b.Activate();
  texture.ObtainHandle();
  EXPECT_EQ(texture.RenderingContext(), &b);
  b.Deactivate();
}

// A deletion that raises part way through a discard leaves the context no pointer to a handle that
// was already dealt with (and may be freed since), nor one that still claims the context.
TEST_F(GLContextTest, DiscardThatFailsOnOneHandleLeavesNoStaleHandles) {
  // The error is expected to come out of Discard, so this global is set here instead of relying on
  // what an earlier test left.
  ContextFailuresTolerated = false;
  a.Activate();
  TGLVirtualHandle failing;
  failing.OnAllocate = [](TGLVirtualHandle*, GLuint& name) { name = 7; };
  bool failed = false;
  // Raises on the first call only, so a later deletion through the same handler would succeed.
  failing.OnDestroy = [&failed](TGLVirtualHandle*, GLuint&) {
    if (!failed) {
      failed = true;
      throw EOpenGLError("deletion failed");
    }
  };
  failing.ObtainHandle();
  auto deleted = std::make_unique<TGLTextureHandle>();
  deleted->ObtainHandle();  // dealt with first: the discard walks from the last handle
  a.Deactivate();

  EXPECT_THROW(a.Discard(), EOpenGLError);
  EXPECT_EQ(deleted->Handle(), 0u);
  EXPECT_EQ(failing.Handle(), 0u);
  EXPECT_EQ(failing.RenderingContext(), nullptr);
  EXPECT_TRUE(a.OwnedHandles().empty());
  // Frees the handle between the two discards. If the context still listed it, the retry would
  // follow a dangling pointer.
  deleted.reset();
  a.Discard();  // the retry finds nothing freed to touch
  EXPECT_FALSE(a.IsCreated());
}

TEST_F(GLContextTest, FailedDiscardGivesTheCurrentContextBack) {
  ContextFailuresTolerated = false;
  a.Activate();
  TGLVirtualHandle failing;
  failing.OnAllocate = [](TGLVirtualHandle*, GLuint& name) { name = 7; };
  failing.OnDestroy = [](TGLVirtualHandle*, GLuint&) { throw EOpenGLError("deletion failed"); };
  failing.ObtainHandle();
  a.Deactivate();
  // Another context is current during the failing discard; it must be current again afterwards
  // with its count at 1, although the exception cuts the discard short.
  b.Activate();
  EXPECT_THROW(a.Discard(), EOpenGLError);
  EXPECT_EQ(a.ActivationCount(), 0);
  EXPECT_EQ(ActiveRenderingContext(), &b);
  EXPECT_EQ(b.ActivationCount(), 1);
  b.Deactivate();
}

TEST_F(GLContextTest, ReleaseBorrowsTheOwnerAndRestoresANestedCurrentContext) {
  a.Activate();
  TGLTextureHandle texture;
  texture.ObtainHandle();
  a.Deactivate();

  b.Activate();
  // Activated twice so that restoring a count of 1 would show: the second Deactivate at the end
  // would then find no current context.
  b.Activate();
  texture.ReleaseHandle();
  EXPECT_EQ(a.platformActivations, 2);  // borrowed for the deletion
  EXPECT_EQ(ActiveRenderingContext(), &b);
  EXPECT_EQ(b.ActivationCount(), 2);
  b.Deactivate();
  b.Deactivate();
}

TEST_F(GLContextTest, DiscardRestoresANestedCurrentContext) {
  b.Activate();
  b.Activate();
  a.Discard();
  EXPECT_FALSE(a.IsCreated());
  EXPECT_EQ(ActiveRenderingContext(), &b);
  EXPECT_EQ(b.ActivationCount(), 2);
  b.SetActivity(false);
  // One platform deactivation came from lending the current place to the discarded context, the
  // other from SetActivity(false), which ends both nested activations at once.
  EXPECT_EQ(b.platformDeactivations, 2);
}

TEST_F(GLContextTest, RaisesThePendingGLErrorByItsText) {
  // Two errors are pending: the first supplies the message, and the second must be removed too or
  // a later check would report it.
  gl.PendingErrors = {GL_INVALID_ENUM, GL_INVALID_VALUE};
  try {
    RaiseOnGLError();
    FAIL();
  } catch (const EOpenGLError& e) {
    EXPECT_EQ(e.Message(), "invalid enumerant");
  }
  EXPECT_TRUE(gl.PendingErrors.empty());  // drained
}

TEST_F(GLContextTest, AllocationFailureIsReported) {
  a.Activate();
  TGLVirtualHandle handle;  // no allocation handler: no name
  try {
    handle.AllocateHandle(true);
    FAIL();
  } catch (const EGLContext& e) {
    EXPECT_EQ(e.Message(), "Auto-allocation failed");
  }
  a.Deactivate();
}

TEST_F(GLContextTest, ShaderWarningsCountAsErrorsWhenAsked) {
  a.Activate();
  TGLProgramHandle program;
  program.ObtainHandle();
  program.Name = "Glow";
  // Answers 20 for the log length and 1 for any other query, so compilation counts as successful
  // and only the log text can cause a failure.
  gl.Table().glGetObjectParameterivARB = [](GLhandleARB, GLenum pname, GLint* value) {
    *value = pname == GL_OBJECT_INFO_LOG_LENGTH_ARB ? 20 : 1;
  };
  // Copies at most the 18 characters of the text and reports that number in length. No terminating
  // zero is written, so the reader has to go by the length.
  gl.Table().glGetInfoLogARB = [](GLhandleARB, GLsizei size, GLsizei* length, GLcharARB* log) {
    const char text[] = "0:1: WARNING: slow";
    *length = GLsizei(std::min<size_t>(size_t(size), sizeof text - 1));
    std::copy(text, text + *length, log);
  };
  // The same warning is let through here and raised below; only the last argument differs in
  // effect.
  program.CompileAndAttachShader(TGLVertexShaderHandle::StaticClass(), "void main(){}", false);
  try {
    program.CompileAndAttachShader(TGLFragmentShaderHandle::StaticClass(), "x", true);
    FAIL();
  } catch (const EGLShader& e) {
    EXPECT_EQ(e.Message(), "Glow (TGLFragmentShaderHandle): \r\n0:1: WARNING: slow");
  }
  a.Deactivate();
}

}  // namespace
}  // namespace kv
