// The terrain renderer: tile cache, frame drawing, material switching, heights and ray casts.
#include "world/terrain_renderer.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/material/material_library.h"
#include "core/math/scalar_math.h"
#include "core/math/vector_geometry.h"
#include "platform/assertion.h"
#include "platform/exceptions.h"
#include "platform/scope_exit.h"
#include "world/height_data.h"

namespace kv {

namespace {

// Covers the ground around the camera with height tiles held in hash buckets, each carrying the
// patch built from it. EmitGeometry sets up GL state and the frame's vertex lists, then DrawTiles
// finds or acquires the tiles, links neighbouring patches, draws near ones at once and refines and
// batches the rest. Tiles not marked during a frame are released at its end. A held tile's free
// hook points back at the renderer, so letting go of a tile means dropping its patch, its bucket
// entry and the hook before its use count. Height queries and ray casts ask the source directly
// and need no patches.
TGLROAMPatch* PatchOf(const THeightData* tile) { return static_cast<TGLROAMPatch*>(tile->Patch); }

// Deleting null does nothing, so a tile without a patch may be passed. The cleared pointer makes
// PatchForTile build a new patch.
void FreePatch(THeightData* tile) {
  delete PatchOf(tile);
  tile->Patch = nullptr;
}

// The corner of the tile holding a local coordinate (round to nearest, ties to even).
int TileCorner(float p, float invTileSize, int tileSize) { return RoundToInt(double(p * invTileSize - 0.5f)) * tileSize; }

}  // namespace

KV_REGISTER_CLASS(TGLTerrainRenderer, TGLSceneObject)

TGLTerrainRenderer::TGLTerrainRenderer(TComponent* owner) : TGLSceneObject(owner) {
  SetObjectStyle(ObjectStyle() | osDirectDraw);
}

// Held tiles have free hooks that capture this object, so they are released while it still exists.
// DropTileCache is virtual, but during destruction the version of this class runs, not an override
// in a derived class.
TGLTerrainRenderer::~TGLTerrainRenderer() {
  ReleaseAllTiles();
  if (heightDataSource_) heightDataSource_->RemoveFreeNotification(this);
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
}

// ---- Settings ----

void TGLTerrainRenderer::SetHeightDataSource(THeightDataSource* source) {
  if (source == heightDataSource_) return;
  if (heightDataSource_) {
    // The renderer's own uses must go first, since ClearTiles raises an error while a tile is in
    // use. If another user causes that error, the old source stays set and registered, with this
    // renderer's tiles already released.
    ReleaseAllTiles();
    heightDataSource_->ClearTiles();
    heightDataSource_->RemoveFreeNotification(this);
  }
  heightDataSource_ = source;
  if (heightDataSource_) heightDataSource_->FreeNotification(this);
  InvalidateGeometry();
}

void TGLTerrainRenderer::SetTileSize(int32_t size) {
  if (size == tileSize_) return;
  // Doubles from 8 until the request is covered or the maximum is reached: 5 gives 8, 20 gives 32
  // and 5000 gives 1024.
  int32_t rounded = 8;
  while (rounded < size && rounded < kMaxTileSize) rounded *= 2;
  tileSize_ = rounded;
  invTileSize_ = 1.0f / float(tileSize_);
  // Held tiles have the old sample count and corners on the old grid, so they cannot serve the new
  // size.
  ReleaseAllTiles();
  InvalidateGeometry();
}

void TGLTerrainRenderer::SetTilesPerTexture(float tiles) {
  if (tiles == tilesPerTexture_) return;
  tilesPerTexture_ = tiles;
  InvalidateGeometry();
}

void TGLTerrainRenderer::SetCLODPrecision(int32_t precision) {
  if (precision == clodPrecision_) return;
  clodPrecision_ = std::max(precision, 1);
  DiscardPatches();
}

void TGLTerrainRenderer::SetQualityStyle(TTerrainHighResStyle style) {
  if (style == qualityStyle_) return;
  qualityStyle_ = style;
  InvalidateGeometry();
}

void TGLTerrainRenderer::SetOcclusionFrameSkip(int32_t skip) {
  // Clamping comes before the comparison, so writing -5 while 0 is stored changes nothing.
  skip = std::max(skip, 0);
  if (skip == occlusionFrameSkip_) return;
  occlusionFrameSkip_ = skip;
  // PatchForTile sets the interval only when it creates a patch, so existing patches are updated
  // here.
  for (auto& bucket : buckets_)
    for (THeightData* tile : bucket)
      if (TGLROAMPatch* patch = PatchOf(tile)) patch->SetOcclusionInterval(skip);
  SignalChange(this);
}

void TGLTerrainRenderer::SetMaterialLibrary(TGLMaterialLibrary* library) {
  if (library == materialLibrary_) return;
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
  materialLibrary_ = library;
  if (materialLibrary_) materialLibrary_->FreeNotification(this);
  InvalidateGeometry();
}

void TGLTerrainRenderer::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    if (component == heightDataSource_) {
      // The source is being destroyed and has freed its tiles already: nothing to clear there.
      ReleaseAllTiles();
      // The pointer is cleared directly because SetHeightDataSource would call back into the
      // source being destroyed.
      heightDataSource_ = nullptr;
      InvalidateGeometry();
    }
    if (component == materialLibrary_) SetMaterialLibrary(nullptr);
  }
  TGLSceneObject::Notification(component, operation);
}

void TGLTerrainRenderer::FreeDisplayList() {
  TGLSceneObject::FreeDisplayList();
  ReleaseAllTiles();
  if (!heightDataSource_) return;
  // Another terrain may share the source and still hold tiles: its cache then stays.
  try {
    heightDataSource_->ClearTiles();
  } catch (const Exception&) {
  }
}

// ---- Tile cache ----

int TGLTerrainRenderer::TileBucket(int x, int y) {
  // Unsigned arithmetic lets negative corners wrap in a defined way, and the mask 511 keeps the
  // result within the 512 buckets. Corner (16, 32) gives 16 + 64 = 80, and (-16, 0) gives 494.
  const uint32_t ux = uint32_t(x), uy = uint32_t(y);
  return int((ux + (ux >> 8) + (ux >> 16) + 2 * uy + (uy >> 9) + (uy >> 17)) & 511u);
}

int TGLTerrainRenderer::HeldTileCount() const {
  size_t count = 0;
  for (const auto& bucket : buckets_) count += bucket.size();
  return int(count);
}

THeightData* TGLTerrainRenderer::TileAtCorner(int left, int top, bool create) {
  // Different corners can share a bucket, so both coordinates are compared. The search starts with
  // the tile added last.
  auto& bucket = buckets_[TileBucket(left, top)];
  for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
    if ((*it)->Left() == left && (*it)->Top() == top) return *it;
  if (!create || !heightDataSource_) return nullptr;
  // One sample more than the tile size per side makes neighbours share their border: with size 16
  // the tile at 0 covers samples 0 to 16 and the next starts at 16.
  THeightData* tile = heightDataSource_->AcquireTile(left, top, tileSize_ + 1, hstSmallInt);
  tile->AddUse();
  // If the tile is freed elsewhere, the hook removes its patch and bucket entry, so no dangling
  // pointer stays in the cache. ReleaseTile gives back the use added above.
  tile->OnFree = [this](THeightData* sender) { DropTileCache(sender); };
  if (tile->State() != tsEmpty) tile->ConvertSamples(hstSmallInt);
  bucket.push_back(tile);
  return tile;
}

// Takes local coordinates, not world ones. With 16-unit tiles x = 20 gives 20 / 16 - 0.5 = 0.75,
// which rounds to 1, so the corner is 16.
THeightData* TGLTerrainRenderer::TileAtPosition(const TAffineVector3f& position, bool create) {
  return TileAtCorner(TileCorner(position.x, invTileSize_, tileSize_), TileCorner(position.y, invTileSize_, tileSize_),
                      create);
}

// Does not give back the use count, because it also runs as the hook of a tile that is being
// freed. The bucket is found from the tile's corner, which must therefore stay the same while the
// tile is held.
void TGLTerrainRenderer::DropTileCache(THeightData* tile) {
  FreePatch(tile);
  auto& bucket = buckets_[TileBucket(tile->Left(), tile->Top())];
  bucket.erase(std::remove(bucket.begin(), bucket.end(), tile), bucket.end());
}

void TGLTerrainRenderer::ReleaseTile(THeightData* tile) {
  DropTileCache(tile);
  // The hook is removed before the use is given back, so a free that follows does not call into
  // this renderer.
  tile->OnFree = nullptr;
  tile->Release();
}

// ReleaseTile erases the entry from the bucket being emptied, so the loop takes the last one until
// none is left. An override of DropTileCache must keep that erasure or the loop never ends.
void TGLTerrainRenderer::ReleaseAllTiles() {
  for (auto& bucket : buckets_)
    while (!bucket.empty()) ReleaseTile(bucket.back());
}

void TGLTerrainRenderer::DropUnmarkedTiles() {
  // Indices run downwards because ReleaseTile erases from the same vector; the entries still to be
  // visited keep their positions.
  for (auto& bucket : buckets_)
    for (size_t i = bucket.size(); i-- > 0;)
      if (!bucket[i]->UsedThisFrame) ReleaseTile(bucket[i]);
}

void TGLTerrainRenderer::DiscardPatches() {
  // The tiles stay held: only their patches are rebuilt, with the new precision, when next drawn.
  for (auto& bucket : buckets_)
    for (THeightData* tile : bucket) FreePatch(tile);
}

TGLROAMPatch* TGLTerrainRenderer::PatchForTile(const TAffineVector3f& centre, const TAffineVector3f& eye,
                                               std::vector<THeightData*>* tiles, float texFactor) {
  const int cx = TileCorner(centre.x, invTileSize_, tileSize_), cy = TileCorner(centre.y, invTileSize_, tileSize_);
  // Needs a height-data source, since the result is used without a null check; EmitGeometry
  // returns early when there is none.
  THeightData* tile = TileAtCorner(cx, cy, true);
  if (tiles) tiles->push_back(tile);
  tile->UsedThisFrame = true;
  // A tile without data is already marked as used, so it stays held and is tried again next frame.
  // The null result leaves a gap that DrawTiles does not link or draw.
  if (tile->State() == tsEmpty) return nullptr;
  TGLROAMPatch* patch = PatchOf(tile);
  if (!patch) {
    patch = new TGLROAMPatch;
    tile->Patch = patch;
    patch->SetTile(tile);
    patch->TileOrigin = centre;
    patch->SetOcclusionInterval(occlusionFrameSkip_);
    const float f = texFactor;
    switch (tile->TexCoordsMode) {
      case ttcFromPosition:
        patch->TexScale = {f, -f, 0};
        // The offset carries the tile's place in the texture. With 16-unit tiles and one tile per
        // repetition f is 1/16, so corner (32, 16) gets offset (2, 0).
        patch->TexOffset = {float(cx) * f, 1 - float(cy) * f, 0};
        break;
      case ttcOffsetScale:
        patch->TexScale = {f * tile->TexCoordsScale.s, -f * tile->TexCoordsScale.t, 0};
        patch->TexOffset = {tile->TexCoordsOffset.s, 1 + tile->TexCoordsOffset.t, 0};
        break;
      default:
        KV_ASSERT_MSG(false, "Assertion failure");
    }
    patch->BuildVarianceTrees(clodPrecision_);
  }
  // Refreshed on every call, also for a patch built in an earlier frame, because the eye moves
  // while the tile stays.
  patch->EyeOffset = VectorSubtractAffine(eye, centre);
  return patch;
}

// ---- Heights and rays ----

float TGLTerrainRenderer::InterpolatedHeight(const TVector4f& point) {
  if (!heightDataSource_) return 0;
  const TVector4f local = WorldToLocal(point);
  // Uses the same sample count per side as the held tiles. A raw height of 12800 with Scale.z = 2
  // gives 12800 * 2 / 128 = 200.
  return heightDataSource_->HeightAt(local.x, local.y, tileSize_ + 1) * Scale()->Z() / 128;
}

bool TGLTerrainRenderer::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* intersectPoint,
                                      TVector4f* intersectNormal) {
  if (!heightDataSource_) return false;
  float step = Scale()->X() + Scale()->Y();
  float t = step;
  const TAffineVector3f start = VectorToAffine(rayStart);
  // With a unit direction, t is a distance in world units, and so are the steps.
  const TAffineVector3f dir = VectorNormalizeAffine(VectorToAffine(rayVector));
  const TAffineVector3f up = VectorNormalizeAffine(VectorToAffine(AbsoluteZAxis()));
  auto heightAt = [&](const TAffineVector3f& p) { return InterpolatedHeight({p.x, p.y, p.z, 1}); };
  const bool above = VectorDotProductAffine(start, up) > heightAt(start);
  // Raw 16-bit heights divided by 128 stay within 256 either way, so a ray beyond that limit and
  // heading further out can be given up.
  const float zMax = 256 * Scale()->Z(), zMin = -256 * Scale()->Z();
  const bool rising = VectorDotProductAffine(up, dir) >= 0;
  TAffineVector3f p{};
  bool hit = false;
  for (int trial = 0; trial < 1025 && !hit; ++trial) {
    p = VectorCombineAffine(start, dir, 1, t);
    const float h = heightAt(p), d = VectorDotProductAffine(up, p);
    if (std::fabs(h - d) < 0.1f) {
      hit = true;
      break;
    }
    // From above, the ray advances in whole steps until it dips under the surface, then halves the
    // step and backs up. With step 2, a sample at 6 that lies below moves to 5, and the search
    // closes in from there to within 0.1.
    if (above) {
      if (h < d) t += step;
      if (h - d > 0) {
        step /= 2;
        t -= step;
      }
    } else if (h > d) {
      t += step;
    }
    if ((!rising && d < zMin) || (rising && d > zMax)) return false;
  }
  if (!hit) return false;
  auto onSurface = [&](const TAffineVector3f& q) {
    return VectorCombineAffine(q, up, 1, heightAt(q) - VectorDotProductAffine(q, up));
  };
  // The march stops within 0.1 of the surface, so the point is moved along the up axis to the
  // height found there. The result pointers are written only after a hit.
  p = onSurface(p);
  if (intersectPoint) *intersectPoint = VectorMakePointFromAffine(p);
  if (intersectNormal) {
    const TAffineVector3f ax = VectorNormalizeAffine(VectorToAffine(AbsoluteXAxis()));
    const TAffineVector3f ay = VectorNormalizeAffine(VectorToAffine(AbsoluteYAxis()));
    // Two surface points 0.1 away along the terrain's x and y axes give two tangents. Their cross
    // product, x before y, points up on flat ground.
    const TAffineVector3f p1 = onSurface(VectorCombineAffine(p, ax, 1, 0.1f));
    const TAffineVector3f p2 = onSurface(VectorCombineAffine(p, ay, 1, 0.1f));
    const TAffineVector3f n = VectorNormalizeAffine(
        VectorCrossProductAffine(VectorSubtractAffine(p1, p), VectorSubtractAffine(p2, p)));
    *intersectNormal = {n.x, n.y, n.z, 0};
  }
  return true;
}

// ---- Drawing ----

TAffineVector3f TGLTerrainRenderer::LocalEye(TRenderContextInfo& rci) {
  const TVector4f& c = rci.cameraPosition;
  return VectorToAffine(WorldToLocal({c.x, c.y, c.z, 1}));
}

void TGLTerrainRenderer::ApplyTileMaterial(TRenderContextInfo& rci, const std::string& name) {
  // The empty name stands for the renderer's own material. Without a library, or when materials
  // are ignored, no switch happens and the whole frame keeps the material active on entry.
  if (!materialLibrary_ || rci.ignoreMaterials || name == appliedMaterial_) return;
  // Triangles gathered so far belong to the old material and must be drawn before it is finished.
  TGLROAMPatch::DrawAccumulated(frame_);
  if (!appliedMaterial_.empty()) {
    while (materialLibrary_->FinishRenderNamed(rci)) {
    }
  } else {
    while (Material()->FinishRender(rci)) {
    }
  }
  if (!name.empty())
    materialLibrary_->PrepareRenderNamed(name, rci);
  else
    Material()->PrepareRender(rci);
  appliedMaterial_ = name;
}

TGLTerrainRenderer::TFrameArea TGLTerrainRenderer::DrawnArea(TRenderContextInfo& rci, const TAffineVector3f& eye,
                                                             float horizontalRadius) {
  const float half = float(tileSize_) / 2;
  const float ex = float(TileCorner(eye.x, invTileSize_, tileSize_)) + half;
  const float ey = float(TileCorner(eye.y, invTileSize_, tileSize_)) + half;
  // Reaches past the far plane by whole tiles. With far distance 1000, scale 1 and 16-unit tiles,
  // (1000 + 11.3) / 16 + 1 is 64.2, so the range is 64 * 16 = 1024.
  const float range = float(RoundToInt(double((rci.clipping.farClippingDistance + horizontalRadius) / Scale()->X() *
                                              invTileSize_ + 1)) *
                            tileSize_);
  TFrameArea area{ex - range, ex + range, ey - range, ey + range, range};
  if (OnGetTerrainBounds) {
    float l = area.minX, t = area.maxY, r = area.maxX, b = area.minY;
    OnGetTerrainBounds(l, t, r, b);
    const float ts = float(tileSize_);
    auto snap = [&](float v) { return float(RoundToInt(double(v / ts - 0.5f))) * ts; };
    // The handler's edges are snapped to the tile grid and turned into tile centres, and min and
    // max let them only narrow the area. With 16-unit tiles l = 20 gives a first centre of 24 and
    // r = 100 a last centre of 88.
    area.maxX = std::min(area.maxX, snap(r) - half);
    area.maxY = std::min(area.maxY, snap(t) - half);
    area.minX = std::max(area.minX, snap(l) + half);
    area.minY = std::max(area.minY, snap(b) + half);
  }
  return area;
}

void TGLTerrainRenderer::EmitGeometry(TRenderContextInfo& rci) {
  if (!heightDataSource_ || InState(csDesigning)) return;
  const float half = float(tileSize_) / 2;
  const float horizontalRadius = std::hypot(half * Scale()->X(), half * Scale()->Y());
  // Radius of a sphere around the tile's centre that covers its half diagonal and the full height
  // range, so culling needs no look at the actual heights.
  const float tileRadius = std::hypot(256 * Scale()->Z(), horizontalRadius);
  const TFrameArea area = DrawnArea(rci, LocalEye(rci), horizontalRadius);

  ResetROAMNodePool(maxCLODTriangles_);
  // The larger of two needs, computed in 64 bits. The default 65536 triangles give 131072 entries,
  // while a 1024-unit tile asks for 2 * 1025 * 1025 = 2101250.
  const size_t vertexRoom = size_t(std::max(2 * int64_t(maxCLODTriangles_), 2 * int64_t(tileSize_ + 1) * (tileSize_ + 1)));
  frame_.Clear();
  frame_.Vertices.reserve(vertexRoom);
  frame_.Normals.reserve(vertexRoom);
  frame_.TexPoints.reserve(vertexRoom);
  // The capacity reserved here also sets when batches are flushed: DrawTiles takes an eighth of it
  // as the threshold.
  frame_.Indices.reserve(size_t(tileSize_) * size_t(tileSize_) * 6 + 15000);
  appliedMaterial_.clear();

  PushTexCoordMapping();
  if (GLCaps.ARB_multitexture)
    RouteTexCoordsToBothUnits();
  else
    RouteTexCoordsToMainUnit();
  GL->glPushMatrix();
  // Heights are scaled by the matrix, so GL must bring the normals back to unit length.
  TGLStateCache& states = *rci.glStates;
  const bool normalizeWasOn = states.Enabled(stNormalize);
  states.EnableCached(stNormalize);
  // Runs on every way out, including an exception from an event handler or an assertion, so the
  // pushed matrix and texture mapping are popped again.
  TScopeExit restore([&] {
    GL->glDisableClientState(GL_VERTEX_ARRAY);
    GL->glDisableClientState(GL_NORMAL_ARRAY);
    XGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    GL->glPopMatrix();
    if (!normalizeWasOn) states.DisableCached(stNormalize);
    PopTexCoordMapping();
  });
  GL->glScalef(1, 1, 1.0f / 128);
  // Patch origins are tile centres, while samples count from the corner, so everything moves back
  // half a tile: with 16-unit tiles centre 24 goes to 16.
  GL->glTranslatef(-half, -half, 0);
  GL->glEnableClientState(GL_VERTEX_ARRAY);
  GL->glEnableClientState(GL_NORMAL_ARRAY);
  XGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  GL->glDisableClientState(GL_COLOR_ARRAY);
  DrawTiles(rci, area, tileRadius);
}

// Works in two passes. The first visits the grid, links patches and draws those at full detail;
// the second refines and emits the others, which need their neighbour links in place first.
void TGLTerrainRenderer::DrawTiles(TRenderContextInfo& rci, const TFrameArea& area, float tileRadius) {
  const float ts = float(tileSize_);
  const int countX = RoundToInt(double((area.maxX - area.minX) / ts));
  const int countY = RoundToInt(double((area.maxY - area.minY) / ts));
  const float texFactor = 1 / (ts * tilesPerTexture_);
  // Distances are measured to tile centres, so half the tile radius is added. The value -1
  // switches full detail off, as no distance is below it.
  const float fullDetailDistance = qualityDistance_ > 0 ? qualityDistance_ + tileRadius / 2 : -1;
  trianglesLastFrame_ = 0;
  std::vector<TGLROAMPatch*> deferred, row, previousRow, drawnPatches;
  std::vector<THeightData*> metTiles;
  deferred.reserve(size_t(std::max(0, countX + 1)) * size_t(std::max(0, countY + 1)));
  for (auto& bucket : buckets_)
    for (THeightData* tile : bucket) tile->UsedThisFrame = false;

  const TAffineVector3f eye = LocalEye(rci);
  // With w = 0 the view direction is turned and scaled but not moved by the terrain's position.
  const TVector4f view = WorldToLocal({rci.cameraDirection.x, rci.cameraDirection.y, rci.cameraDirection.z, 0});
  // Front to back: rows and columns start on the side the camera looks from.
  const bool forwardX = !(view.x < 0), forwardY = !(view.y < 0);
  const float stepX = forwardX ? ts : -ts, stepY = forwardY ? ts : -ts;
  const TMatrix& world = AbsoluteMatrixRef();
  const TAffineVector3f camera = VectorToAffine(rci.cameraPosition);

  for (int r = 0; r < countY; ++r) {
    const float y = (forwardY ? area.minY : area.maxY) + float(r) * stepY;
    TGLROAMPatch* previous = nullptr;
    for (int k = 0; k <= countX; ++k) {
      const TAffineVector3f centre{(forwardX ? area.minX : area.maxX) + float(k) * stepX, y, 0};
      const TAffineVector3f worldCentre = VectorTransformAffine(centre, world);
      TGLROAMPatch* patch = nullptr;
      if (SphereOutsideFrustumAffine(worldCentre, tileRadius, rci.clipping.frustum)) {
        // Tiles outside the frustum are still acquired and marked, so they survive
        // DropUnmarkedTiles and are at hand when the camera turns.
        if (THeightData* tile = TileAtPosition(centre, true)) tile->UsedThisFrame = true;
      } else {
        patch = PatchForTile(centre, eye, OnHeightDataPostRender ? &metTiles : nullptr, texFactor);
      }
      if (patch) {
        patch->FullDetail = VectorDistanceAffine(camera, worldCentre) < fullDetailDistance;
        if (!patch->FullDetail) patch->ClearTessellation();
        // The first argument is the patch with the higher coordinate. Walking towards larger x the
        // previous patch is the lower neighbour; walking the other way the roles swap. The y links
        // below follow the same rule.
        if (forwardX)
          TGLROAMPatch::LinkLowerX(patch, previous);
        else
          TGLROAMPatch::LinkLowerX(previous, patch);
        if (TGLROAMPatch* above = previousRow.empty() ? nullptr : previousRow[size_t(k)]) {
          if (forwardY)
            TGLROAMPatch::LinkLowerY(patch, above);
          else
            TGLROAMPatch::LinkLowerY(above, patch);
        }
        if (patch->FullDetail) {
          ApplyTileMaterial(rci, patch->Tile()->TileMaterialName);
          patch->DrawFullDetail(frame_, qualityStyle_ == hrsTesselated);
          trianglesLastFrame_ += patch->TrianglesDrawn;
        } else {
          deferred.push_back(patch);
        }
        if (OnPatchPostRender) drawnPatches.push_back(patch);
      }
      previous = patch;
      // Nulls are stored too, so index k in the previous row stays the same column.
      row.push_back(patch);
    }
    std::swap(row, previousRow);
    row.clear();
  }

  // Refinement runs `lag` patches ahead of emission, so that splits forced into a patch by later
  // neighbours happen before it is drawn.
  const size_t flushThreshold = frame_.Indices.capacity() / 8;
  // One more than the columns of a full row, so the neighbour in the next row is refined before a
  // patch is emitted. With range 1024 and 16-unit tiles a row has 129 patches and the lag is 130.
  const size_t lag = size_t(std::max(0, RoundToInt(double(2 * area.range / ts)) + 2));
  // The extra rounds emit the patches still waiting after the last one is refined.
  for (size_t k = 0; k < deferred.size() + lag; ++k) {
    if (k < deferred.size()) {
      TGLROAMPatch* patch = deferred[k];
      // A patch that was hidden and whose countdown still runs skips refinement, unless the mode
      // is totTesselateAlways. It still goes through the accumulation step below.
      if (patch->WasVisible() || patch->OcclusionCountdown() <= 0 || occlusionTesselate_ == totTesselateAlways)
        patch->Refine();
    }
    if (k >= lag && k - lag < deferred.size()) {
      TGLROAMPatch* patch = deferred[k - lag];
      ApplyTileMaterial(rci, patch->Tile()->TileMaterialName);
      patch->AccumulateForDrawing(frame_, flushThreshold);
      trianglesLastFrame_ += patch->TrianglesDrawn;
    }
  }
  // Needed even before the material switch, which returns without flushing when the own material
  // is already applied.
  TGLROAMPatch::DrawAccumulated(frame_);
  ApplyTileMaterial(rci, "");
  if (OnPatchPostRender) OnPatchPostRender(rci, drawnPatches);
  if (OnHeightDataPostRender) OnHeightDataPostRender(rci, metTiles);
  // Comes after both events, whose lists point at patches and tiles that must still exist while
  // the handlers run. The source's cleanup follows, once this frame's releases are done.
  DropUnmarkedTiles();
  heightDataSource_->CleanupTiles();
}

}  // namespace kv
