// Face groups: ownership, material caches, triangle collection and archives (drawing is in
// mesh_object_rendering.cpp).
#include "mesh/face_group.h"

#include <algorithm>

#include "core/material/material_library.h"
#include "mesh/base_mesh.h"
#include "mesh/mesh_object.h"
#include "mesh/mesh_utils.h"
#include "mesh/owned_items.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// Turns the index lists of a mesh object's face groups into plain triangles, three corners at a
// time, and handles their checking, sorting and archiving. A group reaches its vertex arrays
// through its owner list and that list's mesh object, so collecting triangles needs both links
// set. The collecting methods read indices unchecked; ValidateIndices is the step that tests them
// against the mesh. AppendIndexed does the expansion for the derived kinds, keeping positions,
// normals and texture coordinates in the same corner order. In archives each class level writes
// its own version number after its base's data, and reading follows the same order.
KV_REGISTER_CLASS(TFaceGroup, TPersistentObject)
KV_REGISTER_CLASS(TFGVertexIndexList, TFaceGroup)
KV_REGISTER_CLASS(TFGVertexNormalTexIndexList, TFGVertexIndexList)
KV_REGISTER_CLASS(TFGIndexTexCoordList, TFGVertexIndexList)
KV_CLASS_IMPL(TFaceGroups, TPersistentObjectList)

namespace {

// Raises EReadError for the first index of `indices` that is negative or not below `limit`.
void CheckIndexRange(const TIntegerList& indices, int limit, const char* what, const TMeshObject& mesh) {
  // Every load checks every index: one pass without branches, then the search for the message.
  const int32_t* items = indices.List();
  // The unsigned cast turns -1 into 4294967295, so one comparison covers both ends of the range.
  // With a limit of 0 any index is bad, while an empty list passes.
  unsigned bad = 0;  // not bool: the compiler vectorises an unsigned or-reduction, not a bool one
  for (int i = 0; i < indices.Count(); ++i) bad |= unsigned(uint32_t(items[i]) >= uint32_t(limit));  // negatives too
  if (!bad) return;
  for (int i = 0; i < indices.Count(); ++i) {
    int v = items[i];
    // This must reject the same values as the pass above, or a bad index would run off the end of
    // the loop without an error.
    if (v < 0 || v >= limit)
      throw EReadError(Format("Mesh object \"%s\": %s index %d is %d, beyond the %d items", mesh.Name().c_str(),
                              what, i, v, limit));
  }
}

// Appends `n` zero vectors.
void AppendZeros(TAffineVectorList& destination, int n) { destination.AppendZeroed(n); }

}  // namespace

// ---- TFaceGroup

TFaceGroup::TFaceGroup(TFaceGroups* owner) : owner_(owner) {
  if (owner_) owner_->AppendItem(this);
}

// Removing itself keeps the list from holding a pointer to a destroyed group when one is deleted
// on its own.
TFaceGroup::~TFaceGroup() {
  if (owner_) owner_->Remove(this);
}

// Null either when the group is in no list or when its list has no mesh object.
TMeshObject* TFaceGroup::OwnerMeshObject() const { return owner_ ? owner_->Owner() : nullptr; }

// The cache is a plain pointer found by name. SetMaterialName leaves it alone, so after a rename
// it still refers to the old material until this runs again.
void TFaceGroup::PrepareMaterialCache(const TGLMaterialLibrary* library) {
  materialCache_ = materialName_.empty() ? nullptr : TGLMaterialLibrary::FindMaterial(library, materialName_);
}

void TFaceGroup::AppendTriangles(TAffineVectorList*, TAffineVectorList*, TAffineVectorList*) const {}

void TFaceGroup::WriteToArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteToArchive(writer);
  // Any negative index counts as no lightmap and is not stored, so -5 comes back from the archive
  // as -1.
  if (lightmapIndex_ < 0) {
    writer.WriteInteger(0);
    writer.WriteString(materialName_);
  } else {
    writer.WriteInteger(1);
    writer.WriteString(materialName_);
    writer.WriteInteger(lightmapIndex_);
  }
}

void TFaceGroup::ReadFromArchive(TVirtualReader& reader) {
  TPersistentObject::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0 && version != 1) RaiseUnknownArchiveVersion(version);
  materialName_ = reader.ReadString();
  lightmapIndex_ = version == 1 ? reader.ReadInteger() : -1;
}

// ---- TFGVertexIndexList

int TFGVertexIndexList::CornerCount(TFaceGroupMeshMode mode, int count) {
  // Without this, the strip and fan formula would go negative: 1 index would give -3 corners. For
  // 10 indices the results are 9 corners as triangles, 24 as a strip or fan, and 12 as quads.
  if (count < 3) return 0;
  switch (mode) {
    case fgTriangles:
    case fgFlatTriangles: return (count / 3) * 3;
    case fgTriangleStrip:
    case fgTriangleFan: return (count - 2) * 3;
    case fgQuads: return (count / 4) * 6;
  }
  AssertionFailed("Invalid face group mode", __FILE__, __LINE__);
}

void TFGVertexIndexList::AppendIndexed(TFaceGroupMeshMode mode, const TAffineVectorList& source,
                                       TAffineVectorList* destination, const TIntegerList& indices) {
  if (!destination || indices.Count() < 3) return;
  const int count = indices.Count();
  const int n = CornerCount(mode, count);
  // A mesh without normals still gets one zero normal per corner: a strip of 5 indices adds 9
  // zeros beside its 9 positions. Skipping them would shift the normals of every group collected
  // afterwards.
  if (source.Count() == 0) {
    AppendZeros(*destination, n);
    return;
  }
  // Counted from the current size, because the destination may already hold the corners of earlier
  // groups.
  destination->EnsureCapacity(destination->Count() + n);
  const TAffineVector3f* v = source.List();
  const int32_t* ix = indices.List();
  switch (mode) {
    case fgTriangles:
    case fgFlatTriangles:
      // n is already rounded down to whole triangles, so 8 indices append 6 corners and the last
      // two are ignored.
      for (int i = 0; i < n; ++i) destination->AppendVector(v[ix[i]]);
      break;
    case fgTriangleStrip:
      IndexedStripToTriangles(source, indices, *destination);
      break;
    case fgTriangleFan:
      // Every triangle shares the first index: 5 indices give corners (0, 1, 2), (0, 2, 3) and (0,
      // 3, 4).
      for (int i = 2; i < count; ++i) destination->AppendThree(v[ix[0]], v[ix[i - 1]], v[ix[i]]);
      break;
    case fgQuads:
      // Each quad is split along its first and third corners, into (0, 1, 2) and (0, 2, 3). The i
      // + 3 test stops before an incomplete quad, so 6 indices give one quad, matching the 6
      // corners from CornerCount.
      for (int i = 0; i + 3 < count; i += 4) {
        destination->AppendThree(v[ix[i]], v[ix[i + 1]], v[ix[i + 2]]);
        destination->AppendThree(v[ix[i]], v[ix[i + 2]], v[ix[i + 3]]);
      }
      break;
  }
}

// One index list serves all three arrays. A caller that wants only positions can pass null for the
// others, since AppendIndexed skips a null destination.
void TFGVertexIndexList::AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                                         TAffineVectorList* normals) const {
  const TMeshObject& mesh = *OwnerMeshObject();
  AppendIndexed(mode_, mesh.Vertices(), triangles, vertexIndices_);
  AppendIndexed(mode_, mesh.TexCoords(), texCoords, vertexIndices_);
  AppendIndexed(mode_, mesh.Normals(), normals, vertexIndices_);
}

int TFGVertexIndexList::TriangleCount() const {
  const int count = vertexIndices_.Count();
  switch (mode_) {
    case fgTriangles:
    case fgFlatTriangles: return count / 3;
    case fgTriangleStrip:
    // A strip or fan of 0 or 1 indices would otherwise report a negative count.
    case fgTriangleFan: return std::max(count - 2, 0);
    case fgQuads: return count / 2;
  }
  AssertionFailed("Invalid face group mode", __FILE__, __LINE__);
}

void TFGVertexIndexList::ValidateIndices(const TMeshObject& mesh) const {
  CheckIndexRange(vertexIndices_, mesh.Vertices().Count(), "vertex", mesh);
}

void TFGVertexIndexList::WriteToArchive(TVirtualWriter& writer) const {
  TFaceGroup::WriteToArchive(writer);
  writer.WriteInteger(0);
  vertexIndices_.WriteToArchive(writer);
  writer.WriteInteger(mode_);
}

void TFGVertexIndexList::ReadFromArchive(TVirtualReader& reader) {
  TFaceGroup::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  vertexIndices_.ReadFromArchive(reader);
  int mode = reader.ReadInteger();
  // Checked before the cast, because the switches on the mode handle only the five enumerators; a
  // stored 5 is refused here rather than failing later while drawing or collecting.
  if (mode < fgTriangles || mode > fgQuads) throw EReadError(Format("Invalid face group mode %d", mode));
  mode_ = TFaceGroupMeshMode(mode);
}

// ---- TFGVertexNormalTexIndexList

void TFGVertexNormalTexIndexList::AddCorner(int vertexIndex, int normalIndex, int texCoordIndex) {
  // Entries at the same position in the three lists describe one corner, so the lists have to grow
  // together.
  VertexIndices().AppendValue(vertexIndex);
  normalIndices_.AppendValue(normalIndex);
  texCoordIndices_.AppendValue(texCoordIndex);
}

void TFGVertexNormalTexIndexList::AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                                                  TAffineVectorList* normals) const {
  const TMeshObject& mesh = *OwnerMeshObject();
  AppendIndexed(Mode(), mesh.Vertices(), triangles, VertexIndices());
  AppendIndexed(Mode(), mesh.TexCoords(), texCoords, texCoordIndices_);
  AppendIndexed(Mode(), mesh.Normals(), normals, normalIndices_);
}

void TFGVertexNormalTexIndexList::ValidateIndices(const TMeshObject& mesh) const {
  TFGVertexIndexList::ValidateIndices(mesh);
  const int corners = VertexIndices().Count();
  // Empty lists are allowed and longer ones pass; only a partly filled list is refused. With 6
  // corners, 4 normal indices raise the error, while 0 or 8 do not.
  if ((normalIndices_.Count() && normalIndices_.Count() < corners) ||
      (texCoordIndices_.Count() && texCoordIndices_.Count() < corners))
    throw EReadError(Format("Mesh object \"%s\": a face group has fewer normal or texture indices than corners",
                            mesh.Name().c_str()));
  CheckIndexRange(normalIndices_, mesh.Normals().Count(), "normal", mesh);
  CheckIndexRange(texCoordIndices_, mesh.TexCoords().Count(), "texture coordinate", mesh);
}

void TFGVertexNormalTexIndexList::WriteToArchive(TVirtualWriter& writer) const {
  TFGVertexIndexList::WriteToArchive(writer);
  writer.WriteInteger(0);
  normalIndices_.WriteToArchive(writer);
  texCoordIndices_.WriteToArchive(writer);
}

void TFGVertexNormalTexIndexList::ReadFromArchive(TVirtualReader& reader) {
  TFGVertexIndexList::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  normalIndices_.ReadFromArchive(reader);
  texCoordIndices_.ReadFromArchive(reader);
}

// ---- TFGIndexTexCoordList

void TFGIndexTexCoordList::AddCorner(int vertexIndex, float s, float t) {
  texCoords_.AppendXY(s, t);
  VertexIndices().AppendValue(vertexIndex);
}

void TFGIndexTexCoordList::AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                                           TAffineVectorList* normals) const {
  const TMeshObject& mesh = *OwnerMeshObject();
  AppendIndexed(Mode(), mesh.Vertices(), triangles, VertexIndices());
  AppendIndexed(Mode(), mesh.Normals(), normals, VertexIndices());
  // AppendIndexed is not used for the texture coordinates, so the null case it would have handled
  // is dealt with here, after positions and normals are appended.
  if (!texCoords) return;
  const TAffineVector3f* t = texCoords_.List();
  const int count = texCoords_.Count();
  // These coordinates are already stored per corner and are read by position, not through an
  // index. Each case must emit corners in the order AppendIndexed uses for the same mode, or
  // coordinates would land on the wrong vertices.
  switch (Mode()) {
    case fgTriangles:
    case fgFlatTriangles:
      for (int i = 0; i < (count / 3) * 3; ++i) texCoords->AppendVector(t[i]);
      break;
    case fgTriangleStrip:
      StripToTriangles(texCoords_, *texCoords);
      break;
    case fgTriangleFan:
      for (int i = 2; i < count; ++i) texCoords->AppendThree(t[0], t[i - 1], t[i]);
      break;
    default:
      AssertionFailed("Quads are not collected from an index/texture-coordinate face group", __FILE__, __LINE__);
  }
}

void TFGIndexTexCoordList::ValidateIndices(const TMeshObject& mesh) const {
  TFGVertexIndexList::ValidateIndices(mesh);
  // The counts must be equal, because coordinate i belongs to vertex index i and the collected
  // lists would otherwise differ in length.
  if (texCoords_.Count() != VertexIndices().Count())
    throw EReadError(Format("Mesh object \"%s\": a face group has %d texture coordinates for %d corners",
                            mesh.Name().c_str(), texCoords_.Count(), VertexIndices().Count()));
}

void TFGIndexTexCoordList::WriteToArchive(TVirtualWriter& writer) const {
  TFGVertexIndexList::WriteToArchive(writer);
  writer.WriteInteger(0);
  texCoords_.WriteToArchive(writer);
}

void TFGIndexTexCoordList::ReadFromArchive(TVirtualReader& reader) {
  TFGVertexIndexList::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  texCoords_.ReadFromArchive(reader);
}

// ---- TFaceGroups

void TFaceGroups::Clear() {
  FreeOwnedItems<TFaceGroup>(*this);
}

void TFaceGroups::PrepareMaterialCaches(const TGLMaterialLibrary* library) {
  for (int i = 0; i < Count(); ++i) FaceGroupAt(i)->PrepareMaterialCache(library);
}

void TFaceGroups::DropMaterialCaches() {
  for (int i = 0; i < Count(); ++i) FaceGroupAt(i)->DropMaterialCache();
}

void TFaceGroups::AppendTriangles(TAffineVectorList* triangles, TAffineVectorList* texCoords,
                                  TAffineVectorList* normals) const {
  // Groups append in list order to the same destinations, so sorting the list also changes the
  // order of the collected triangles.
  for (int i = 0; i < Count(); ++i) FaceGroupAt(i)->AppendTriangles(triangles, texCoords, normals);
}

void TFaceGroups::SortByMaterial() {
  const TGLMaterialLibrary* library = nullptr;
  // Any missing link leaves the library null. Every cache then becomes null, no group counts as
  // blended, and the order rests on name and lightmap alone.
  if (owner_ && owner_->Owner() && owner_->Owner()->Owner()) library = owner_->Owner()->Owner()->MaterialLibrary();
  PrepareMaterialCaches(library);
  for (int i = 0; i < Count(); ++i) {
    TFaceGroup* group = FaceGroupAt(i);
    group->blendedForSort_ = group->MaterialCache() && group->MaterialCache()->Material()->NeedsBlending();
  }
  // Blending outranks the name, so an opaque "wood" comes before a blended "glass"; two opaque
  // "wood" groups with lightmaps 2 and -1 end up with -1 first. The lightmap indices are compared
  // rather than subtracted, which cannot overflow.
  SortWith([](TObject* a, TObject* b) {
    auto* ga = static_cast<TFaceGroup*>(a);
    auto* gb = static_cast<TFaceGroup*>(b);
    if (ga->blendedForSort_ != gb->blendedForSort_) return ga->blendedForSort_ ? 1 : -1;
    int byName = ga->MaterialName().compare(gb->MaterialName());
    if (byName) return byName < 0 ? -1 : 1;
    return ga->LightmapIndex() < gb->LightmapIndex() ? -1 : ga->LightmapIndex() > gb->LightmapIndex() ? 1 : 0;
  });
}

void TFaceGroups::ReadFromArchive(TVirtualReader& reader) {
  ReadOwnedItems<TFaceGroup>(*this, reader);
}

}  // namespace kv
