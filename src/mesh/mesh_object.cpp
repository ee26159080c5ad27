// Mesh objects and their list: ownership, triangles, extents, normals and archives (drawing is in
// mesh_object_rendering.cpp).
#include "mesh/mesh_object.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "mesh/mesh_utils.h"
#include "mesh/morph_target.h"
#include "mesh/owned_items.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

// An object's mode decides how its vertices become triangles: in threes, as a strip, or through
// its face groups. The list passes calls on to its objects and merges what they return. An object
// constructed with an owner enters that owner's list, and its destructor takes it out again, so
// moving it between lists means changing its owner as well. Normals may be deferred: reads go
// through Normals(), and code that changes normals_ first clears the flag or has them made. Both
// mesh object classes archive their base part first, then a version number and their own fields,
// read back in that order.
KV_REGISTER_CLASS(TBaseMeshObject, TPersistentObject)
KV_REGISTER_CLASS(TMeshObject, TBaseMeshObject)
KV_CLASS_IMPL(TMeshObjectList, TPersistentObjectList)

// ---- TBaseMeshObject

void TBaseMeshObject::Clear() {
  // The flag goes together with the normals: an emptied object has none waiting to be made.
  normalsDeferred_ = false;
  normals_.Clear();
  vertices_.Clear();
}

// Adds to both arguments without resetting them, so a caller can run several objects into one
// mean: objects of 3 and 5 vertices give a count of 8. The count stays 0 if there are no vertices
// at all.
void TBaseMeshObject::AddToBarycenterSum(TAffineVector3f& sum, int& count) const {
  VectorAddAffineInPlace(sum, vertices_.SumItems());
  count += vertices_.Count();
}

void TBaseMeshObject::TranslateVertices(const TAffineVector3f& delta) { vertices_.TranslateItems(delta); }

// Takes the vertices as separate triangles, three by three. A count that is not a multiple of 3
// gives an empty result and leaves the normals list untouched. The result belongs to the caller,
// while normals are appended to what the list already holds.
std::unique_ptr<TAffineVectorList> TBaseMeshObject::CollectTriangles(TAffineVectorList*,
                                                                     TAffineVectorList* normals) const {
  auto result = std::make_unique<TAffineVectorList>();
  if (vertices_.Count() % 3 == 0) {
    result->Assign(&vertices_);
    if (normals) normals->AppendList(&Normals());
  }
  return result;
}

namespace {

// v of length 1, or zero when v has no length: a vertex of no face, or only of faces without area,
// has no direction, and normalising its zero sum would give NaN, which files and lighting cannot
// take.
TAffineVector3f UnitOrZeroNormal(const TAffineVector3f& v) {
  // A zero length makes k infinite, and a NaN in v makes it NaN; the finite test below turns both
  // into the zero vector.
  const float k = 1.0f / std::sqrt(VectorMagnitudeSquaredAffine(v));
  return std::isfinite(k) ? TAffineVector3f{v.x * k, v.y * k, v.z * k} : TAffineVector3f{};
}

}  // namespace

// Sums the unit normals of the faces around each vertex and normalises the sum, so a face counts
// the same whatever its area. Without normalIndices the normals are rebuilt, one per vertex in
// vertex order; with it, new normals are appended and their indices recorded. Every vertex index
// must lie within vertices_, as it is used directly as a subscript.
void TBaseMeshObject::GenerateNormals(const TIntegerList& vertexIndices, uint8_t mode, TIntegerList* normalIndices) {
  KV_ASSERT_MSG(mode == moTriangles || mode == moTriangleStrip, "GenerateNormals: invalid mode");
  const int count = vertexIndices.Count();
  const int32_t* ix = vertexIndices.List();
  const TAffineVector3f* v = vertices_.List();
  // A face without area adds nothing to its corners' normals.
  auto faceNormal = [&](int a, int b, int c) {
    return UnitOrZeroNormal(VectorCrossProductAffine(VectorSubtractAffine(v[b], v[a]), VectorSubtractAffine(v[c], v[a])));
  };
  // A triangle list moves on three indices per face; a strip moves on one, since each further
  // index makes a face with the two before it.
  const int step = mode == moTriangles ? 3 : 1;
  if (!normalIndices) {
    normalsDeferred_ = false;  // replaced whole
    normals_.Clear();
    // The sums below start from these zeros, and a vertex that no face uses keeps its zero normal.
    normals_.AppendZeroed(vertices_.Count());
    TAffineVector3f* n = normals_.List();
    // Face normals are made a block at a time before they are summed: neighbouring faces share
    // vertices, so summing each as it is made would wait on its square root and division.
    constexpr int kBlock = 16;
    TAffineVector3f faces[kBlock];
    for (int first = 0; first + 2 < count; first += kBlock * step) {
      // A face needs the indices i, i + 1 and i + 2, so i stays below count - 2. With 7 indices in
      // triangle mode i takes 0 and 3, and the seventh index is ignored.
      const int end = std::min(first + kBlock * step, count - 2);
      for (int i = first, k = 0; i < end; i += step, ++k) {
        // Every second face of a strip winds the other way, so its last two corners are swapped:
        // indices 0 1 2 3 give faces (0,1,2) and (1,3,2). The parity is that of i in the whole
        // strip, not of k in the block.
        const bool flipped = mode == moTriangleStrip && (i & 1);
        faces[k] = faceNormal(ix[i], ix[flipped ? i + 2 : i + 1], ix[flipped ? i + 1 : i + 2]);
      }
      for (int i = first, k = 0; i < end; i += step, ++k) {
        VectorAddAffineInPlace(n[ix[i]], faces[k]);
        VectorAddAffineInPlace(n[ix[i + 1]], faces[k]);
        VectorAddAffineInPlace(n[ix[i + 2]], faces[k]);
      }
    }
    for (int i = 0; i < normals_.Count(); ++i) n[i] = UnitOrZeroNormal(n[i]);
    return;
  }
  MakeDeferredNormals();  // appended to
  // Taken after the deferred normals are made, so that it counts them: slots from base on belong
  // to this call, and earlier normals are neither summed into nor normalised again.
  const int base = normals_.Count();
  std::vector<int> normalOfVertex(size_t(vertices_.Count()), -1);
  for (int i = 0; i + 2 < count; i += step) {
    int a = ix[i], b = ix[i + 1], c = ix[i + 2];
    if (mode == moTriangleStrip && (i & 1)) std::swap(b, c);
    TAffineVector3f fn = faceNormal(a, b, c);
    for (int corner = i; corner < i + 3; ++corner) {
      int& slot = normalOfVertex[size_t(ix[corner])];
      // The initial -1 is below any base, so a vertex gets its normal at its first corner and
      // later corners share it. Vertices that no face uses get none.
      if (slot < base) slot = normals_.AppendVector(NullVector);
      VectorAddAffineInPlace(normals_[slot], fn);
      // One index is recorded per corner, three per face, even for a strip. In a flipped face they
      // follow the strip's order, not the swapped b and c.
      normalIndices->AppendValue(slot);
    }
  }
  for (int i = base; i < normals_.Count(); ++i) normals_[i] = UnitOrZeroNormal(normals_[i]);
}

void TBaseMeshObject::WriteToArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteToArchive(writer);
  writer.WriteInteger(1);
  writer.WriteString(name_);
  vertices_.WriteToArchive(writer);
  // Normals() rather than normals_, since the member may not hold deferred normals yet.
  Normals().WriteToArchive(writer);
  writer.WriteBoolean(visible_);
}

void TBaseMeshObject::ReadFromArchive(TVirtualReader& reader) {
  TPersistentObject::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version != 0 && version != 1) RaiseUnknownArchiveVersion(version);
  name_ = reader.ReadString();
  vertices_.ReadFromArchive(reader);
  // The normals read next replace any that were still deferred.
  normalsDeferred_ = false;
  normals_.ReadFromArchive(reader);
  // Version 0 has no visibility field; its objects load as visible.
  visible_ = version == 0 ? true : reader.ReadBoolean();
}

// ---- TMeshObject

TMeshObject::TMeshObject() = default;

TMeshObject::TMeshObject(TMeshObjectList* owner) : owner_(owner) {
  if (owner_) owner_->AppendItem(this);
}

TMeshObject::~TMeshObject() {
  // The face groups go while all other members still exist, as members are destroyed only after
  // this body.
  faceGroups_.Clear();
  // Otherwise the owner would keep a pointer to a destroyed object.
  if (owner_) owner_->Remove(this);
}

// Creates the missing lists up to i, so asking for list 2 of an object without any makes 0, 1 and
// 2. The reference survives later growth because each list is held by its own pointer; i must not
// be negative.
TVectorList& TMeshObject::ExtraTexCoordList(int i) {
  while (int(extraTexCoords_.size()) <= i) extraTexCoords_.push_back(std::make_unique<TVectorList>());
  return *extraTexCoords_[size_t(i)];
}

void TMeshObject::SetBinormalTexCoordSet(int set) {
  KV_ASSERT_MSG(set >= 0, "BinormalTexCoordSet must be >= 0");
  binormalTexCoordSet_ = set;
}

void TMeshObject::SetTangentTexCoordSet(int set) {
  KV_ASSERT_MSG(set >= 0, "TangentTexCoordSet must be >= 0");
  tangentTexCoordSet_ = set;
}

void TMeshObject::Clear() {
  TBaseMeshObject::Clear();
  faceGroups_.Clear();
  colors_.Clear();
  texCoords_.Clear();
  lightmapTexCoords_.Clear();
  // The extra lists are emptied but kept, so their number and references to them stay valid.
  for (auto& list : extraTexCoords_) list->Clear();
}

std::unique_ptr<TAffineVectorList> TMeshObject::CollectTriangles(TAffineVectorList* texCoords,
                                                                 TAffineVectorList* normals) const {
  switch (mode_) {
    case moTriangles: {
      // Null is passed for the normals because they are appended below; passing the list here as
      // well could add them twice.
      auto result = TBaseMeshObject::CollectTriangles(nullptr, nullptr);
      if (texCoords) texCoords->AppendList(&texCoords_);
      if (normals) normals->AppendList(&Normals());
      return result;
    }
    case moTriangleStrip: {
      auto result = std::make_unique<TAffineVectorList>();
      // Coordinates and normals go through the same expansion as the vertices, so that corners
      // keep matching.
      StripToTriangles(Vertices(), *result);
      if (texCoords) StripToTriangles(texCoords_, *texCoords);
      if (normals) StripToTriangles(Normals(), *normals);
      return result;
    }
    case moFaceGroups: {
      auto result = std::make_unique<TAffineVectorList>();
      faceGroups_.AppendTriangles(result.get(), texCoords, normals);
      return result;
    }
  }
  AssertionFailed("Invalid mesh object mode", __FILE__, __LINE__);
}

// Incomplete triangles are not counted: 7 vertices make 2 triangles in triangle mode. A strip of 5
// makes 3, and one of fewer than 3 vertices makes 0 rather than a negative number.
int TMeshObject::TriangleCount() const {
  switch (mode_) {
    case moTriangles: return Vertices().Count() / 3;
    case moTriangleStrip: return std::max(Vertices().Count() - 2, 0);
    case moFaceGroups: {
      int sum = 0;
      for (int i = 0; i < faceGroups_.Count(); ++i) sum += faceGroups_.FaceGroupAt(i)->TriangleCount();
      return sum;
    }
  }
  AssertionFailed("Invalid mesh object mode", __FILE__, __LINE__);
}

void TMeshObject::Extents(TAffineVector3f& min, TAffineVector3f& max) const { Vertices().ComputeExtents(min, max); }

// Tests against the bounding box, borders included, not against the surface.
bool TMeshObject::ContainsPoint(const TAffineVector3f& p) const {
  TAffineVector3f min, max;
  Extents(min, max);
  for (int k = 0; k < 3; ++k)
    if (p[k] < min[k] || p[k] > max[k]) return false;
  return true;
}

void TMeshObject::ValidateIndices() const {
  // Face groups are checked whatever the mode: silhouettes and collection may read them.
  for (int i = 0; i < faceGroups_.Count(); ++i) faceGroups_.FaceGroupAt(i)->ValidateIndices(*this);
}

void TMeshObject::ValidateVertices() const {
  // Every load checks every coordinate: one pass without branches over the exponent bits (all
  // ones for an infinity or NaN), then the search for the message.
  const TAffineVectorList& vertices = Vertices();
  if (vertices.Count() == 0) return;  // an empty list has no items to point at
  // Reads the vertices as one run of floats, which relies on a vector being exactly three floats
  // without padding.
  const float* coordinates = &vertices.List()->x;
  const size_t count = size_t(vertices.Count()) * 3;
  constexpr uint32_t kExponent = 0x7f800000;
  unsigned bad = 0;  // not bool: the compiler vectorises an unsigned or-reduction, not a bool one
  for (size_t i = 0; i < count; ++i) bad |= unsigned((std::bit_cast<uint32_t>(coordinates[i]) & kExponent) == kExponent);
  if (!bad) return;
  // Reached only when some coordinate is bad; the first such vertex is the one reported.
  for (int i = 0; i < vertices.Count(); ++i)
    if (const TAffineVector3f& v = vertices[i]; !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      throw EReadError(Format("Mesh object \"%s\": vertex %d is (%g, %g, %g), not a finite point", Name().c_str(), i,
                              double(v.x), double(v.y), double(v.z)));
}

void TMeshObject::WriteToArchive(TVirtualWriter& writer) const {
  TBaseMeshObject::WriteToArchive(writer);
  writer.WriteInteger(2);
  texCoords_.WriteToArchive(writer);
  lightmapTexCoords_.WriteToArchive(writer);
  colors_.WriteToArchive(writer);
  faceGroups_.WriteToArchive(writer);
  writer.WriteInteger(mode_);
  // The reader accepts a size of 1 only, so renderingOptions_ has to stay one byte unless the
  // version and the reader change with it.
  writer.WriteInteger(sizeof(renderingOptions_));
  writer.Write(&renderingOptions_, sizeof(renderingOptions_));
  writer.WriteInteger(int(extraTexCoords_.size()));
  for (auto& list : extraTexCoords_) list->WriteToArchive(writer);
  writer.WriteInteger(binormalTexCoordSet_);
  writer.WriteInteger(tangentTexCoordSet_);
}

void TMeshObject::ReadFromArchive(TVirtualReader& reader) {
  TBaseMeshObject::ReadFromArchive(reader);
  int version = reader.ReadInteger();
  if (version < 0 || version > 2) RaiseUnknownArchiveVersion(version);
  texCoords_.ReadFromArchive(reader);
  if (version >= 1) lightmapTexCoords_.ReadFromArchive(reader);
  else lightmapTexCoords_.Clear();
  colors_.ReadFromArchive(reader);
  faceGroups_.ReadFromArchive(reader);
  int mode = reader.ReadInteger();
  // Checked before the cast, so that mode_ only receives one of the three known modes.
  if (mode < moTriangles || mode > moFaceGroups) throw EReadError(Format("Invalid mesh object mode %d", mode));
  mode_ = TMeshObjectMode(mode);
  int optionsSize = reader.ReadInteger();
  if (optionsSize != 1) throw EReadError(Format("Invalid rendering options size %d", optionsSize));
  reader.Read(&renderingOptions_, 1);
  if (version < 2) return;
  int extraCount = reader.ReadInteger();
  if (extraCount < 0) throw EReadError(Format("Invalid extra texture coordinate count %d", extraCount));
  extraTexCoords_.clear();
  for (int i = 0; i < extraCount; ++i) ExtraTexCoordList(i).ReadFromArchive(reader);
  // Both are read, in the order written, and checked before either member is set. The limit is the
  // one the setters assert.
  int binormal = reader.ReadInteger(), tangent = reader.ReadInteger();
  if (binormal < 0 || tangent < 0) throw EReadError("Negative texture coordinate set");
  binormalTexCoordSet_ = binormal;
  tangentTexCoordSet_ = tangent;
}

// ---- TMeshObjectList

TMeshObject* TMeshObjectList::FindByName(const std::string& name) const {
  // The comparison is exact and case-sensitive; among equal names the first object wins.
  for (int i = 0; i < Count(); ++i)
    if (MeshObjectAt(i)->Name() == name) return MeshObjectAt(i);
  return nullptr;
}

void TMeshObjectList::Clear() {
  // Has to come first, as it calls the objects that are freed next.
  DropMaterialCaches();
  FreeOwnedItems<TMeshObject>(*this);
}

void TMeshObjectList::PrepareMaterialCaches(const TGLMaterialLibrary* library) {
  for (int i = 0; i < Count(); ++i) MeshObjectAt(i)->PrepareMaterialCaches(library);
}

void TMeshObjectList::DropMaterialCaches() {
  for (int i = 0; i < Count(); ++i)
    if (MeshObjectAt(i)) MeshObjectAt(i)->DropMaterialCaches();
}

void TMeshObjectList::PrepareMaterials(TRenderContextInfo& rci) {
  for (int i = 0; i < Count(); ++i)
    if (MeshObjectAt(i)->Visible()) MeshObjectAt(i)->PrepareMaterials(rci);
}

void TMeshObjectList::DrawMeshes(TRenderContextInfo& rci) {
  for (int i = 0; i < Count(); ++i)
    if (MeshObjectAt(i)->Visible()) MeshObjectAt(i)->DrawMesh(rci);
}

void TMeshObjectList::MorphTo(int i) {
  for (int k = 0; k < Count(); ++k) MeshObjectAt(k)->MorphTo(i);
}

void TMeshObjectList::Lerp(int i1, int i2, float factor) {
  for (int k = 0; k < Count(); ++k) MeshObjectAt(k)->Lerp(i1, i2, factor);
}

// The smallest count among the objects, so that an index below it exists in each one counted.
// Negative counts are left out: 5, -1 and 3 give 3. With no object to count the result is 0.
int TMeshObjectList::MorphTargetCount() const {
  int result = std::numeric_limits<int>::max();
  for (int k = 0; k < Count(); ++k)
    if (const int count = MeshObjectAt(k)->MorphTargetCount(); count >= 0) result = std::min(result, count);
  return result == std::numeric_limits<int>::max() ? 0 : result;
}

void TMeshObjectList::Extents(TAffineVector3f& min, TAffineVector3f& max) const {
  // Starts inside out so that the first box replaces both corners. An empty list returns these
  // starting values, with min above max.
  min = {1e30f, 1e30f, 1e30f};
  max = {-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < Count(); ++i) {
    TAffineVector3f lo, hi;
    MeshObjectAt(i)->Extents(lo, hi);
    for (int k = 0; k < 3; ++k) {
      min[k] = std::min(min[k], lo[k]);
      max[k] = std::max(max[k], hi[k]);
    }
  }
}

void TMeshObjectList::TranslateAll(const TAffineVector3f& delta) {
  for (int i = 0; i < Count(); ++i) MeshObjectAt(i)->TranslateVertices(delta);
}

std::unique_ptr<TAffineVectorList> TMeshObjectList::CollectTriangles(TAffineVectorList* texCoords,
                                                                     TAffineVectorList* normals) const {
  auto result = std::make_unique<TAffineVectorList>();
  // The temporary list lives until the end of the statement, long enough to be appended. Each
  // object adds to the same texCoords and normals, in list order.
  for (int i = 0; i < Count(); ++i) result->AppendList(MeshObjectAt(i)->CollectTriangles(texCoords, normals).get());
  return result;
}

int TMeshObjectList::TriangleCount() const {
  int sum = 0;
  for (int i = 0; i < Count(); ++i) sum += MeshObjectAt(i)->TriangleCount();
  return sum;
}

void TMeshObjectList::InvalidatePreparedArrays() {
  for (int i = 0; i < Count(); ++i) MeshObjectAt(i)->InvalidatePreparedArrays();
}

void TMeshObjectList::ValidateIndices() const {
  for (int i = 0; i < Count(); ++i) MeshObjectAt(i)->ValidateIndices();
}

// Moves the objects over without copying them. The other list must not be this one, as the loop
// would then chase its own growing count.
void TMeshObjectList::TakeItemsOf(TMeshObjectList& other) {
  for (int i = 0; i < other.Count(); ++i) {
    // From here on the object's destructor removes it from this list instead of the former one.
    other.MeshObjectAt(i)->SetOwner(this);
    AppendItem(other.MeshObjectAt(i));
  }
  // The base class's Clear is named on purpose: this class's own would free the objects just taken
  // over.
  other.TPersistentObjectList::Clear();
}

void TMeshObjectList::ReadFromArchive(TVirtualReader& reader) {
  ReadOwnedItems<TMeshObject>(*this, reader);
  // A second pass once the whole list is read; the cast gives null for other kinds of object,
  // which are passed over.
  for (int i = 0; i < Count(); ++i)
    if (auto* skeletal = dynamic_cast<TSkeletonMeshObject*>(MeshObjectAt(i))) skeletal->PrepareReferenceMeshes();
}

}  // namespace kv
