// Applying materials while drawing: face colours, culling, blending, fog and lighting switches,
// textures, library-material transforms, second textures and shaders.
#include "core/material/face_properties.h"
#include "core/gl/gl_binding.h"
#include "core/material/material_library.h"
#include "core/gl/render_context_info.h"
#include "core/material/shader.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "platform/assertion.h"

namespace kv {

namespace {

// Sets up GL state for a material before drawing and takes it back afterwards, in matching
// PrepareRender and FinishRender calls. A linked TGLMaterial hands both calls to its library
// material, which wraps its own material with shader, texture matrix and second texture. Most
// switches go through the state cache in the render context, and counters there remember lighting
// and fog turned off. A true answer from FinishRender asks the caller to draw again and call it
// once more.
bool IsOn(const TGLStateCache& states, TGLState state) { return (states.States() & (1u << state)) != 0; }

}  // namespace

// ---- Face properties

void TGLFaceProperties::ApplyToState(TRenderContextInfo& rci, unsigned face) {
  rci.glStates->ApplyMaterialColors(face, emission_.Color(), ambient_.Color(), diffuse_.Color(),
                                    specular_.Color(), shininess_);
  rci.glStates->ApplyPolygonMode(face, PolygonModeToGLEnum(polygonMode_));
}

void TGLFaceProperties::ApplyAsColor(TRenderContextInfo& rci, unsigned face) {
  // With lighting off GL ignores material colours, so the diffuse colour is set as the current
  // colour instead.
  GL->glColor4fv(diffuse_.ColorAddress());
  rci.glStates->ApplyPolygonMode(face, PolygonModeToGLEnum(polygonMode_));
}

// ---- TGLMaterial

void TGLMaterial::PrepareRender(TRenderContextInfo& rci) {
  if (currentLibMaterial_) return currentLibMaterial_->PrepareRender(rci);
  TGLStateCache& states = *rci.glStates;
  // The count rises only when this call really turned lighting off. FinishRender turns it on again
  // when the count drops from 1 to 0; with lighting already off and a count of 0, it stays off.
  if ((materialOptions_ & moNoLighting) && IsOn(states, stLighting)) {
    states.DisableCached(stLighting);
    ++rci.lightingOffCount;
  }
  if (IsOn(states, stLighting)) {
    front_.ApplyToState(rci, GL_FRONT);
  } else {
    front_.ApplyAsColor(rci, GL_FRONT);
  }
  bool applyBack = false;
  if (IsOn(states, stCullFace)) {
    // fcBufferDefault follows the buffer: with bufferFaceCull false and culling on, culling is
    // switched off and the back face becomes visible, so its properties are applied too.
    if (faceCulling_ == fcNoCull || (faceCulling_ == fcBufferDefault && !rci.bufferFaceCull)) {
      states.DisableCached(stCullFace);
      applyBack = true;
    }
  } else if (faceCulling_ == fcCull || (faceCulling_ == fcBufferDefault && rci.bufferFaceCull)) {
    states.EnableCached(stCullFace);
  } else {
    applyBack = true;
  }
  if (applyBack) BackProperties()->ApplyToState(rci, GL_BACK);
  if (!rci.ignoreBlending) ApplyBlending(states);
  if ((materialOptions_ & moIgnoreFog) && IsOn(states, stFog)) {
    states.DisableCached(stFog);
    ++rci.fogOffCount;
  }
  TGLTexture* texture = TextureForUse();
  // Without further textures the own texture is used. With them, it is used while they leave unit
  // 0 free; otherwise the further textures are applied, if there are any.
  if (!textureEx_) {
    if (texture) texture->PrepareRender(rci);
  } else if (texture && !textureEx_->IsTextureEnabled(0)) {
    texture->PrepareRender(rci);
  } else if (textureEx_->Count() > 0) {
    textureEx_->PrepareRender(rci);
  }
}

void TGLMaterial::ApplyBlending(TGLStateCache& states) {
  switch (blendingMode_) {
    case bmOpaque:
      states.DisableCached(stBlend);
      states.DisableCached(stAlphaTest);
      break;
    case bmTransparency:
    case bmAdditive:
    case bmModulate:
      // No alpha function is set for these modes; they count on the GL_GREATER 0 that FinishRender
      // puts back after an alpha-test material.
      states.EnableCached(stBlend);
      states.EnableCached(stAlphaTest);
      if (blendingMode_ == bmTransparency) GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      if (blendingMode_ == bmAdditive) GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      if (blendingMode_ == bmModulate) GL->glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    case bmAlphaTest50:
    case bmAlphaTest100:
      states.DisableCached(stBlend);
      states.EnableCached(stAlphaTest);
      GL->glAlphaFunc(GL_GEQUAL, blendingMode_ == bmAlphaTest50 ? 0.5f : 1.0f);
      break;
    default: KV_ASSERT_MSG(false, "Unknown blending mode");
  }
}

bool TGLMaterial::FinishRender(TRenderContextInfo& rci) {
  if (currentLibMaterial_) return currentLibMaterial_->FinishRender(rci);
  TGLStateCache& states = *rci.glStates;
  if (blendingMode_ == bmAlphaTest50 || blendingMode_ == bmAlphaTest100) GL->glAlphaFunc(GL_GREATER, 0);
  if ((materialOptions_ & moNoLighting) && rci.lightingOffCount > 0 && --rci.lightingOffCount == 0)
    states.EnableCached(stLighting);
  if ((materialOptions_ & moIgnoreFog) && rci.fogOffCount > 0 && --rci.fogOffCount == 0)
    states.EnableCached(stFog);
  TGLTexture* texture = TextureForUse();
  if (!texture || texture->Disabled() || IsTextureExEnabled(textureEx_.get(), 0)) {
    if (textureEx_) textureEx_->FinishRender(rci);
  } else {
    texture->FinishRender(rci);
  }
  return false;
}

void TGLMaterial::FreeTextureHandle() {
  // Tests texture_ rather than TextureForUse, so a pending texture is not made just to free its
  // handle.
  if (texture_) texture_->FreeHandle();
}

void TGLMaterial::UploadTextureIfEnabled() {
  if (TGLTexture* texture = TextureForUse(); texture && texture->Enabled()) texture->EnsureUploaded();
}

// ---- TGLLibMaterial

bool TGLLibMaterial::SecondTextureUsable() {
  return !texture2Name_.empty() && GLCaps.ARB_multitexture && !SecondTextureUnitMappingDisabled();
}

void TGLLibMaterial::PrepareRender(TRenderContextInfo& rci) {
  // Applies the shaders, the material and the second texture inside one routing update.
  auto apply = [&] {
    // The shader style fixes the order: a high-level shader starts before the material, a
    // replacing one stands in for material and textures, and a low-level one starts last, over the
    // finished setup.
    if (shader_ && shader_->ShaderStyle() == ssHighLevel) shader_->BeginUse(rci, this);
    if (shader_ && shader_->ShaderStyle() == ssReplace) return shader_->BeginUse(rci, this);
    TGLLibMaterial* second = SecondTextureUsable() ? Texture2LibMaterial() : nullptr;
    if (second && !second->Material()->Texture()->Enabled()) second = nullptr;
    TGLTexture* own = material_.HasTexture() ? material_.Texture() : nullptr;
    bool ownEnabled = own && own->Enabled();
    if (second) {
      if (!matrixIsIdentity_) rci.glStates->SetTextureMatrix(TextureMatrix());
      material_.PrepareRender(rci);
      TGLTexture* secondTexture = second->Material()->Texture();
      secondTexture->PrepareRenderSecondUnit(rci, second);
      bool secondUser = secondTexture->MappingMode() == tmmUser;
      // Coordinates go where a tmmUser texture reads them: both units if both do, the second unit
      // if just the second texture does, and the main unit in the other cases.
      if (ownEnabled && own->MappingMode() == tmmUser) {
        secondUser ? RouteTexCoordsToBothUnits() : RouteTexCoordsToMainUnit();
      } else {
        secondUser ? RouteTexCoordsToSecondUnit() : RouteTexCoordsToMainUnit();
      }
    } else {
      if (ownEnabled && !matrixIsIdentity_) rci.glStates->SetTextureMatrix(TextureMatrix());
      material_.PrepareRender(rci);
    }
    if (shader_ && shader_->ShaderStyle() == ssLowLevel) shader_->BeginUse(rci, this);
  };
  BeginTexCoordRoutingUpdate();
  try {
    apply();
  } catch (...) {
    EndTexCoordRoutingUpdate();  // a shader that fails to start (it may raise) leaves no update open
    throw;
  }
  EndTexCoordRoutingUpdate();
}

bool TGLLibMaterial::FinishRender(TRenderContextInfo& rci) {
  bool again = false;
  if (shader_ && shader_->ShaderStyle() == ssLowLevel) again = shader_->EndUse(rci);
  if (shader_ && shader_->ShaderStyle() == ssReplace) return shader_->EndUse(rci);
  // Returns before anything is undone, so material and textures stay applied for the shader's next
  // pass.
  if (again) return true;
  TGLLibMaterial* second = SecondTextureUsable() ? texture2_ : nullptr;
  if (second) {
    second->Material()->Texture()->FinishRenderSecondUnit(rci, second);
    RouteTexCoordsToMainUnit();
  }
  material_.FinishRender(rci);
  if (material_.HasTexture() && material_.Texture()->Enabled() && !matrixIsIdentity_)
    rci.glStates->ResetTextureMatrix();
  if (shader_ && shader_->ShaderStyle() == ssHighLevel) return shader_->EndUse(rci);
  return again;
}

void TGLLibMaterial::PrepareTexture() { material_.UploadTextureIfEnabled(); }

void TGLLibMaterial::FreeTextureHandles() {
  material_.FreeTextureHandle();
  // FreeTextureHandles of the collection can reach this texture twice, here and through its own
  // library material.
  if (TGLLibMaterial* second = TGLMaterialLibrary::FindMaterial(MaterialLibrary(), texture2Name_))
    second->Material()->FreeTextureHandle();
}

// ---- Collection and library

void TGLLibMaterials::PrepareTextures() {
  for (const auto& item : items_) item->PrepareTexture();
}

void TGLLibMaterials::FreeTextureHandles() {
  for (const auto& item : items_) item->FreeTextureHandles();
}

void TGLMaterialLibrary::FreeTextureHandles() { materials_->FreeTextureHandles(); }

bool TGLMaterialLibrary::PrepareRenderNamed(const std::string& name, TRenderContextInfo& rci) {
  lastAppliedMaterial_ = FindMaterial(name);
  if (!lastAppliedMaterial_) return false;
  lastAppliedMaterial_->PrepareRender(rci);
  return true;
}

bool TGLMaterialLibrary::FinishRenderNamed(TRenderContextInfo& rci) {
  if (!lastAppliedMaterial_) return false;
  bool again = lastAppliedMaterial_->FinishRender(rci);
  // Kept while another pass is wanted, so the next call finishes the same material.
  if (!again) lastAppliedMaterial_ = nullptr;
  return again;
}

}  // namespace kv
