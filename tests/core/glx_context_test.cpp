// The GLX context's attribute list and the relaxation order of its configuration choice.
#include <gtest/gtest.h>

#include <GL/glx.h>

#include <tuple>

#include "core/gl/gl_binding.h"
#include "core/gl/glx_context.h"
#include "platform/scope_exit.h"

namespace kv {
namespace {

// Answers no configuration and keeps every attribute list it was asked with.
class TRelaxationProbe : public TGLXContext {
public:
  std::vector<std::vector<int>> queries;

protected:
  std::vector<TGLXConfig> QueryFormats() override {
    // Stores a copy, because the attribute list is edited between one query and the next.
    queries.push_back(IntAttribs());
    // An empty answer sends ChooseFormats on to its next relaxation, so the whole sequence gets
    // recorded.
    return {};
  }
};

int ValueOf(const std::vector<int>& list, int attribute) {
  // Walks the attribute and value pairs; i + 1 < size stops before the single closing 0. For {1,
  // 11, 0} only i = 0 is looked at.
  for (size_t i = 0; i + 1 < list.size(); i += 2)
    if (list[i] == attribute) return list[i + 1];
  return -1;  // absent
}

TEST(GLXContext, AttributeListStaysTerminated) {
  TGLXContext context;
  context.AddIntAttrib(1, 10);
  context.AddIntAttrib(2, 20);
  context.ChangeIntAttrib(1, 11);
  // Changing an attribute that is not in the list adds it, whereas dropping an absent one, as with
  // 99 below, does nothing.
  context.ChangeIntAttrib(3, 30);
  EXPECT_EQ(context.IntAttribs(), (std::vector<int>{1, 11, 2, 20, 3, 30, 0}));
  context.DropIntAttrib(2);
  context.DropIntAttrib(99);
  EXPECT_EQ(context.IntAttribs(), (std::vector<int>{1, 11, 3, 30, 0}));
  context.ResetIntAttribs();
  EXPECT_EQ(context.IntAttribs(), (std::vector<int>{0}));
}

TEST(GLXContext, RelaxesDepthThenColourThenAcceleration) {
  TRelaxationProbe probe;
  probe.SetDepthBitCount(32);
  probe.SetColourBitCount(32);
  probe.SetStencilBitCount(8);
  EXPECT_TRUE(probe.ChooseFormats(1).empty());
  // An ASSERT, since the loop below indexes five queries and must not run with fewer.
  ASSERT_EQ(probe.queries.size(), 5u);
  struct Step {
    int depth, colour, caveat;
  } steps[] = {{32, 32, GLX_NONE}, {24, 32, GLX_NONE}, {16, 32, GLX_NONE}, {16, 16, GLX_NONE},
               {32, 32, -1}};
  // Depth goes 32, 24, 16, then colour drops to 16 while depth stays at 16. The last step gives up
  // the caveat condition and returns depth and colour to 32. Stencil stays at 8 throughout.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ValueOf(probe.queries[i], GLX_DEPTH_SIZE), steps[i].depth) << i;
    EXPECT_EQ(ValueOf(probe.queries[i], GLX_BUFFER_SIZE), steps[i].colour) << i;
    EXPECT_EQ(ValueOf(probe.queries[i], GLX_CONFIG_CAVEAT), steps[i].caveat) << i;
    EXPECT_EQ(ValueOf(probe.queries[i], GLX_STENCIL_SIZE), 8) << i;
  }
}

TEST(GLXContext, SmallRequestsSkipTheirRelaxationSteps) {
  TRelaxationProbe probe;
  // Depth and colour already sit at the lowest values the relaxation uses, so neither has a step
  // left to take.
  probe.SetDepthBitCount(16);
  probe.SetColourBitCount(16);
  probe.ChooseFormats(3);
  ASSERT_EQ(probe.queries.size(), 2u);  // the first query, then without acceleration
  // The 3 passed to ChooseFormats shows up as 2 auxiliary buffers.
  EXPECT_EQ(ValueOf(probe.queries[0], GLX_AUX_BUFFERS), 2);
  EXPECT_EQ(ValueOf(probe.queries[1], GLX_CONFIG_CAVEAT), -1);
}

TEST(GLXContext, SamplingIsAskedForFirstAndDroppedWhenNoConfigurationHasIt) {
  // Under a display the first request for samples reads the driver's capabilities: done before
  // they are set here.
  TRelaxationProbe reader;
  reader.SetAntiAliasMode(TGLAntiAliasing::aa4x);
  reader.ChooseFormats(1);
  // The capability flags are global; they are put back at the end of the test so that later tests
  // do not see the forced values.
  TRestoreOnExit multisample(GLCaps.Version_1_3), glxMultisample(GLCaps.WGL_ARB_multisample);
  GLCaps.Version_1_3 = GLCaps.WGL_ARB_multisample = true;
  // Without antialiasing the first query still asks for 0 sample buffers explicitly, but leaves
  // out the sample count.
  for (auto [mode, buffers, samples] : {std::tuple{TGLAntiAliasing::aa4x, 1, 4}, {TGLAntiAliasing::aa2xHQ, 1, 2},
                                        {TGLAntiAliasing::aaNone, 0, -1}}) {
    TRelaxationProbe probe;
    probe.SetAntiAliasMode(mode);
    probe.SetDepthBitCount(24);
    probe.ChooseFormats(1);
    ASSERT_GE(probe.queries.size(), 2u);
    EXPECT_EQ(ValueOf(probe.queries[0], GLX_SAMPLE_BUFFERS), buffers);
    EXPECT_EQ(ValueOf(probe.queries[0], GLX_SAMPLES), samples);
    // The next query (depth relaxed to 16) no longer asks for sampling.
    EXPECT_EQ(ValueOf(probe.queries[1], GLX_DEPTH_SIZE), 16);
    EXPECT_EQ(ValueOf(probe.queries[1], GLX_SAMPLE_BUFFERS), -1);
    EXPECT_EQ(ValueOf(probe.queries[1], GLX_SAMPLES), -1);
  }
}

}  // namespace
}  // namespace kv
