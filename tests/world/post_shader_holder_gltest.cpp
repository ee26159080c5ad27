// The post shader holder in a real context, and a shader's GL resources going with its context.
#include <gtest/gtest.h>

#include "core/gl/gl_context_handles.h"
#include "world/cube.h"
#include "world/post_shader_holder.h"
#include "world_scene_fixture.h"

namespace kv {
namespace {

// Two passes per use; records what the holder hands it.
class TCountingPostShader : public TGLShader, public IGLPostShader {
public:
  using TGLShader::TGLShader;
  void DoUseTempTexture(const TGLTextureHandle& texture, GLenum target) override {
    boundTexture = texture.Handle();
    GL->glBindTexture(target, texture.Handle());
  }
  GLenum GetTextureTarget() const override { return GL_TEXTURE_2D; }
  int passes = 0, releases = 0;
  GLuint boundTexture = 0;

protected:
  void DoBeginUse(TRenderContextInfo&, TObject*) override {}
  bool DoEndUse(TRenderContextInfo&) override { return ++passes % 2 == 1; }
  void DoRelease() override { ++releases; }
};

using PostShaders = WorldScene;

TEST_F(PostShaders, EachShaderDrawsItsPassesAndIsReleasedWithItsContext) {
  Add<TGLCube>();
  auto* holder = Add<TGLPostShaderHolder>();
  auto* shader = new TCountingPostShader(&owner);
  holder->Shaders().AddShader(shader);
  viewer->Render();
  EXPECT_EQ(shader->passes, 2);
  EXPECT_NE(shader->boundTexture, 0u);
  EXPECT_TRUE(shader->Prepared());
  EXPECT_NE(shader->VirtualHandle().Handle(), 0u);

  delete viewer;  // its context goes, and the shader's resources with it
  viewer = nullptr;
  EXPECT_FALSE(shader->Prepared());
  EXPECT_EQ(shader->releases, 1);
  EXPECT_EQ(shader->VirtualHandle().Handle(), 0u);
}

}  // namespace
}  // namespace kv
