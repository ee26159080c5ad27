// TGLPostShaderHolder: a scene object that copies the screen into a texture and draws it back
// through a list of post shaders, each a TGLShader that also implements IGLPostShader.
#pragma once
#include <memory>
#include <string>

#include "core/gl/gl_binding.h"
#include "core/image/texture_types.h"
#include "core/material/shader.h"
#include "core/scene/base_scene_object.h"
#include "platform/collection.h"

namespace kv {

class TGLTextureHandle;
class TGLPostShaderHolder;

KV_EXCEPTION(EGLPostShaderHolderException, Exception);

// What a shader offers to run as a post shader.
class IGLPostShader {
public:
  virtual ~IGLPostShader() = default;
  // Binds the holder's screen texture for the shader.
  virtual void DoUseTempTexture(const TGLTextureHandle& texture, GLenum target) = 0;
  // The texture target the shader works with.
  virtual GLenum GetTextureTarget() const = 0;
};

class TGLPostShaderCollectionItem : public TCollectionItem {
  KV_CLASS(TGLPostShaderCollectionItem)
public:
  ~TGLPostShaderCollectionItem() override;
  TGLShader* Shader() const { return shader_; }
  // The shader must implement IGLPostShader ("Shader must support interface IGLPostShader!") and,
  // in a holder, work with its TempTextureTarget ("Error: TextureTarget is not compatible!").
  void SetShader(TGLShader* shader);
  IGLPostShader* PostShader() const { return dynamic_cast<IGLPostShader*>(shader_); }
  TGLPostShaderHolder* Holder() const;
  // The shader's name, else its class name; empty without shader.
  std::string DisplayName() const override;
  void Assign(const TPersistent* source) override;

private:
  TGLShader* shader_ = nullptr;
};

class TGLPostShaderCollection : public TCollection {
  KV_CLASS(TGLPostShaderCollection)
public:
  explicit TGLPostShaderCollection(TGLPostShaderHolder* holder);
  TGLPostShaderHolder* Holder() const { return holder_; }
  TGLPostShaderCollectionItem* ItemAt(int i) const { return ItemAs<TGLPostShaderCollectionItem>(i); }
  TGLPostShaderCollectionItem* AddShader(TGLShader* shader);

private:
  TGLPostShaderHolder* holder_;
};

class TGLPostShaderHolder : public TGLBaseSceneObject {
  KV_CLASS(TGLPostShaderHolder)
public:
  explicit TGLPostShaderHolder(TComponent* owner = nullptr);
  ~TGLPostShaderHolder() override;

  TGLTextureTarget TempTextureTarget() const;
  void SetTempTextureTarget(TGLTextureTarget target);
  GLenum TempTextureGLTarget() const { return tempTextureTarget_; }
  TGLPostShaderCollection& Shaders() const { return *shaders_; }
  void SetShaders(const TGLPostShaderCollection& shaders) { shaders_->Assign(&shaders); }

  // Shaders and target, then the scene-object copy.
  void Assign(const TPersistent* source) override;
  // Items whose shader goes are deleted.
  void Notification(TComponent* component, TOperation operation) override;
  // Unless colour output is off, designing or picking: each enabled shader draws the screen
  // texture back as many passes as it asks; then the children when asked.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  GLenum tempTextureTarget_;
  std::unique_ptr<TGLPostShaderCollection> shaders_;
  std::unique_ptr<TGLTextureHandle> texture_;
  int textureWidth_ = 0, textureHeight_ = 0;
};

}  // namespace kv
