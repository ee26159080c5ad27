// The plain records read out of a 3DS chunk tree (materials, meshes, lights, cameras, the key-framer
// settings and the motions of its nodes) and TFile3DS, which extracts each on first request.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mesh/formats/file_3ds_chunks.h"
#include "mesh/formats/file_3ds_name_index.h"

namespace kv {

// One texture map or mask of a material.
struct TBitmap3DS {
  std::string Name;
  float Percent = 0;
  int Tiling = 0;  // 0 tile, 1 decal, 2 both
  bool IgnoreAlpha = false;
  int Filter = 0;  // 0 pyramidal, 1 summed area
  float Blur = 0;
  bool Mirror = false, Negate = false;
  float UScale = 1, VScale = 1, UOffset = 0, VOffset = 0, Rotation = 0;
  int TintSource = 0;  // 0 RGB, 1 alpha, 2 tint, 3 alpha tint, 4 RGB tint
  TAffineVector3f Tint1{0, 0, 0}, Tint2{1, 1, 1}, RedTint{1, 0, 0}, GreenTint{0, 1, 0}, BlueTint{0, 0, 1};
  std::vector<uint8_t> Procedural;  // the block of a procedural map
};

// A map or mask slot of a material, held apart: a material has sixteen slots and most fill one or
// none, so an empty slot takes a pointer's room (a file of many small materials would otherwise take
// some 3 KB for each). An empty slot reads as a map of no name.
class TMapSlot3DS {
public:
  TMapSlot3DS() = default;
  TMapSlot3DS(const TMapSlot3DS& other) : map_(other.map_ ? std::make_unique<TBitmap3DS>(*other.map_) : nullptr) {}
  TMapSlot3DS& operator=(const TMapSlot3DS& other) {
    if (this != &other) map_ = other.map_ ? std::make_unique<TBitmap3DS>(*other.map_) : nullptr;
    return *this;
  }
  TMapSlot3DS(TMapSlot3DS&&) noexcept = default;
  TMapSlot3DS& operator=(TMapSlot3DS&&) noexcept = default;

  const TBitmap3DS& operator*() const { return map_ ? *map_ : None(); }
  const TBitmap3DS* operator->() const { return &**this; }
  bool Filled() const { return map_ != nullptr; }
  // The map to fill, made when the slot is empty.
  TBitmap3DS& Fill() {
    if (!map_) map_ = std::make_unique<TBitmap3DS>();
    return *map_;
  }

private:
  static const TBitmap3DS& None() {
    static const TBitmap3DS none;
    return none;
  }
  std::unique_ptr<TBitmap3DS> map_;
};

struct TMapSet3DS {
  TMapSlot3DS Map, Mask;
};

struct TRMapSet3DS {
  TMapSlot3DS Map;
  bool UseAuto = false;
  bool FirstFrame = false, Flat = false;
  int Size = 100, NthFrame = 1;
  TMapSlot3DS Mask;
};

struct TMaterial3DS {
  std::string Name;
  TAffineVector3f Ambient{0, 0, 0}, Diffuse{0, 0, 0}, Specular{0, 0, 0};
  float Shininess = 0, ShinStrength = 0, Blur = 0, Transparency = 0, TransFalloff = 0, SelfIllumPct = 0;
  float WireSize = 1;
  int Shading = 3;
  bool UseBlur = false, UseFall = false, TwoSided = false, SelfIllum = false, Additive = false, UseWireAbs = false,
       FaceMap = false, Soften = false;
  TMapSet3DS Texture, Texture2, Opacity, Bump, SpecMap, ShinMap, IllumMap;
  TRMapSet3DS Reflect;
};

// The faces of one material inside a mesh.
struct TObjMat3DS {
  std::string Name;
  std::vector<uint16_t> Faces;
};

struct TFace3DS {
  uint16_t V1 = 0, V2 = 0, V3 = 0, Flag = 0;
};

// Projection of a mesh's mapping (chunk 0x4170).
struct TMapInfo3DS {
  uint16_t MapType = 0;
  float TileX = 1, TileY = 1;
  TAffineVector3f Center{0, 0, 0};
  float Scale = 1;
  std::array<float, 12> Matrix{};
  float PlaneWidth = 1, PlaneHeight = 1, CylinderHeight = 1;
};

// A mesh frame that leaves the vertices as stored.
inline constexpr std::array<float, 12> kIdentityFrame3DS{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

struct TMesh3DS {
  std::string Name;
  bool IsHidden = false, IsVisLofter = false, IsNoCast = false, IsMatte = false, IsFast = false, IsFrozen = false,
       IsNoRcvShad = false;
  std::vector<TAffineVector3f> Vertices;
  std::vector<uint16_t> VertexFlags;
  std::vector<std::array<float, 2>> TexCoords;
  bool UseMapInfo = false;
  TMapInfo3DS MapInfo;
  std::array<float, 12> LocMatrix = kIdentityFrame3DS;  // X, Y, Z axes, origin
  std::vector<TFace3DS> Faces;
  std::vector<uint32_t> SmoothGroups;  // one per face, or empty
  bool UseBoxMap = false;
  std::array<std::string, 6> BoxMap;
  uint8_t MeshColor = 0;
  std::vector<TObjMat3DS> MatArray;
  bool UseProc = false;
  std::string ProcName;
  std::vector<uint8_t> ProcData;
};

struct T3DSSpotSettings {
  TAffineVector3f Target{1, 1, 1};
  float HotSpot = 44, FallOff = 45, Roll = 0, Aspect = 1;
  bool CastShadows = false, RayTraceShadows = false, LocalShadow = false;
  float ShadowBias = 1, ShadowFilter = 3;
  uint16_t ShadowMapSize = 512;
  float RayBias = 1;
  bool Rectangular = false, ConeShown = false, Overshoot = false, Projector = false;
  std::string ProjectorName;
};

struct TLight3DS {
  std::string Name;
  TAffineVector3f Pos{0, 0, 0};
  TAffineVector3f Color{0.708852f, 0.708852f, 0.708852f};
  float Multiplier = 1;
  bool DLOff = false, Attenuation = false;
  float InnerRange = 10, OuterRange = 100;
  std::vector<std::string> Exclude;
  std::optional<T3DSSpotSettings> Spot;
};

struct TCamera3DS {
  std::string Name;
  TAffineVector3f Position{0, 0, 0}, Target{1, 1, 1};
  float Roll = 0, FOV = 45;
  bool ShowCone = false;
  float NearPlane = 10, FarPlane = 1000;
};

struct T3DSKeyFramerSettings {
  int32_t AnimLength = 30, CurFrame = 0;
  bool SegmentUsed = false;
  int32_t SegmentStart = 0, SegmentEnd = 30;
};

// The node header shared by the motions: name, parent name and the two flag words.
struct TKFNode3DS {
  std::string Name, Parent;
  uint16_t Flags1 = 0, Flags2 = 0;
};

struct TKFMesh3DS : TKFNode3DS {
  TAffineVector3f Pivot{0, 0, 0};
  std::string InstanceName;
  TAffineVector3f BoundMin{0, 0, 0}, BoundMax{0, 0, 0};
  T3DSTrack Pos, Rot, Scale, Morph, Hide;
  float MorphSmooth = 0;
};

struct TKFOmni3DS : TKFNode3DS {
  T3DSTrack Pos, Color;
};

struct TKFSpot3DS : TKFNode3DS {
  T3DSTrack Pos, Color, Hot, Fall, Roll;
  std::string TParent;
  T3DSTrack TPos;
  uint16_t TFlags1 = 0, TFlags2 = 0;
};

struct TKFCamera3DS : TKFNode3DS {
  T3DSTrack Pos, FOV, Roll;
  std::string TParent;
  T3DSTrack TPos;
  uint16_t TFlags1 = 0, TFlags2 = 0;
};

// A loaded 3DS stream and the records extracted from it, each extracted on first request and kept.
// Counts are found once per load; an index at or beyond its count raises EListError.
class TFile3DS {
public:
  void LoadFromStream(TStream& stream);
  const T3DSDatabase& Database() const { return db_; }

  int MaterialCount();
  const TMaterial3DS& Material(int index);
  // The first material named so, ignoring case; nullptr when none.
  const TMaterial3DS* MaterialByName(const std::string& name);

  int MeshCount() { return int(Objects().meshes.size()); }
  const TMesh3DS& Mesh(int index);
  // The mesh extracted into `mesh`, whose lists are reused (their room kept), and not kept: for a
  // loader that converts one mesh at a time.
  void ReadMesh(int index, TMesh3DS& mesh);
  int OmniLightCount() { return int(Objects().omnis.size()); }
  int SpotLightCount() { return int(Objects().spots.size()); }
  const TLight3DS& OmniLight(int index);
  const TLight3DS& SpotLight(int index);
  int CameraCount() { return int(Objects().cameras.size()); }
  const TCamera3DS& Camera(int index);

  T3DSKeyFramerSettings Settings();
  int MeshMotionCount() { return NodeCount(ctObjectNodeTag); }
  int OmniMotionCount() { return NodeCount(ctLightNodeTag); }
  int SpotMotionCount() { return NodeCount(ctSpotlightNodeTag); }
  int CameraMotionCount() { return NodeCount(ctCameraNodeTag); }
  const TKFMesh3DS& MeshMotion(int index);
  const TKFOmni3DS& OmniMotion(int index);
  const TKFSpot3DS& SpotMotion(int index);
  const TKFCamera3DS& CameraMotion(int index);
  // The motion extracted into `motion`, a new record, and not kept: for a caller that takes its tracks.
  void ReadMeshMotion(int index, TKFMesh3DS& motion);
  void ReadOmniMotion(int index, TKFOmni3DS& motion);
  void ReadSpotMotion(int index, TKFSpot3DS& motion);
  void ReadCameraMotion(int index, TKFCamera3DS& motion);

private:
  // The named objects (0x4000 chunks) sorted by kind.
  struct TObjectIndex {
    std::vector<int> meshes, omnis, spots, cameras;
  };
  // A key-framer node: its chunk, header chunk (-1 for none) with the name and flags it holds,
  // instance name, id and parent id.
  struct TNodeEntry {
    int chunk = -1, header = -1;
    uint16_t tag = 0, flags1 = 0, flags2 = 0;
    std::string name, instance;
    bool hasInstance = false;
    int id = 0, parentId = 0;
    bool hasId = false;
  };
  // The node entries, with the indexes the motion lookups need (sorted lists, searched by halves).
  struct TNodeIndex {
    std::vector<TNodeEntry> entries;
    std::array<std::vector<int>, 8> withHeader;  // by tag - 0xB000: entries with a 0xB010 child
    std::vector<int> byName;                     // entries by tag, then name, then file order (made when first asked)
    std::vector<std::pair<int, int>> byId;       // (id, entry) by id, then file order (see NodesBy)
    std::vector<std::pair<int, int>> byChunk;    // (chunk, entry) by chunk (see NodesBy)
  };
  void CheckObjectDatabase() const;
  const TObjectIndex& Objects();
  const TNodeIndex& Nodes();
  // The node index's pairs of `id` or `chunk` and entry, sorted.
  const std::vector<std::pair<int, int>>& NodesBy(int TNodeEntry::*key);
  int NodeNamed(uint16_t tag, const std::string& name);
  int NodeCount(uint16_t tag);
  const TNodeEntry& NodeAt(uint16_t tag, int index);
  std::string ParentName(const TNodeEntry& node);
  const std::vector<int>& MaterialChunks();
  void ReadNodeHeader(int node, TKFNode3DS& out);
  // The header of an indexed node: as read when the index was made.
  void NodeHeader(const TNodeEntry& entry, TKFNode3DS& out);
  // As above, with the node's 0xB010 chunk already found (-1 when it has none).
  void ReadNodeHeader(int node, int header, TKFNode3DS& out);
  template <size_t N>
  void ReadTracks(int node, const std::pair<uint16_t, T3DSTrack*> (&tracks)[N]);
  template <class T>
  void ReadTarget(int target, T& motion);
  TLight3DS ReadLight(int object, bool spot);

  T3DSDatabase db_;
  bool loadedBefore_ = false;  // a stream was loaded (or tried): the next load starts afresh
  std::optional<TObjectIndex> objects_;
  std::optional<TNodeIndex> nodes_;
  std::optional<std::vector<int>> materialChunks_;
  // Name in any case -> first index (of the names in materials_, which stay put).
  T3DSNameIndex<int> materialByName_{true};
  bool materialsIndexed_ = false;
  std::vector<std::optional<TMaterial3DS>> materials_;
  std::vector<std::optional<TMesh3DS>> meshes_;
  std::vector<std::optional<TLight3DS>> omnis_, spots_;
  std::vector<std::optional<TCamera3DS>> cameras_;
  std::vector<std::optional<TKFMesh3DS>> meshMotions_;
  std::vector<std::optional<TKFOmni3DS>> omniMotions_;
  std::vector<std::optional<TKFSpot3DS>> spotMotions_;
  std::vector<std::optional<TKFCamera3DS>> cameraMotions_;
};

}  // namespace kv
