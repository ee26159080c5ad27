// The OpenGL state cache: every draw call changes enables, material colours, polygon modes, bound
// textures, the texture matrix and the front-face winding through it, so that redundant driver calls
// are skipped. It mirrors the state of one context; code that changes that state directly must tell
// the cache (or reset it) before relying on it again.
#pragma once
#include <cstdint>

#include "core/gl/gl_binding.h"
#include "core/math/vector_types.h"

namespace kv {

// The cached enable states; the value is the cache's state code.
enum TGLState {
  stAlphaTest, stAutoNormal, stBlend, stColorMaterial, stCullFace, stDepthTest, stDither, stFog,
  stLighting, stLineSmooth, stLineStipple, stLogicOp, stNormalize, stPointSmooth, stPolygonSmooth,
  stPolygonStipple, stScissorTest, stStencilTest, stTexture1D, stTexture2D, stTextureCubeMap,
  stTextureRect, stTexture3D
};
constexpr int kGLStateCount = stTexture3D + 1;
// A set of TGLState, bit (1 << state) per state.
using TGLStates = uint32_t;
// The OpenGL enable constant of a cached state.
GLenum GLStateConstant(TGLState state);

class TGLStateCache {
public:
  // Nothing known enabled, materials and modes zero, front faces counter-clockwise, texture matrix
  // identity.
  TGLStateCache();

  // glEnable unless the cache knows the state enabled.
  void EnableCached(TGLState state);
  // glDisable only when the cache knows the state enabled (a state enabled behind its back stays).
  void DisableCached(TGLState state);
  // The states the cache holds enabled.
  TGLStates States() const { return states_; }

  // glPolygonMode unless the face (GL_FRONT, GL_BACK or GL_FRONT_AND_BACK) already has the mode.
  void ApplyPolygonMode(GLenum face, GLenum mode);
  // Both polygon modes unknown; no GL call.
  void ForgetPolygonModes();

  // Sends the colours of one face (GL_FRONT or GL_BACK) that differ from the cached ones: the
  // shininess; emission, ambient and specular when x, y or z differ; diffuse when any component
  // differs.
  void ApplyMaterialColors(GLenum face, const TVector4f& emission, const TVector4f& ambient,
                           const TVector4f& diffuse, const TVector4f& specular, int shininess);
  // Re-sends the cached diffuse colour of the face with a new alpha, when the alpha changed.
  void ApplyMaterialAlpha(GLenum face, float alpha);
  // Sends OpenGL's default material to both faces; afterwards every colour counts as changed.
  void RestoreDefaultMaterial();

  // glBindTexture unless the slot (0..7) already holds the name.
  void BindTextureCached(int slot, GLenum target, GLuint name);
  // Every slot unknown.
  void ForgetBoundTextures();

  // Loads a texture matrix; ResetTextureMatrix loads the identity unless known to be there.
  void SetTextureMatrix(const TMatrix& matrix);
  void ResetTextureMatrix();

  // Swaps the front-face winding (GL_CW after GL_CCW and back); ResetFrontFace sets GL_CCW.
  void FlipFrontFace();
  void ResetFrontFace();
  bool FrontFaceCCW() const { return frontFaceCCW_; }

  // Polygon modes, default material, bound textures and front face to a known state; the enable
  // bits and the texture-matrix flag are kept.
  void ResetAll();

private:
  struct TMaterialCache {
    TVector4f emission, ambient, diffuse, specular;
    int shininess = 0;
  };
  TMaterialCache* FaceCache(GLenum face);

  TGLStates states_ = 0;
  TMaterialCache materials_[2];  // front, back
  int64_t textureSlots_[8] = {};
  GLenum frontMode_ = 0, backMode_ = 0;
  bool frontFaceCCW_ = true;
  bool textureMatrixIsIdentity_ = true;
};

}  // namespace kv
