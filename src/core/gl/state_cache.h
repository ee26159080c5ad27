// The OpenGL state cache: every draw call changes enables, material colours, polygon modes, bound
// textures, the texture matrix and the front-face winding through it, so that redundant driver calls
// are skipped. It mirrors the state of one context; code that changes that state directly must tell
// the cache (or reset it) before relying on it again. Attribute pushes and pops go through it too,
// so that a pop brings back the cache's record with the state. The texture enables it holds are
// those of texture unit 0: its calls are made with unit 0 active, and code that enables a texture
// on another unit selects that unit directly and selects unit 0 again before going on.
#pragma once
#include <cstdint>
#include <vector>

#include "core/gl/gl_binding.h"
#include "core/math/vector_types.h"

namespace kv {

// The cached enable states; the value is the cache's state code.
enum TGLState {
  stAlphaTest, stAutoNormal, stBlend, stColorMaterial, stCullFace, stDepthTest, stDither, stFog,
  stLighting, stLineSmooth, stLineStipple, stLogicOp, stNormalize, stPointSmooth, stPolygonSmooth,
  stPolygonStipple, stScissorTest, stStencilTest, stTexture1D, stTexture2D, stTextureCubeMap,
  stTextureRect, stTexture3D, stPolygonOffsetFill, stVertexProgram, stMap1Vertex3, stMap1Color4,
  stLight0, stLight1, stLight2, stLight3, stLight4, stLight5, stLight6, stLight7
};
constexpr int kGLStateCount = stLight7 + 1;
// A set of TGLState, bit (1 << state) per state.
using TGLStates = uint64_t;
constexpr TGLStates StateBit(TGLState state) { return TGLStates(1) << state; }
// The lights the cache holds, and the state of light slot 0..7 (GL_LIGHT0 + slot).
constexpr int kGLLightCount = stLight7 - stLight0 + 1;
constexpr TGLState LightState(int slot) { return TGLState(stLight0 + slot); }
// The OpenGL enable constant of a cached state.
GLenum GLStateConstant(TGLState state);
// The enable state of a texture target: GL_TEXTURE_1D, _3D, _RECTANGLE or _CUBE_MAP, else
// GL_TEXTURE_2D's.
TGLState TextureTargetState(GLenum target);

class TGLStateCache {
public:
  // Nothing known enabled, materials and modes zero, front faces counter-clockwise, texture matrix
  // identity.
  TGLStateCache();

  // glEnable unless the cache knows the state enabled.
  void EnableCached(TGLState state);
  // glDisable only when the cache knows the state enabled (a state enabled behind its back stays).
  void DisableCached(TGLState state);
  // glEnable or glDisable even when the cache holds the state so, and holds it: for geometry that
  // may be compiled into a display list, where a skipped call would be missing when the list runs.
  void ForceState(TGLState state, bool enabled);
  // The states the cache holds enabled.
  TGLStates States() const { return states_; }
  bool Enabled(TGLState state) const { return (states_ & StateBit(state)) != 0; }

  // glPushAttrib, keeping the cache's record of the groups in `mask`; PopAttrib pops them and brings
  // the record of enables, polygon modes and front face back with them. Light enables changed since
  // the push are sent again when the pop lacks GL_LIGHTING_BIT (Mesa does not bring them back with
  // GL_ENABLE_BIT alone). Material colours (after a pop of GL_LIGHTING_BIT) and bound textures
  // (GL_TEXTURE_BIT) become unknown instead: colours may have changed behind the cache's back
  // through GL_COLOR_MATERIAL.
  void PushAttrib(GLbitfield mask);
  void PopAttrib();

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

  // The texture units whose bound texture the cache holds: slots 0..kTextureSlotCount - 1.
  static constexpr int kTextureSlotCount = 8;
  // glBindTexture unless the slot (0..7) already holds the name. The slot's unit must be active.
  void BindTextureCached(int slot, GLenum target, GLuint name);
  // The texture name the cache holds bound on the slot (0..7); -1 when unknown.
  int64_t BoundTexture(int slot) const { return textureSlots_[slot]; }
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
  // Every material colour unknown, so that the next ones are all sent; no GL call.
  void ForgetMaterialColors();
  // What a PushAttrib kept.
  struct TPushedAttribs {
    GLbitfield mask = 0;
    TGLStates states = 0;
    GLenum frontMode = 0, backMode = 0;
    bool frontFaceCCW = true;
  };

  TGLStates states_ = 0;
  TMaterialCache materials_[2];  // front, back
  int64_t textureSlots_[kTextureSlotCount] = {};
  GLenum frontMode_ = 0, backMode_ = 0;
  bool frontFaceCCW_ = true;
  bool textureMatrixIsIdentity_ = true;
  std::vector<TPushedAttribs> pushed_;
};

}  // namespace kv
