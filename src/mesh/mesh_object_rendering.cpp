// Drawing of mesh objects and face groups: vertex arrays declared once per mesh object and shared
// by its face groups, library materials applied per run of groups, lightmaps on texture unit 1.
#include <GL/gl.h>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/material/material_library.h"
#include "core/gl/gl_context_handles.h"
#include "core/material/texture.h"
#include "mesh/face_group.h"
#include "mesh/mesh_object.h"
#include "mesh/vertex_color_material.h"
#include "platform/assertion.h"

namespace kv {

namespace {

// Indexed directly by a group's mode in each DrawGroup, so the entries must keep the order of that
// enum.
constexpr GLenum kFaceGroupPrimitive[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLES, GL_TRIANGLE_FAN, GL_QUADS};

// The extension flag alone is not enough, because the entry points are called through pointers
// that may be null. Calls that select texture unit 1 are guarded by this test.
bool Multitexture() { return GLCaps.ARB_multitexture && GL->glClientActiveTextureARB && GL->glActiveTextureARB; }

// The process-wide tag of group-by-material drawing.
int gRenderTag = 1;

}  // namespace

// ---- vertex arrays

void TMeshObject::InvalidatePreparedArrays() {
  // Only the bookkeeping is reset and no GL call is made. The next DeclareArrays then sends every
  // pointer again.
  arraysDeclared_ = false;
  lastLightmapIndex_ = -1;
  for (int i = 0; i < faceGroups_.Count(); ++i) faceGroups_.FaceGroupAt(i)->InvalidatePrepared();
}

// The first call of a draw sets all pointers and client states; later calls, made by each further
// group, take the early return. `force` repeats the full declaration.
void TMeshObject::DeclareArrays(TRenderContextInfo& rci, bool force) {
  const bool materials = !rci.ignoreMaterials;
  if (arraysDeclared_ && !force) {
    // A material applied between two groups can change the texture units in use, so the coordinate
    // pointer is sent again when the mask differs from the recorded one.
    if (materials && rci.drawState != dsPicking && texCoords_.Count() > 0 && TexCoordUnitMask() != lastTexCoordUnitMask_) {
      XGL.glTexCoordPointer(2, GL_FLOAT, sizeof(TAffineVector3f), texCoords_.List());
      lastTexCoordUnitMask_ = TexCoordUnitMask();
    }
    return;
  }
  if (Vertices().Count() > 0) {
    GL->glVertexPointer(3, GL_FLOAT, 0, Vertices().List());
    GL->glEnableClientState(GL_VERTEX_ARRAY);
  } else {
    GL->glDisableClientState(GL_VERTEX_ARRAY);
  }
  // With materials ignored only positions matter. The other arrays are switched off explicitly,
  // since one left enabled would still be read by glDrawElements.
  if (!materials) {
    GL->glDisableClientState(GL_NORMAL_ARRAY);
    GL->glDisableClientState(GL_COLOR_ARRAY);
    XGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    // This read of Normals() makes deferred normals, so they exist before their pointer is handed
    // to the GL.
    if (Normals().Count() > 0) {
      GL->glNormalPointer(GL_FLOAT, 0, Normals().List());
      GL->glEnableClientState(GL_NORMAL_ARRAY);
    } else {
      GL->glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (colors_.Count() > 0) {
      GL->glColorPointer(4, GL_FLOAT, 0, colors_.List());
      GL->glEnableClientState(GL_COLOR_ARRAY);
    } else {
      GL->glDisableClientState(GL_COLOR_ARRAY);
    }
    if (texCoords_.Count() > 0) {
      // Two floats are read per entry, but the stride is that of a whole three-component vector,
      // which skips the unused third one.
      XGL.glTexCoordPointer(2, GL_FLOAT, sizeof(TAffineVector3f), texCoords_.List());
      XGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
      XGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (Multitexture()) {
      if (lightmapTexCoords_.Count() > 0) {
        GL->glClientActiveTextureARB(GL_TEXTURE1_ARB);
        GL->glTexCoordPointer(2, GL_FLOAT, sizeof(TTexPoint), lightmapTexCoords_.List());
        GL->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      // Extra list k feeds unit k. It runs after the lightmap pointer is set, so a filled list 1
      // replaces the lightmap coordinates on unit 1.
      for (int k = 0; k < ExtraTexCoordCount(); ++k) {
        if (extraTexCoords_[size_t(k)]->Count() == 0) continue;
        GL->glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(k));
        GL->glTexCoordPointer(4, GL_FLOAT, sizeof(TVector4f), extraTexCoords_[size_t(k)]->List());
        GL->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      }
      // Client calls act on the selected unit, so unit 0 is selected again for whatever follows.
      GL->glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
  }
  // Locking promises the GL that the arrays stay unchanged until they are unlocked, and it needs a
  // count above 0. Objects with lightmap coordinates are not locked.
  arraysLocked_ = GLCaps.EXT_compiled_vertex_array && GL->glLockArraysEXT && lightmapTexCoords_.Count() == 0 &&
                  Vertices().Count() > 0;
  if (arraysLocked_) GL->glLockArraysEXT(0, Vertices().Count());
  // -1 stands for no lightmap, matching the cleared enabled flag below: a first group with index
  // -1 then changes nothing, while one with index 0 binds its texture.
  lastLightmapIndex_ = -1;
  arraysDeclared_ = true;
  lightmapArrayEnabled_ = false;
  if (rci.drawState != dsPicking && materials && CurrentTexCoordMode() != mtcmNull &&
      CurrentTexCoordMode() != mtcmUndefined)
    lastTexCoordUnitMask_ = TexCoordUnitMask();
}

// Does nothing if no group declared the arrays, as when all of them draw in immediate mode, so
// DrawMesh can call it unconditionally.
void TMeshObject::ReleaseArrays(TRenderContextInfo& rci) {
  if (!arraysDeclared_) return;
  DisableLightmapArray(rci);
  if (arraysLocked_) GL->glUnlockArraysEXT();
  arraysLocked_ = false;
  GL->glDisableClientState(GL_VERTEX_ARRAY);
  GL->glDisableClientState(GL_NORMAL_ARRAY);
  GL->glDisableClientState(GL_COLOR_ARRAY);
  XGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (Multitexture()) {
    // Repeats the conditions of DeclareArrays, so the coordinate lists must not be emptied or
    // filled between the two calls, or a unit's array would stay enabled.
    if (lightmapTexCoords_.Count() > 0) {
      GL->glClientActiveTextureARB(GL_TEXTURE1_ARB);
      GL->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    for (int k = 0; k < ExtraTexCoordCount(); ++k) {
      if (extraTexCoords_[size_t(k)]->Count() == 0) continue;
      GL->glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(k));
      GL->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    GL->glClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  arraysDeclared_ = false;
}

// Switches on texturing for unit 1 only; its coordinate array was already enabled by
// DeclareArrays. The flag turns repeated calls into no-ops.
void TMeshObject::EnableLightmapArray(TRenderContextInfo& rci) {
  if (!Multitexture() || rci.ignoreMaterials || lightmapArrayEnabled_) return;
  KV_ASSERT_MSG(arraysDeclared_, "Vertex arrays must be declared before the lightmap array");
  GL->glActiveTextureARB(GL_TEXTURE1_ARB);
  GL->glEnable(GL_TEXTURE_2D);
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
  lightmapArrayEnabled_ = true;
}

void TMeshObject::DisableLightmapArray(TRenderContextInfo& rci) {
  if (!Multitexture() || rci.ignoreMaterials || !lightmapArrayEnabled_) return;
  GL->glActiveTextureARB(GL_TEXTURE1_ARB);
  GL->glDisable(GL_TEXTURE_2D);
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
  lightmapArrayEnabled_ = false;
}

void TFaceGroup::ApplyLightmap(TRenderContextInfo& rci) {
  TMeshObject* mesh = OwnerMeshObject();
  if (!Multitexture() || rci.ignoreMaterials || !rci.meshLightmapLibrary || !mesh) return;
  // The last index lives in the mesh object, so it carries over from group to group. For lightmaps
  // 3, 3, 5, -1 the texture is bound for the first and third groups, the second returns here, and
  // the fourth switches unit 1 off.
  if (mesh->LastLightmapIndex() == lightmapIndex_) return;
  mesh->SetLastLightmapIndex(lightmapIndex_);
  if (lightmapIndex_ < 0) {
    mesh->DisableLightmapArray(rci);
    return;
  }
  TGLLibMaterials& materials = *rci.meshLightmapLibrary->Materials();
  KV_ASSERT_MSG(lightmapIndex_ < materials.Count(), "Lightmap index out of range");
  TGLTexture* texture = materials.MaterialAt(lightmapIndex_)->Material()->Texture();
  KV_ASSERT_MSG(texture->Image()->NativeTextureTarget() == GL_TEXTURE_2D, "Lightmaps must be 2D textures");
  // Both the binding and the texture environment belong to the active unit, so unit 1 must be
  // selected before them and unit 0 restored afterwards.
  GL->glActiveTextureARB(GL_TEXTURE1_ARB);
  const unsigned handle = texture->EnsureUploaded();
  if (rci.glStates) rci.glStates->BindTextureCached(1, GL_TEXTURE_2D, handle);
  else GL->glBindTexture(GL_TEXTURE_2D, handle);
  GL->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
  mesh->EnableLightmapArray(rci);
}

// ---- face groups

void TFGVertexIndexList::DrawGroup(TRenderContextInfo& rci) {
  if (vertexIndices_.Count() == 0) return;
  TMeshObject& mesh = *OwnerMeshObject();
  // Must come before ApplyLightmap: a full declaration resets the last lightmap index, and
  // EnableLightmapArray asserts that the arrays are declared.
  mesh.DeclareArrays(rci, false);
  ApplyLightmap(rci);
  GL->glDrawElements(kFaceGroupPrimitive[mode_], vertexIndices_.Count(), GL_UNSIGNED_INT, vertexIndices_.List());
}

// GL vertex arrays take one index for all attributes of a corner. Here a corner may use vertex 4
// with normal 0, so each one is sent in immediate mode and DeclareArrays is not called.
void TFGVertexNormalTexIndexList::DrawGroup(TRenderContextInfo&) {
  const TMeshObject& mesh = *OwnerMeshObject();
  const TIntegerList& vertexIndices = VertexIndices();
  const int count = vertexIndices.Count();
  KV_ASSERT_MSG(normalIndices_.Count() == 0 || normalIndices_.Count() >= count, "Normal index list too short");
  KV_ASSERT_MSG(texCoordIndices_.Count() == 0 || texCoordIndices_.Count() >= count, "Texture index list too short");
  KV_ASSERT_MSG(Mode() != fgQuads, "Quads are not drawn from separate index lists");
  // An empty normal or texture index list means that the vertex indices serve for that attribute
  // too. A longer list is allowed; its surplus is ignored.
  const TIntegerList& normalIndices = normalIndices_.Count() ? normalIndices_ : vertexIndices;
  const TIntegerList& texIndices = texCoordIndices_.Count() ? texCoordIndices_ : vertexIndices;
  const bool hasNormals = mesh.Normals().Count() > 0, hasTexCoords = mesh.TexCoords().Count() > 0;
  GL->glBegin(kFaceGroupPrimitive[Mode()]);
  for (int i = 0; i < count; ++i) {
    if (hasNormals) GL->glNormal3fv(&mesh.Normals()[normalIndices[i]].x);
    if (hasTexCoords) XGL.glTexCoord2fv(&mesh.TexCoords()[texIndices[i]].x);
    // glVertex completes the corner with the current normal and texture coordinate, so it has to
    // come last.
    GL->glVertex3fv(&mesh.Vertices()[vertexIndices[i]].x);
  }
  GL->glEnd();
}

void TFGIndexTexCoordList::DrawGroup(TRenderContextInfo&) {
  const TMeshObject& mesh = *OwnerMeshObject();
  const TIntegerList& indices = VertexIndices();
  KV_ASSERT_MSG(indices.Count() == texCoords_.Count(), "One texture coordinate per index expected");
  const int vertexCount = mesh.Vertices().Count();
  // Colours and normals are looked up by vertex index, so they are sent only when there is exactly
  // one per vertex. Texture coordinates go by corner j instead.
  const bool colors = mesh.Colors().Count() == vertexCount, normals = mesh.Normals().Count() == vertexCount;
  GL->glBegin(kFaceGroupPrimitive[Mode()]);
  for (int j = 0; j < indices.Count(); ++j) {
    const int v = indices[j];
    XGL.glTexCoord2fv(&texCoords_[j].x);
    if (colors) GL->glColor4fv(&mesh.Colors()[v].x);
    if (normals) GL->glNormal3fv(&mesh.Normals()[v].x);
    GL->glVertex3fv(&mesh.Vertices()[v].x);
  }
  GL->glEnd();
  // The error check has to follow glEnd, as glGetError is not allowed between glBegin and glEnd.
  RaiseOnGLError();
}

// ---- mesh objects

void TMeshObject::PrepareMaterials(TRenderContextInfo& rci) {
  if (mode_ != moFaceGroups || !rci.meshMaterialLibrary) return;
  for (int i = 0; i < faceGroups_.Count(); ++i)
    if (TGLLibMaterial* material = faceGroups_.FaceGroupAt(i)->MaterialCache()) material->PrepareTexture();
}

void TMeshObject::DrawVertexList(TRenderContextInfo& rci) {
  const int count = Vertices().Count();
  if (count == 0) return;
  DeclareArrays(rci, false);
  // An attribute whose count differs from the vertex count is left out of the drawing rather than
  // read out of range.
  const bool normals = Normals().Count() == count, texCoords = texCoords_.Count() == count;
  const bool colors = colors_.Count() == count;
  const bool multi = Multitexture();
  GL->glBegin(mode_ == moTriangles ? GL_TRIANGLES : GL_TRIANGLE_STRIP);
  for (int i = 0; i < count; ++i) {
    if (normals) GL->glNormal3fv(&Normals()[i].x);
    if (colors) GL->glColor4fv(&colors_[i].x);
    // A filled extra list 0 takes the place of the plain texture coordinates on unit 0. Extra
    // lists are tested only for being non-empty, so a filled one must have an entry for each
    // vertex.
    const bool unit0Extra = multi && ExtraTexCoordCount() > 0 && extraTexCoords_[0]->Count() > 0;
    if (unit0Extra) GL->glMultiTexCoord4fvARB(GL_TEXTURE0_ARB, &(*extraTexCoords_[0])[i].x);
    else if (texCoords) XGL.glTexCoord2fv(&texCoords_[i].x);
    for (int k = 1; multi && k < ExtraTexCoordCount(); ++k)
      if (extraTexCoords_[size_t(k)]->Count() > 0)
        GL->glMultiTexCoord4fvARB(GL_TEXTURE0_ARB + GLenum(k), &(*extraTexCoords_[size_t(k)])[i].x);
    GL->glVertex3fv(&Vertices()[i].x);
  }
  GL->glEnd();
}

// Chooses among three ways: without a library the groups are drawn in order with no material;
// otherwise by runs of equal material, or gathered by material when roGroupByMaterial is set. For
// materials A, A, B, A the runs prepare A, B, A, while gathering prepares A once for groups 0, 1,
// 3 and then B.
void TMeshObject::DrawFaceGroups(TRenderContextInfo& rci) {
  TGLMaterialLibrary* library = rci.meshMaterialLibrary;
  const int count = faceGroups_.Count();
  if (!library) {
    for (int i = 0; i < count; ++i) faceGroups_.FaceGroupAt(i)->DrawGroup(rci);
  } else if (!(renderingOptions_ & roGroupByMaterial)) {
    // Canonical order: each run of consecutive groups sharing a material is drawn under it.
    for (int i = 0; i < count;) {
      TGLLibMaterial* material = faceGroups_.FaceGroupAt(i)->MaterialCache();
      if (!material) {
        faceGroups_.FaceGroupAt(i++)->DrawGroup(rci);
        continue;
      }
      int end = i + 1;
      while (end < count && faceGroups_.FaceGroupAt(end)->MaterialCache() == material) ++end;
      material->PrepareRender(rci);
      // FinishRender returns true while the material wants another pass, so the whole run is drawn
      // at least once and again for each further pass.
      do {
        for (int j = i; j < end; ++j) faceGroups_.FaceGroupAt(j)->DrawGroup(rci);
      } while (material->FinishRender(rci));
      i = end;
    }
  } else {
    // A fresh number per draw marks the groups already handled without clearing old marks: tags
    // left by earlier draws do not match it.
    const int tag = gRenderTag++;
    for (int i = 0; i < count; ++i) {
      TFaceGroup* first = faceGroups_.FaceGroupAt(i);
      if (first->RenderTag() == tag) continue;
      TGLLibMaterial* material = first->MaterialCache();
      if (material) material->PrepareRender(rci);
      // Groups are tagged as they are collected, so the batch is what lets later passes find them
      // again. Groups without a material form a batch too, drawn once.
      std::vector<TFaceGroup*> batch;
      for (int j = i; j < count; ++j) {
        TFaceGroup* group = faceGroups_.FaceGroupAt(j);
        if (group->RenderTag() == tag || group->MaterialCache() != material) continue;
        group->SetRenderTag(tag);
        batch.push_back(group);
      }
      do {
        for (TFaceGroup* group : batch) group->DrawGroup(rci);
      } while (material && material->FinishRender(rci));
    }
  }
  if (library) RestoreBufferFaceCulling(rci);
}

// Compares the cached culling state with the buffer's setting and changes it only when they
// differ. Without a state cache it does nothing.
void TMeshObject::RestoreBufferFaceCulling(TRenderContextInfo& rci) {
  if (!rci.glStates) return;
  const bool culling = rci.glStates->States() & (1u << stCullFace);
  if (culling && !rci.bufferFaceCull) rci.glStates->DisableCached(stCullFace);
  else if (!culling && rci.bufferFaceCull) rci.glStates->EnableCached(stCullFace);
}

void TMeshObject::DrawMesh(TRenderContextInfo& rci) {
  // Starts each draw undeclared, so the first DeclareArrays sends pointers to the lists as they
  // are now; they may have been reallocated since the last draw.
  arraysDeclared_ = false;
  lastTexCoordUnitMask_ = 0;
  const bool colorMaterial = colors_.Count() > 0 && colors_.Count() == Vertices().Count();
  if (colorMaterial) {
    PushMeshAttribs(rci, GL_ENABLE_BIT);
    UseVertexColorsAsMaterial(rci);
  }
  switch (mode_) {
    case moTriangles:
    case moTriangleStrip: DrawVertexList(rci); break;
    case moFaceGroups: DrawFaceGroups(rci); break;
  }
  // The same flag guards push and pop, keeping them paired. GL_ENABLE_BIT does not cover client
  // arrays, so ReleaseArrays still has to switch those off.
  if (colorMaterial) PopMeshAttribs(rci);
  ReleaseArrays(rci);
}

}  // namespace kv
