// TGLTerrainRenderer: an unbounded height-map terrain. Every frame it covers the area around the
// camera with square tiles from its height-data source, keeps a ROAM patch per tile it has drawn,
// draws the tiles in the frustum front to back (refined for the viewer and batched, or at full
// detail near the camera), and lets go of the tiles it no longer needs. It answers height queries
// and ray casts against the surface.
//
// Local frame: sample (x, y) of the source lies at local (x, y); local z is the 16-bit height / 128
// (32767 is about 256). Scale and the absolute matrix place the frame in the world.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/scene/scene_object_kinds.h"
#include "world/roam_patch.h"

namespace kv {

class THeightDataSource;
class THeightData;
class TGLMaterialLibrary;

enum TTerrainHighResStyle : uint8_t { hrsFullGeometry, hrsTesselated };
enum TTerrainOcclusionTesselate : uint8_t { totTesselateAlways, totTesselateIfVisible };

class TGLTerrainRenderer : public TGLSceneObject {
  KV_CLASS(TGLTerrainRenderer)
public:
  static constexpr int kBucketCount = 512;
  using TGetTerrainBoundsEvent = std::function<void(float& l, float& t, float& r, float& b)>;
  using TPatchPostRenderEvent = std::function<void(TRenderContextInfo& rci, const std::vector<TGLROAMPatch*>& patches)>;
  using THeightDataPostRenderEvent =
      std::function<void(TRenderContextInfo& rci, const std::vector<THeightData*>& heightDatas)>;

  explicit TGLTerrainRenderer(TComponent* owner = nullptr);
  // Lets go of every tile first.
  ~TGLTerrainRenderer() override;

  THeightDataSource* HeightDataSource() const { return heightDataSource_; }
  // A change lets go of every tile and clears the old source's cache ("ERR: HeightData still in
  // use" while another user holds one of its tiles); the source is held with free notification.
  void SetHeightDataSource(THeightDataSource* source);
  int32_t TileSize() const { return tileSize_; }
  // Rounded up to a power of two within 8..kMaxTileSize (a tile holds (size + 1)^2 heights: a table's
  // 100000 would ask for tens of gigabytes); lets go of every tile.
  void SetTileSize(int32_t size);
  static constexpr int32_t kMaxTileSize = 1024;
  float InvTileSize() const { return invTileSize_; }
  // Tiles covered by one repetition of the texture; patches made before a change keep theirs.
  float TilesPerTexture() const { return tilesPerTexture_; }
  void SetTilesPerTexture(float tiles);
  int32_t CLODPrecision() const { return clodPrecision_; }
  // At least 1; a change discards every patch (rebuilt with the new precision when next drawn).
  void SetCLODPrecision(int32_t precision);
  TTerrainHighResStyle QualityStyle() const { return qualityStyle_; }
  void SetQualityStyle(TTerrainHighResStyle style);
  int32_t OcclusionFrameSkip() const { return occlusionFrameSkip_; }
  // Frames between occlusion re-tests of a hidden patch (0: no occlusion tests); negative is 0.
  void SetOcclusionFrameSkip(int32_t skip);
  TTerrainOcclusionTesselate OcclusionTesselate() const { return occlusionTesselate_; }
  void SetOcclusionTesselate(TTerrainOcclusionTesselate mode) { occlusionTesselate_ = mode; }
  // Node pool capacity per frame and vertex reservation.
  int32_t MaxCLODTriangles() const { return maxCLODTriangles_; }
  void SetMaxCLODTriangles(int32_t count) { maxCLODTriangles_ = count; }
  // World distance within which tiles are drawn at full detail; 0 or less: never.
  float QualityDistance() const { return qualityDistance_; }
  void SetQualityDistance(float distance) { qualityDistance_ = distance; }
  // The tiles' materials by TileMaterialName; without it every tile uses the own material.
  TGLMaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
  void SetMaterialLibrary(TGLMaterialLibrary* library);

  TGetTerrainBoundsEvent OnGetTerrainBounds;  // may narrow the drawn area (l, t, r, b local)
  TPatchPostRenderEvent OnPatchPostRender;
  THeightDataPostRenderEvent OnHeightDataPostRender;

  // Sum of the patches' triangles of the last frame.
  int32_t TrianglesLastFrame() const { return trianglesLastFrame_; }
  // Tiles held now.
  int HeldTileCount() const;
  // The held tile with that corner; with create, acquired from the source when absent.
  THeightData* TileAtCorner(int left, int top, bool create);

  // Height of the surface under a world point, scaled by Scale.z and not offset by the position;
  // 0 without a source.
  virtual float InterpolatedHeight(const TVector4f& point);
  float HeightAtPoint(const TAffineVector3f& point) { return InterpolatedHeight({point.x, point.y, point.z, 1}); }
  // Marches along the ray to the surface; false without a source, when the ray leaves the height
  // range or after 1025 steps.
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint = nullptr,
                    TVector4f* intersectNormal = nullptr) override;
  void EmitGeometry(TRenderContextInfo& rci) override;
  // Also lets go of every tile and clears the source's cache.
  void FreeDisplayList() override;
  void Notification(TComponent* component, TOperation operation) override;

  // Lets go of every held tile (their patches too).
  void ReleaseAllTiles();
  // Frees the tile's patch and takes it out of its bucket; also the tile's free hook.
  virtual void DropTileCache(THeightData* tile);
  static int TileBucket(int x, int y);

private:
  struct TFrameArea {
    float minX, maxX, minY, maxY;  // tile centres drawn, local
    float range;                   // half the side of the area before the bounds event
  };
  TAffineVector3f LocalEye(TRenderContextInfo& rci);
  THeightData* TileAtPosition(const TAffineVector3f& position, bool create);
  TGLROAMPatch* PatchForTile(const TAffineVector3f& centre, const TAffineVector3f& eye,
                             std::vector<THeightData*>* tiles, float texFactor);
  TFrameArea DrawnArea(TRenderContextInfo& rci, const TAffineVector3f& eye, float horizontalRadius);
  void DrawTiles(TRenderContextInfo& rci, const TFrameArea& area, float tileRadius);
  void ApplyTileMaterial(TRenderContextInfo& rci, const std::string& name);
  void DropUnmarkedTiles();
  void DiscardPatches();
  void ReleaseTile(THeightData* tile);

  THeightDataSource* heightDataSource_ = nullptr;
  int32_t tileSize_ = 16;
  float invTileSize_ = 1.0f / 16;
  float tilesPerTexture_ = 1;
  int32_t clodPrecision_ = 100;
  TTerrainHighResStyle qualityStyle_ = hrsFullGeometry;
  int32_t occlusionFrameSkip_ = 0;
  TTerrainOcclusionTesselate occlusionTesselate_ = totTesselateIfVisible;
  int32_t maxCLODTriangles_ = 65536;
  float qualityDistance_ = 0;
  TGLMaterialLibrary* materialLibrary_ = nullptr;
  int32_t trianglesLastFrame_ = 0;
  std::string appliedMaterial_;  // tile material applied last in this frame
  TROAMFrameLists frame_;
  std::vector<THeightData*> buckets_[kBucketCount];
};

}  // namespace kv
