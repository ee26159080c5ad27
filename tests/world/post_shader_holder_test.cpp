// The post shader holder's list: which shaders it takes and when items go.
#include <gtest/gtest.h>

#include "core/material/texture.h"
#include "world/post_shader_holder.h"

namespace kv {
namespace {

// Checks which shaders the holder's list accepts and how its items follow the shader they point
// to. The first class is a shader without the post shader interface; the second adds the interface
// and a texture target the test can change. The test goes from refused adds to a double add, then
// to a new target and a deleted shader.
class TPlainShader : public TGLShader {
public:
  using TGLShader::TGLShader;

protected:
  void DoBeginUse(TRenderContextInfo&, TObject*) override {}
  bool DoEndUse(TRenderContextInfo&) override { return false; }
};

class TScreenShader : public TPlainShader, public IGLPostShader {
  KV_CLASS(TScreenShader)
public:
  using TPlainShader::TPlainShader;
  void DoUseTempTexture(const TGLTextureHandle&, GLenum) override {}
  GLenum GetTextureTarget() const override { return target; }
  GLenum target = GL_TEXTURE_2D;
};

KV_CLASS_IMPL(TScreenShader, TGLShader)

TEST(PostShaderHolder, TakesOnlyPostShadersOfItsTargetAndDropsThemWithTheShader) {
  TComponent owner;
  auto* holder = new TGLPostShaderHolder(&owner);
  auto* plain = new TPlainShader(&owner);
  auto* screen = new TScreenShader(&owner);
  auto* rect = new TScreenShader(&owner);
  rect->target = GL_TEXTURE_RECTANGLE_ARB;

  EXPECT_THROW(holder->Shaders().AddShader(plain), EGLPostShaderHolderException);
  EXPECT_THROW(holder->Shaders().AddShader(rect), EGLPostShaderHolderException);
  // A refused shader leaves no item behind.
  EXPECT_EQ(holder->Shaders().Count(), 0);
  holder->Shaders().AddShader(screen);
  holder->Shaders().AddShader(screen);
  // An unnamed shader is shown by its class name, a named one by its name.
  EXPECT_EQ(holder->Shaders().ItemAt(0)->DisplayName(), "TScreenShader");
  screen->SetName("Glow");
  EXPECT_EQ(holder->Shaders().ItemAt(1)->DisplayName(), "Glow");

  holder->SetTempTextureTarget(ttTextureRect);
  holder->Shaders().AddShader(rect);
  // Changing the target keeps the items already there: two for screen, one for rect.
  EXPECT_EQ(holder->Shaders().Count(), 3);
  delete screen;  // both of its items go
  ASSERT_EQ(holder->Shaders().Count(), 1);
  EXPECT_EQ(holder->Shaders().ItemAt(0)->Shader(), rect);
}

}  // namespace
}  // namespace kv
