// TGLBaseMesh and TGLFreeForm: loading, settings, queries, drawing.
#include "mesh/base_mesh.h"

#include <limits>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/math/matrix_geometry.h"
#include "core/math/ray_casts.h"
#include "core/persist/application_file_io.h"
#include "core/scene/scene_graph.h"
#include "mesh/connectivity.h"
#include "mesh/octree.h"
#include "mesh/skeleton.h"
#include "platform/assertion.h"
#include "platform/content_path.h"
#include "platform/scope_exit.h"

namespace kv {

// Loads a mesh through a format reader, adjusts its vertices, draws it and answers extent, ray and
// sphere queries. Loading and appending both run ReadModel and then MeshLoaded, which leads to
// StructureChanged. That call discards what was derived from the geometry (half extents,
// connectivity, material caches, prepared arrays), so code that changes vertices by another path
// must make it too. Ray and sphere queries work in local space and convert their results to world
// space. Material caches are rebuilt at the next draw that needs them.
KV_REGISTER_CLASS(TGLBaseMesh, TGLCustomSceneObject)
KV_REGISTER_CLASS(TGLFreeForm, TGLBaseMesh)

TGLBaseMesh::TGLBaseMesh(TComponent* owner)
    : TGLCustomSceneObject(owner),
      meshObjects_(this),
      skeleton_(this),
      autoScaling_(this, TVector4f{1, 1, 1, 0}, csPoint) {
  SetObjectStyle(ObjectStyle() | osResetsStateCache);
}

TGLBaseMesh::~TGLBaseMesh() {
  // The connectivity was built on this mesh and the material caches belong to its mesh objects, so
  // both go while those members still exist. The libraries must then forget this mesh, or they
  // would notify a destroyed object.
  connectivity_.reset();
  DropMaterialCaches();
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
  if (lightmapLibrary_) lightmapLibrary_->RemoveFreeNotification(this);
}

// ---- loading and saving

std::unique_ptr<TVectorFile> TGLBaseMesh::NewFormatObject(const std::string& fileName) {
  const TClassInfo* cls = ModelFormatRegistry().ClassForFileName(fileName);
  KV_ASSERT_MSG(cls->Create, "Model formats must be creatable classes");
  std::unique_ptr<TVectorFile> file(static_cast<TVectorFile*>(cls->Create(this)));
  file->SetResourceName(fileName);
  // Runs before the reader is used, for saving as well as loading. An actor overrides it to let
  // the reader fill its animations.
  ConfigureReader(*file);
  return file;
}

void TGLBaseMesh::ConfigureReader(TVectorFile& file) { file.SetNormalsOrientation(normalsOrientation_); }

// With replace the old content is gone before reading starts, so a failed load leaves no mesh
// objects. Without it, firstNew separates old from new: if 3 objects exist and the reader adds 2
// before throwing, objects 4 and 3 are deleted and 0 to 2 stay. Going backwards keeps the
// remaining indices valid.
void TGLBaseMesh::ReadModel(const std::string& fileName, TStream& stream, bool replace) {
  std::unique_ptr<TVectorFile> file = NewFormatObject(fileName);  // an unknown extension changes nothing
  if (replace) {
    meshObjects_.Clear();
    skeleton_.Clear();
    loadOmissions_ = {};
  }
  const int firstNew = meshObjects_.Count();
  TGLSceneGraph* scene = Scene();
  if (scene) scene->SuspendUpdates();
  // Resumes on the normal and the throwing path alike. The scene pointer is fetched once, so the
  // suspended scene is the one resumed.
  TScopeExit resume([&] {
    if (scene) scene->ResumeUpdates();
  });
  try {
    file->LoadDataFromStream(stream);
    // Only the new objects are checked; a failed check lands in the catch below and removes them
    // like a failed read.
    for (int i = firstNew; i < meshObjects_.Count(); ++i) {
      meshObjects_.MeshObjectAt(i)->ValidateIndices();
      meshObjects_.MeshObjectAt(i)->ValidateVertices();
    }
  } catch (...) {
    // What a failed reader left is incomplete and unchecked: it goes, so nothing draws it.
    // Each taken off the list before it goes: a mesh object leaving by itself searches the list.
    for (int i = meshObjects_.Count() - 1; i >= firstNew; --i) {
      TMeshObject* object = meshObjects_.MeshObjectAt(i);
      meshObjects_.Delete(i);
      object->SetOwner(nullptr);
      delete object;
    }
    // Needed here because the rethrown exception keeps the caller from reaching MeshLoaded.
    StructureChanged();
    RethrowNamingFile(fileName);
  }
}

void TGLBaseMesh::LoadModelFile(const std::string& fileName) {
  // Cleared first, so after a failed load the name does not claim a model that is not there. An
  // empty name only clears it and leaves the mesh as it is.
  lastLoadedFilename_.clear();
  if (fileName.empty()) return;
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadModelStream(fileName, *stream);
  lastLoadedFilename_ = fileName;
}

void TGLBaseMesh::LoadModelStream(const std::string& fileName, TStream& stream) {
  lastLoadedFilename_.clear();
  if (fileName.empty()) return;
  ReadModel(fileName, stream, true);
  lastLoadedFilename_ = fileName;
  // Scaling comes first because the centering offset is measured on the scaled vertices: x from 0
  // to 10 scaled by 2 spans 0 to 20 and needs an offset of -10. MeshLoaded comes last, so its
  // StructureChanged covers both edits.
  ApplyAutoScaling();
  ApplyAutoCentering();
  MeshLoaded();
}

void TGLBaseMesh::AppendModelFile(const std::string& fileName) {
  if (fileName.empty()) return;
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  AppendModelStream(fileName, *stream);
}

void TGLBaseMesh::AppendModelStream(const std::string& fileName, TStream& stream) {
  if (fileName.empty()) return;
  ReadModel(fileName, stream, false);
  // No scaling or centering here: both work on all mesh objects and would change the ones loaded
  // earlier a second time.
  MeshLoaded();
}

void TGLBaseMesh::SaveModelFile(const std::string& fileName) {
  if (fileName.empty()) return;
  NewFormatObject(fileName)->SaveDataToFile(fileName);  // checks the extension before creating
}

void TGLBaseMesh::SaveModelStream(const std::string& fileName, TStream& stream) {
  if (fileName.empty()) return;
  NewFormatObject(fileName)->SaveDataToStream(stream);
}

void TGLBaseMesh::MeshLoaded() { StructureChanged(); }

void TGLBaseMesh::ApplyAutoScaling() {
  const TAffineVector3f factors = autoScaling_.AsAffineVector();
  if (factors == TAffineVector3f{1, 1, 1}) return;
  for (int i = 0; i < meshObjects_.Count(); ++i) meshObjects_.MeshObjectAt(i)->Vertices().MultiplyByVector(factors);
}

void TGLBaseMesh::ApplyAutoCentering() {
  // macUseBarycenter wins over the axis flags. Otherwise each flagged axis is centered on its own:
  // x from -2 to 6 gives an offset of -2 and ends up as -4 to 4.
  if (autoCentering_ == 0) return;
  TAffineVector3f offset;
  if (autoCentering_ & macUseBarycenter) {
    offset = VectorOppositeAffine(MeshBarycenter());
  } else {
    TAffineVector3f min, max;
    MeshExtents(min, max);
    const uint8_t axisFlags[3] = {macCenterX, macCenterY, macCenterZ};
    for (int k = 0; k < 3; ++k)
      if (autoCentering_ & axisFlags[k]) offset[k] = -(min[k] + max[k]) / 2;
  }
  meshObjects_.TranslateAll(offset);
}

// ---- settings

void TGLBaseMesh::SetNormalsOrientation(TMeshNormalsOrientation orientation) {
  if (orientation == normalsOrientation_) return;
  normalsOrientation_ = orientation;
  StructureChanged();
}

void TGLBaseMesh::SetMaterialLibrary(TGLMaterialLibrary* library) {
  if (library == materialLibrary_) return;
  // The old library must still be set during these steps: FreeDisplayList frees the texture
  // handles of whatever materialLibrary_ points to. Only then is the pointer replaced. nullptr
  // detaches the mesh.
  DropMaterialCaches();
  if (materialLibrary_) {
    FreeDisplayList();
    materialLibrary_->RemoveFreeNotification(this);
  }
  materialLibrary_ = library;
  if (materialLibrary_) materialLibrary_->FreeNotification(this);
  StructureChanged();
}

const TContentPathResolver& TGLBaseMesh::ContentPaths() const {
  return contentPaths_ ? *contentPaths_ : GameContentPaths();
}

void TGLBaseMesh::SetLightmapLibrary(TGLMaterialLibrary* library) {
  if (library == lightmapLibrary_) return;
  if (lightmapLibrary_) {
    // As with the material library, this has to run before the pointer changes, so that the old
    // library's texture handles are freed.
    FreeDisplayList();
    lightmapLibrary_->RemoveFreeNotification(this);
  }
  lightmapLibrary_ = library;
  if (lightmapLibrary_) lightmapLibrary_->FreeNotification(this);
  StructureChanged();
}

void TGLBaseMesh::SetUseMeshMaterials(bool use) {
  if (use == useMeshMaterials_) return;
  if (!use) DropMaterialCaches();
  useMeshMaterials_ = use;
  StructureChanged();
}

void TGLBaseMesh::SetOverlaySkeleton(bool overlay) {
  if (overlay == overlaySkeleton_) return;
  overlaySkeleton_ = overlay;
  // The mesh itself is unchanged, so the caches that StructureChanged would drop are kept.
  SignalChange(this);
}

void TGLBaseMesh::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    if (component == materialLibrary_) SetMaterialLibrary(nullptr);
    else if (component == lightmapLibrary_) SetLightmapLibrary(nullptr);
  }
  TGLCustomSceneObject::Notification(component, operation);
}

void TGLBaseMesh::Assign(const TPersistent* source) {
  if (auto* mesh = dynamic_cast<const TGLBaseMesh*>(source)) {
    // The plain settings are written directly, since one StructureChanged at the end serves them
    // all. The libraries go through their setters, which also move the free notifications.
    normalsOrientation_ = mesh->normalsOrientation_;
    SetMaterialLibrary(mesh->materialLibrary_);
    SetLightmapLibrary(mesh->lightmapLibrary_);
    useMeshMaterials_ = mesh->useMeshMaterials_;
    overlaySkeleton_ = mesh->overlaySkeleton_;
    ignoreMissingTextures_ = mesh->ignoreMissingTextures_;
    autoCentering_ = mesh->autoCentering_;
    autoScaling_.Assign(&mesh->autoScaling_);
    // The skeleton first: the skeletal mesh objects build their rest space against its bones, posed
    // as the source's are (its vertices are in that pose; the archive holds no current frame).
    skeleton_.Assign(&mesh->skeleton_);
    if (const TSkeletonFrame* pose = mesh->skeleton_.PoseFrame()) skeleton_.SetCurrentFrame(*pose);
    skeleton_.RootBones().PrepareGlobalMatrices();
    // Passing through an archive string gives this mesh its own copies of the mesh objects, with
    // none shared with the source.
    meshObjects_.LoadArchiveFromString(mesh->meshObjects_.SaveArchiveToString());
    StructureChanged();
  }
  TGLCustomSceneObject::Assign(source);
}

// ---- queries

void TGLBaseMesh::MeshExtents(TAffineVector3f& min, TAffineVector3f& max) const {
  // Starting from an inverted infinite box lets the first object's corners replace every bound
  // without a special case.
  const float inf = std::numeric_limits<float>::infinity();
  min = {inf, inf, inf};
  max = {-inf, -inf, -inf};
  for (int i = 0; i < meshObjects_.Count(); ++i) {
    TAffineVector3f lo, hi;
    meshObjects_.MeshObjectAt(i)->Extents(lo, hi);
    for (int k = 0; k < 3; ++k) {
      min[k] = std::min(min[k], lo[k]);
      max[k] = std::max(max[k], hi[k]);
    }
  }
}

TAffineVector3f TGLBaseMesh::MeshBarycenter() const {
  TAffineVector3f sum;
  int count = 0;
  // Sum and count run on across the objects, so one that adds 100 to the count weighs ten times as
  // much as one that adds 10. A count of zero returns early to avoid the division.
  for (int i = 0; i < meshObjects_.Count(); ++i) meshObjects_.MeshObjectAt(i)->AddToBarycenterSum(sum, count);
  if (count == 0) return {};
  return VectorScaleAffine(sum, 1.0f / float(count));
}

TVector4f TGLBaseMesh::HalfExtentsUnscaled() {
  // A negative x marks the cache as empty, which is what StructureChanged writes. For x from -2 to
  // 6 the result is 3 - (-1) = 4.
  if (halfExtentsCache_.x < 0) {
    TAffineVector3f min, max;
    meshObjects_.Extents(min, max);
    // Halved before the difference, which could pass the largest float (the same bits otherwise).
    halfExtentsCache_ = {max.x / 2 - min.x / 2, max.y / 2 - min.y / 2, max.z / 2 - min.z / 2, 0};
  }
  return halfExtentsCache_;
}

TVector4f TGLBaseMesh::CenterAbsolutePosition() {
  TAffineVector3f min, max;
  meshObjects_.Extents(min, max);
  // Halving before adding keeps the sum of two large coordinates from overflowing. The w of 1
  // makes it a point, so the object's position is included.
  return LocalToWorld({min.x / 2 + max.x / 2, min.y / 2 + max.y / 2, min.z / 2 + max.z / 2, 1});
}

bool TGLBaseMesh::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                               TVector4f* intersectNormal) {
  // Every triangle is tested, so the cost grows with the whole mesh at each call.
  std::unique_ptr<TAffineVectorList> triangles = meshObjects_.CollectTriangles();
  const TMatrix toLocal = InvAbsoluteMatrix();
  const TVector4f localStart = VectorTransform(rayStart, toLocal);
  const TVector4f localVector = VectorTransform(rayVector, toLocal);
  // Negative means no hit yet. All hits lie on one ray, so comparing squared local distances is
  // enough to find the nearest; of two equal ones the first stays.
  float best = -1;
  TVector4f bestPoint, bestNormal;
  const TAffineVector3f* v = triangles->List();
  // Three vertices form a triangle; the bound i + 2 leaves out an incomplete group at the end.
  for (int i = 0; i + 2 < triangles->Count(); i += 3) {
    TVector4f point, normal;
    if (!RayCastTriangle(localStart, localVector, v[i], v[i + 1], v[i + 2], &point, &normal)) continue;
    const float d = VectorDistanceSquaredXYZ(localStart, point);
    if (best < 0 || d < best) {
      best = d;
      bestPoint = point;
      bestNormal = normal;
    }
  }
  if (best < 0) return false;
  if (intersectPoint) *intersectPoint = LocalToWorld(bestPoint);
  // The normal gets w 0, so the matrix's translation does not enter. mnoInvert turns it to the
  // other side.
  if (intersectNormal) {
    *intersectNormal = VectorTransform(TVector4f{bestNormal.x, bestNormal.y, bestNormal.z, 0}, AbsoluteMatrixRef());
    if (normalsOrientation_ == mnoInvert) *intersectNormal = VectorOpposite(*intersectNormal);
  }
  return true;
}

TGLBaseMeshConnectivity& TGLBaseMesh::Connectivity() {
  // Built on first use and kept until StructureChanged resets it, so callers must not hold the
  // reference across a change of the mesh.
  if (!connectivity_) connectivity_ = std::make_unique<TGLBaseMeshConnectivity>(*this);
  return *connectivity_;
}

std::unique_ptr<TGLSilhouette> TGLBaseMesh::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  std::unique_ptr<TGLSilhouette> silhouette;
  Connectivity().MakeSilhouette(parameters, silhouette, false);
  return silhouette;
}

// ---- change control and drawing

void TGLBaseMesh::StructureChanged() {
  halfExtentsCache_.x = -1;
  connectivity_.reset();
  DropMaterialCaches();
  meshObjects_.InvalidatePreparedArrays();
  TGLCustomSceneObject::StructureChanged();
}

void TGLBaseMesh::PrepareMaterialCaches() {
  DropMaterialCaches();
  meshObjects_.PrepareMaterialCaches(materialLibrary_);
  materialCachesPrepared_ = true;
}

void TGLBaseMesh::DropMaterialCaches() {
  // The flag makes repeated calls cheap, and StructureChanged and the setters rely on that.
  if (!materialCachesPrepared_) return;
  meshObjects_.DropMaterialCaches();
  materialCachesPrepared_ = false;
}

void TGLBaseMesh::PrepareMaterials(TRenderContextInfo& rci) {
  meshObjects_.PrepareMaterials(rci);
  if (lightmapLibrary_) lightmapLibrary_->Materials()->PrepareTextures();
}

void TGLBaseMesh::EmitGeometry(TRenderContextInfo& rci) { meshObjects_.DrawMeshes(rci); }

void TGLBaseMesh::FreeDisplayList() {
  if (materialLibrary_) materialLibrary_->FreeTextureHandles();
  if (lightmapLibrary_) lightmapLibrary_->FreeTextureHandles();
  TGLCustomSceneObject::FreeDisplayList();
}

void TGLBaseMesh::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  // The scope exit restores the mapping after the children are drawn too, and also when drawing
  // throws.
  if (lightmapLibrary_) DisableSecondTextureUnitMapping();
  TScopeExit allowSecondUnit([&] {
    if (lightmapLibrary_) EnableSecondTextureUnitMapping();
  });
  if (drawSelf) {
    // Remembered once so that the two flips pair up and the front face setting ends as it began.
    const bool invert = normalsOrientation_ == mnoInvert && rci.glStates;
    if (invert) rci.glStates->FlipFrontFace();
    // Such a pass needs the shape alone: no material is applied and the library fields of rci are
    // left untouched.
    if (rci.ignoreMaterials) {
      DrawGeometry(rci);
    } else {
      if (useMeshMaterials_ && materialLibrary_) {
        if (!materialCachesPrepared_) PrepareMaterialCaches();
        rci.meshMaterialLibrary = materialLibrary_;
      } else {
        rci.meshMaterialLibrary = nullptr;
      }
      rci.meshLightmapLibrary = lightmapLibrary_;
      // Preparation is due when geometry is emitted directly, or when there is no valid display
      // list and the object is not drawn directly. With a valid list and directGeometry false it
      // is skipped.
      if (rci.directGeometry || (!HasValidDisplayList() && !(ObjectStyle() & osDirectDraw))) PrepareMaterials(rci);
      Material()->PrepareRender(rci);
      // Drawn at least once, then again for as long as FinishRender asks for another pass.
      do DrawGeometry(rci);
      while (Material()->FinishRender(rci));
      // Cleared before the children are drawn, so they do not pick up this mesh's libraries from
      // the shared context.
      rci.meshMaterialLibrary = nullptr;
      rci.meshLightmapLibrary = nullptr;
    }
    if (invert) rci.glStates->FlipFrontFace();
  }
  if (drawChildren && ChildCount() > 0) DrawChildren(0, ChildCount() - 1, rci);
}

// ---- TGLFreeForm

TGLFreeForm::TGLFreeForm(TComponent* owner) : TGLBaseMesh(owner) {}

TGLFreeForm::~TGLFreeForm() = default;

// The tree is built from the triangles and local extents of this moment. Call it again after the
// geometry changes, or sweeps will test the old shape; a repeated call releases the previous tree
// first.
void TGLFreeForm::PrepareOctree(int depth) {
  if (!octree_) octree_ = std::make_unique<TOctree>();
  TAffineVector3f min, max;
  MeshExtents(min, max);
  std::unique_ptr<TAffineVectorList> triangles = MeshObjects().CollectTriangles();
  octree_->ReleaseTree();
  octree_->Build(min, max, *triangles, depth);
}

bool TGLFreeForm::OctreeSweepSphere(const TVector4f& rayStart, const TVector4f& rayVector, float velocity,
                                    float radius, TVector4f* intersectPoint, TVector4f* intersectNormal) {
  KV_ASSERT_MSG(octree_, "Octree must have been prepared and setup before use.");
  const TMatrix toLocal = InvAbsoluteMatrix();
  const TVector4f localStart = VectorTransform(rayStart, toLocal);
  const TVector4f localVector = VectorTransform(rayVector, toLocal);
  // The octree works in local space and writes local results into the caller's variables, which
  // are then converted in place. On a miss the conversion is skipped.
  if (!octree_->SweepSphere(localStart, localVector, velocity, radius, intersectPoint, intersectNormal)) return false;
  if (intersectPoint) *intersectPoint = LocalToWorld(*intersectPoint);
  if (intersectNormal) {
    *intersectNormal = VectorTransform(*intersectNormal, AbsoluteMatrixRef());
    if (NormalsOrientation() == mnoInvert) *intersectNormal = VectorOpposite(*intersectNormal);
  }
  return true;
}

}  // namespace kv
