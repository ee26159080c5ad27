// TGLTexture and TGLTextureEx while drawing: binding, environment, coordinate generation and the
// texture units of multitexturing.
#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/material/lib_material.h"
#include "core/math/matrix_geometry.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/material/texture.h"
#include "core/material/texture_ex.h"

namespace kv {

namespace {

// The rotation part of a matrix with orthonormal rows, transposed: the inverse rotation.
TMatrix TransposedOrthonormal(const TMatrix& source) {
  // Works on a copy, row by row: each row loses its projection on the rows before it and is then
  // scaled to length 1, so a scaled or slightly skewed matrix still gives a pure rotation. Rows
  // (2,0,0) and (2,3,0) become (1,0,0) and, with dot = 2, (0,3,0), which normalises to (0,1,0).
  TMatrix m = source;
  for (int i = 0; i < 3; ++i) {
    TVector4f& row = m[i];
    for (int j = 0; j < i; ++j) {
      float dot = row.x * m[j].x + row.y * m[j].y + row.z * m[j].z;
      row.x -= dot * m[j].x, row.y -= dot * m[j].y, row.z -= dot * m[j].z;
    }
    float length = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
    // A row that vanished after the subtraction stays zero rather than being divided by zero.
    if (length > 0) row.x /= length, row.y /= length, row.z /= length;
    row.w = 0;
  }
  // With w cleared and the last row reset the translation is gone; only for such a matrix does the
  // transpose equal the inverse.
  m[3] = {0, 0, 0, 1};
  TMatrix t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[i][j] = m[j][i];
  return t;
}

TMatrix InverseViewRotation(const TRenderContextInfo& rci) {
  // Without a model-view matrix the rotation is identity, so eye axes are used unchanged.
  return rci.modelViewMatrix ? TransposedOrthonormal(*rci.modelViewMatrix) : IdentityHmgMatrix;
}

// Loads the inverse of the view rotation as the texture matrix (cube-map reflection and normals).
void LoadInverseViewRotation(const TRenderContextInfo& rci) {
  // The texture matrix belongs to the active unit, so callers select the unit first. The mode goes
  // back to GL_MODELVIEW because the surrounding code expects to find it there.
  GL->glMatrixMode(GL_TEXTURE);
  GL->glLoadMatrixf(InverseViewRotation(rci).Data());
  GL->glMatrixMode(GL_MODELVIEW);
}

// Loads `frame` followed by the inverse view rotation as the texture matrix: eye-space vectors
// are looked up in the cube map in the frame's axes.
void LoadFrameThenInverseView(const TMatrix& frame, const TRenderContextInfo& rci) {
  GL->glMatrixMode(GL_TEXTURE);
  GL->glLoadMatrixf(frame.Data());
  // GL multiplies on the right, so a coordinate passes through the inverse view rotation first and
  // through `frame` second.
  GL->glMultMatrixf(InverseViewRotation(rci).Data());
  GL->glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void TGLTexture::SetupCoordinateGeneration(TRenderContextInfo& rci) {
  (void)rci;
  GLint mode = 0;
  switch (mappingMode_) {
    // Coordinates come from the mesh, so no generator is touched; FinishRender relies on this and
    // skips its disabling for tmmUser.
    case tmmUser: return;
    case tmmObjectLinear:
      mode = GL_OBJECT_LINEAR;
      GL->glTexGenfv(GL_S, GL_OBJECT_PLANE, MappingSCoordinates()->VectorAddress());
      GL->glTexGenfv(GL_T, GL_OBJECT_PLANE, MappingTCoordinates()->VectorAddress());
      break;
    case tmmEyeLinear:
      mode = GL_EYE_LINEAR;
      // GL transforms eye planes by the inverse of the model-view matrix current at this call.
      // Identity makes the planes count as given in eye space, and the pop brings the object's
      // matrix back.
      GL->glPushMatrix();
      GL->glLoadIdentity();
      GL->glTexGenfv(GL_S, GL_EYE_PLANE, MappingSCoordinates()->VectorAddress());
      GL->glTexGenfv(GL_T, GL_EYE_PLANE, MappingTCoordinates()->VectorAddress());
      GL->glPopMatrix();
      break;
    case tmmSphere: mode = GL_SPHERE_MAP; break;
    case tmmCubeMapNormal:
    case tmmCubeMapLight0:
    case tmmCubeMapReflection:
    case tmmCubeMapCamera:
      // Leaves before any generator is enabled, as the cube-map modes are unknown to a driver
      // without the extension.
      if (!GLCaps.ARB_texture_cube_map) return;
      mode = mappingMode_ == tmmCubeMapNormal || mappingMode_ == tmmCubeMapLight0 ? GL_NORMAL_MAP_ARB
                                                                                  : GL_REFLECTION_MAP_ARB;
      // Cube maps are looked up by a three-part vector, so these modes need R as well; S and T get
      // the same mode after the switch.
      GL->glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
      GL->glEnable(GL_TEXTURE_GEN_R);
      break;
  }
  GL->glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
  GL->glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
  GL->glEnable(GL_TEXTURE_GEN_S);
  GL->glEnable(GL_TEXTURE_GEN_T);
}

void TGLTexture::ApplyEnvironment(TRenderContextInfo& rci) {
  // Environment and generators are state of the active unit, so the unit must be selected before
  // this call.
  GL->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, TextureModeToGLEnum(textureMode_));
  GL->glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor_.ColorAddress());
  SetupCoordinateGeneration(rci);
}

void TGLTexture::PrepareRender(TRenderContextInfo& rci) {
  TGLStateCache& states = *rci.glStates;
  // A disabled texture still switches the targets off and routes the coordinates; FinishRender
  // then has nothing to undo.
  if (disabled_) {
    states.DisableCached(stTexture2D);
    states.DisableCached(stTextureRect);
    RouteTexCoordsToMainUnit();
    return;
  }
  unsigned target = image_->NativeTextureTarget();
  if (target == GL_TEXTURE_2D || target == GL_TEXTURE_RECTANGLE_ARB) {
    states.EnableCached(target == GL_TEXTURE_2D ? stTexture2D : stTextureRect);
    GLuint name = EnsureUploaded();
    // The cache counts units from 0, hence 0 here and `unit - 1` in PrepareRenderOnUnit.
    states.BindTextureCached(0, target, name);
  } else if (GLCaps.ARB_texture_cube_map) {
    states.EnableCached(stTextureCubeMap);
    GLuint name = EnsureUploaded();
    states.BindTextureCached(0, target, name);
    // GL generates reflection and normal vectors in eye space. Undoing the view rotation keeps the
    // cube map fixed while the camera turns.
    if (mappingMode_ == tmmCubeMapReflection || mappingMode_ == tmmCubeMapNormal) {
      LoadInverseViewRotation(rci);
    } else if (mappingMode_ == tmmCubeMapLight0) {
      // The light of GL_LIGHT0's slot; without one the texture matrix stays as it is.
      if (const auto light = SceneLight0Matrix && rci.scene ? SceneLight0Matrix(rci.scene) : std::nullopt)
        LoadFrameThenInverseView(TransposedOrthonormal(*light), rci);
    } else if (mappingMode_ == tmmCubeMapCamera) {
      // With direction (0,0,-1) and up (0,1,0) the cross product is (-1,0,0), and the matrix sends
      // (x,y,z) to (-x,z,y): the direction lands on (0,-1,0) and up on (0,0,1).
      const TVector4f& d = rci.cameraDirection;
      const TVector4f& u = rci.cameraUp;
      // Rows (up x direction, -direction, up), transposed.
      const TMatrix camera{{{u.y * d.z - u.z * d.y, -d.x, u.x, 0},
                            {u.z * d.x - u.x * d.z, -d.y, u.y, 0},
                            {u.x * d.y - u.y * d.x, -d.z, u.z, 0},
                            {0, 0, 0, 1}}};
      LoadFrameThenInverseView(camera, rci);
    }
  }
  ApplyEnvironment(rci);
  RouteTexCoordsToMainUnit();
}

void TGLTexture::FinishRender(TRenderContextInfo& rci) {
  if (disabled_) return;
  TGLStateCache& states = *rci.glStates;
  // The cached state tells which target PrepareRender switched on. The cube-map path is the one
  // that may have loaded a texture matrix there, so it alone resets it to identity.
  if (states.States() & (1u << stTextureCubeMap)) {
    states.DisableCached(stTextureCubeMap);
    GL->glMatrixMode(GL_TEXTURE);
    GL->glLoadIdentity();
    GL->glMatrixMode(GL_MODELVIEW);
  } else if (states.States() & (1u << stTexture2D)) {
    states.DisableCached(stTexture2D);
  } else {
    states.DisableCached(stTextureRect);
  }
  // R is disabled for the 2D modes too, which has no effect when it was never enabled.
  if (mappingMode_ != tmmUser) {
    GL->glDisable(GL_TEXTURE_GEN_S);
    GL->glDisable(GL_TEXTURE_GEN_T);
    GL->glDisable(GL_TEXTURE_GEN_R);
  }
}

void TGLTexture::PrepareRenderOnUnit(int unit, TRenderContextInfo& rci, const TGLLibMaterial* libMaterial) {
  if (disabled_) return;
  // `unit` counts from 1: unit 2 selects GL_TEXTURE1_ARB and cache slot 1.
  GL->glActiveTextureARB(GL_TEXTURE0_ARB + unit - 1);
  unsigned target = image_->NativeTextureTarget();
  if (target == GL_TEXTURE_2D) {
    GL->glEnable(target);
    GLuint name = EnsureUploaded();
    rci.glStates->BindTextureCached(unit - 1, target, name);
    // An identity matrix is not loaded, and FinishRenderOnUnit tests the same condition before
    // resetting. TGLTextureEx passes nullptr because it has loaded the item's matrix already.
    if (libMaterial && !libMaterial->TextureMatrixIsIdentity()) {
      GL->glMatrixMode(GL_TEXTURE);
      GL->glLoadMatrixf(libMaterial->TextureMatrix().Data());
      GL->glMatrixMode(GL_MODELVIEW);
    }
  } else if (GLCaps.ARB_texture_cube_map) {
    GL->glEnable(target);
    GLuint name = EnsureUploaded();
    rci.glStates->BindTextureCached(unit - 1, target, name);
    LoadInverseViewRotation(rci);
  }
  ApplyEnvironment(rci);
  // Code elsewhere here, such as TGLTexture::PrepareRender, works on whichever unit is active and
  // counts on it being unit 0.
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
}

void TGLTexture::FinishRenderOnUnit(int unit, TRenderContextInfo& rci, const TGLLibMaterial* libMaterial) {
  (void)rci;
  GL->glActiveTextureARB(GL_TEXTURE0_ARB + unit - 1);
  GL->glDisable(GL_TEXTURE_GEN_S);
  GL->glDisable(GL_TEXTURE_GEN_T);
  GL->glDisable(GL_TEXTURE_GEN_R);
  unsigned target = image_->NativeTextureTarget();
  // Mirrors the cases in which PrepareRenderOnUnit loads a texture matrix, so a matrix it did not
  // set is left alone.
  if (target != GL_TEXTURE_2D || (libMaterial && !libMaterial->TextureMatrixIsIdentity())) {
    GL->glMatrixMode(GL_TEXTURE);
    GL->glLoadIdentity();
    GL->glMatrixMode(GL_MODELVIEW);
  }
  GL->glDisable(target);
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
}

// ---- Multitexturing

void TGLTextureEx::PrepareRender(TRenderContextInfo& rci) {
  if (!GLCaps.ARB_multitexture) return;
  GLint units = 0;
  GL->glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  int routedMask = 0;
  for (const auto& item : items_) {
    // With 4 units, indices 0 to 3 are bound and an item with index 4 is passed over.
    if (item->TextureIndex() >= units) continue;
    // Cleared before the enabled test, so FinishRender does not pop a matrix for an item that was
    // skipped as disabled.
    item->applied = false;
    TGLTexture* texture = item->Texture();
    if (!texture->Enabled()) continue;
    GL->glActiveTextureARB(GL_TEXTURE0_ARB + item->TextureIndex());
    GL->glMatrixMode(GL_TEXTURE);
    // Matched by the pop in FinishRender. GL guarantees only two levels on a texture matrix stack,
    // so a missed pop soon overflows it.
    GL->glPushMatrix();
    GL->glLoadMatrixf(item->TextureMatrixIsIdentity() ? IdentityHmgMatrix.Data() : item->TextureMatrix().Data());
    GL->glMatrixMode(GL_MODELVIEW);
    GL->glActiveTextureARB(GL_TEXTURE0_ARB);
    if (item->TextureIndex() == 0) {
      texture->PrepareRender(rci);
    } else {
      // TextureIndex counts from 0 and PrepareRenderOnUnit from 1: index 2 becomes unit 3, which
      // selects GL_TEXTURE2_ARB.
      texture->PrepareRenderOnUnit(item->TextureIndex() + 1, rci, nullptr);
    }
    item->applied = true;
    // Units with generated coordinates need none from the mesh, and unit 0 is routed by
    // TGLTexture::PrepareRender. User-mapped items on units 1 and 3 give 2 | 8 = 10.
    if (item->TextureIndex() > 0 && texture->MappingMode() == tmmUser) routedMask |= 1 << item->TextureIndex();
  }
  if (routedMask) AddTexCoordUnitsToRouting(routedMask);
}

void TGLTextureEx::FinishRender(TRenderContextInfo& rci) {
  for (const auto& item : items_) {
    if (!item->applied) continue;
    if (item->TextureIndex() == 0) {
      item->Texture()->FinishRender(rci);
    } else {
      item->Texture()->FinishRenderOnUnit(item->TextureIndex() + 1, rci, nullptr);
    }
    // The pop comes after the texture's own clean-up, which may reset the matrix to identity; the
    // other order would overwrite the restored matrix.
    GL->glActiveTextureARB(GL_TEXTURE0_ARB + item->TextureIndex());
    GL->glMatrixMode(GL_TEXTURE);
    GL->glPopMatrix();
    GL->glMatrixMode(GL_MODELVIEW);
    GL->glActiveTextureARB(GL_TEXTURE0_ARB);
    // Makes a second FinishRender without a new PrepareRender do nothing, so pushes and pops stay
    // balanced.
    item->applied = false;
  }
}

}  // namespace kv
