// TGLBaseMesh: the scene object that holds mesh objects, loads and saves them through the
// model-format registry, scales and centres them after a load, draws them with its material and
// lightmap libraries, and answers extents, ray casts and silhouettes over their triangles.
// TGLFreeForm: the static mesh, with an optional triangle octree for sphere sweeps.
#pragma once
#include <memory>
#include <string>

#include "core/material/material_library.h"
#include "core/persist/coordinates.h"
#include "core/scene/scene_object_kinds.h"
#include "mesh/mesh_object.h"
#include "mesh/skeleton.h"
#include "mesh/vector_file.h"

namespace kv {

class TGLBaseMeshConnectivity;
class TOctree;

enum TMeshAutoCentering : uint8_t { macCenterX = 1, macCenterY = 2, macCenterZ = 4, macUseBarycenter = 8 };
using TMeshAutoCenterings = uint8_t;

// What loads left out of their files, for tools that report it.
struct TModelLoadOmissions {
  int skippedRecords = 0;   // records of kinds a mesh does not hold (an OBJ file's lines and points)
  int droppedPolygons = 0;  // polygons a reader left without triangles (all corners on a line, crossing edges)
};

class TGLBaseMesh : public TGLCustomSceneObject {
  KV_CLASS(TGLBaseMesh)
public:
  explicit TGLBaseMesh(TComponent* owner = nullptr);
  ~TGLBaseMesh() override;

  TMeshObjectList& MeshObjects() { return meshObjects_; }
  const TMeshObjectList& MeshObjects() const { return meshObjects_; }
  // The bones and frames that pose the skeletal mesh objects; emptied before every load.
  TSkeleton& Skeleton() { return skeleton_; }
  const TSkeleton& Skeleton() const { return skeleton_; }

  // ---- Loading and saving (the format is chosen by the file name's extension) ----
  // Opens the file and loads it; LastLoadedFilename := name on success. Nothing for an empty name.
  virtual void LoadModelFile(const std::string& fileName);
  // Replaces the mesh objects and skeleton with what the format reads from `stream`, then auto-scales,
  // auto-centres and calls MeshLoaded. An unknown extension raises EInvalidVectorFile and leaves
  // the mesh as it was; a reader's failure names the file and leaves the mesh empty.
  virtual void LoadModelStream(const std::string& fileName, TStream& stream);
  // As loading, but the mesh objects read are added to the existing ones; no scaling or centring.
  virtual void AppendModelFile(const std::string& fileName);
  virtual void AppendModelStream(const std::string& fileName, TStream& stream);
  // Writes the mesh objects in the format of the name's extension (which must support writing).
  virtual void SaveModelFile(const std::string& fileName);
  virtual void SaveModelStream(const std::string& fileName, TStream& stream);
  const std::string& LastLoadedFilename() const { return lastLoadedFilename_; }
  // Counted by the readers since the last load that replaced the mesh objects (appends add to it).
  TModelLoadOmissions& LoadOmissions() { return loadOmissions_; }
  const TModelLoadOmissions& LoadOmissions() const { return loadOmissions_; }

  // ---- Settings ----
  TMeshNormalsOrientation NormalsOrientation() const { return normalsOrientation_; }
  void SetNormalsOrientation(TMeshNormalsOrientation orientation);
  TGLMaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
  void SetMaterialLibrary(TGLMaterialLibrary* library);
  TGLMaterialLibrary* LightmapLibrary() const { return lightmapLibrary_; }
  void SetLightmapLibrary(TGLMaterialLibrary* library);
  bool UseMeshMaterials() const { return useMeshMaterials_; }
  void SetUseMeshMaterials(bool use);
  bool OverlaySkeleton() const { return overlaySkeleton_; }
  void SetOverlaySkeleton(bool overlay);
  bool IgnoreMissingTextures() const { return ignoreMissingTextures_; }
  void SetIgnoreMissingTextures(bool ignore) { ignoreMissingTextures_ = ignore; }
  // Where the files a model names (its textures, skins, animations) are found: the resolver the
  // mesh's owner gave, which outlives the mesh, else the process's folder resolver.
  const TContentPathResolver& ContentPaths() const;
  void SetContentPaths(const TContentPathResolver* resolver) { contentPaths_ = resolver; }
  TMeshAutoCenterings AutoCentering() const { return autoCentering_; }
  void SetAutoCentering(TMeshAutoCenterings centering) { autoCentering_ = centering; }
  // Factors applied to the vertices after each load; (1, 1, 1) by default.
  TGLCoordinates& AutoScaling() { return autoScaling_; }

  // ---- Queries (object space) ----
  // Bounds of all mesh objects, visible or not (+inf / -inf when empty).
  void MeshExtents(TAffineVector3f& min, TAffineVector3f& max) const;
  // Mean of all vertices; (0, 0, 0) without vertices.
  TAffineVector3f MeshBarycenter() const;
  TVector4f HalfExtentsUnscaled() override;
  TVector4f CenterAbsolutePosition() override;
  // The nearest hit of the ray (world space) on the mesh's triangles, point and normal in world
  // space (the normal negated for mnoInvert).
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                    TVector4f* intersectNormal = nullptr) override;
  // From the mesh's connectivity, built on first use and kept until the geometry changes.
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters) override;
  // True for meshes whose vertices move from frame to frame (actors): their connectivity computes
  // face normals at each silhouette instead of once.
  virtual bool VerticesAnimated() const { return false; }
  // The kept connectivity, built on first use.
  TGLBaseMeshConnectivity& Connectivity();

  // ---- Change control and drawing ----
  // Drops the half-extents, material caches, prepared arrays and connectivity, then the base.
  void StructureChanged() override;
  void PrepareMaterialCaches();
  void DropMaterialCaches();
  virtual void PrepareMaterials(TRenderContextInfo& rci);
  void EmitGeometry(TRenderContextInfo& rci) override;
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
  void FreeDisplayList() override;
  void Notification(TComponent* component, TOperation operation) override;
  // From another mesh: settings, library references, a copy of the skeleton (posed with its current
  // frame) and of the mesh objects.
  void Assign(const TPersistent* source) override;

protected:
  // Gives the format object the mesh's settings before it reads or writes.
  virtual void ConfigureReader(TVectorFile& file);
  // Runs after every load or append: invalidates the geometry.
  virtual void MeshLoaded();
  virtual void ApplyAutoCentering();
  virtual void ApplyAutoScaling();

private:
  // Reads `stream` into the mesh objects with the format of `fileName` (checked before anything
  // changes); with `replace` the old mesh objects go first.
  void ReadModel(const std::string& fileName, TStream& stream, bool replace);
  std::unique_ptr<TVectorFile> NewFormatObject(const std::string& fileName);

  // Held in place: every mesh has them, and each load makes and frees a mesh.
  TMeshObjectList meshObjects_;
  TSkeleton skeleton_;
  TGLCoordinates autoScaling_;
  std::unique_ptr<TGLBaseMeshConnectivity> connectivity_;
  TMeshNormalsOrientation normalsOrientation_ = mnoDefault;
  TGLMaterialLibrary* materialLibrary_ = nullptr;
  TGLMaterialLibrary* lightmapLibrary_ = nullptr;
  const TContentPathResolver* contentPaths_ = nullptr;
  TVector4f halfExtentsCache_{-1, 0, 0, 0};
  bool useMeshMaterials_ = true;
  bool overlaySkeleton_ = false;
  bool ignoreMissingTextures_ = false;
  bool materialCachesPrepared_ = false;
  TMeshAutoCenterings autoCentering_ = 0;
  std::string lastLoadedFilename_;
  TModelLoadOmissions loadOmissions_;
};

// The static mesh.
class TGLFreeForm : public TGLBaseMesh {
  KV_CLASS(TGLFreeForm)
public:
  explicit TGLFreeForm(TComponent* owner = nullptr);
  ~TGLFreeForm() override;
  TOctree* OctreeRef() const { return octree_.get(); }
  // (Re)builds the octree at `depth` from the mesh's triangles and extents, in object space; it
  // does not follow later changes of the mesh.
  void PrepareOctree(int depth);
  // The moving sphere (world space start and direction, local units for velocity and radius)
  // against the octree; the nearest touch in world space. Asserts "Octree must have been prepared
  // and setup before use." without an octree.
  bool OctreeSweepSphere(const TVector4f& rayStart, const TVector4f& rayVector, float velocity, float radius,
                         TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr);

private:
  std::unique_ptr<TOctree> octree_;
};

}  // namespace kv
