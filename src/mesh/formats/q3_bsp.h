// Quake-3 style BSP level files as stored: the lump table and the records of the lumps a map is
// drawn from (shaders, planes, nodes, leaves, leaf faces, vertices, faces, lightmaps, visibility).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector_types.h"
#include "platform/streams.h"

namespace kv {

class TByteReader;

struct TQ3BSPLump {
  int32_t Offset = 0, Length = 0;
};

struct TQ3BSPPlane {
  TAffineVector3f Normal;
  float Distance = 0;
};

// Children: c >= 0 is node c, c < 0 leaf -(c + 1).
struct TQ3BSPNode {
  int32_t Plane = 0, Front = 0, Back = 0;
};

struct TQ3BSPLeaf {
  int32_t Cluster = 0, FirstLeafFace = 0, LeafFaceCount = 0;
};

struct TQ3BSPVertex {
  TAffineVector3f Position;
  TTexPoint TexCoord, LightmapCoord;
  TAffineVector3f Normal;
};

enum TQ3BSPFaceType : int32_t { q3ftPolygon = 1, q3ftPatch = 2, q3ftMesh = 3, q3ftBillboard = 4 };

struct TQ3BSPFace {
  int32_t Shader = 0, Type = 0, FirstVertex = 0, VertexCount = 0, Lightmap = 0;
};

// A parsed map. Each lump read holds round(length / record size) records, which must lie in the
// file; a lump outside the file, a negative count and visibility rows too short for their clusters
// raise EReadError. Indices between records are checked by their users.
class TQ3BSP {
public:
  static constexpr int kLumpTotal = 17;
  static constexpr int kLightmapSize = 128;
  static constexpr size_t kLightmapBytes = kLightmapSize * kLightmapSize * 3;

  void LoadFromStream(TStream& stream);
  // Texels of lightmap i: 128 rows of 128 (red, green, blue).
  const uint8_t* Lightmap(int i) const { return Lightmaps.data() + size_t(i) * kLightmapBytes; }
  int LightmapCount() const { return int(Lightmaps.size() / kLightmapBytes); }
  // Row `cluster` of the visibility data: ClusterBytes bytes.
  const uint8_t* VisibilityRow(int cluster) const { return Visibility.data() + size_t(cluster) * size_t(ClusterBytes); }

  TQ3BSPLump Lumps[kLumpTotal];
  std::vector<std::string> Shaders;  // names up to their first zero byte
  std::vector<TQ3BSPPlane> Planes;
  std::vector<TQ3BSPNode> Nodes;
  std::vector<TQ3BSPLeaf> Leaves;
  std::vector<int32_t> LeafFaces;  // face numbers the leaves' face lists index
  std::vector<TQ3BSPVertex> Vertices;
  std::vector<TQ3BSPFace> Faces;
  std::vector<uint8_t> Lightmaps;  // LightmapCount x kLightmapBytes
  int ClusterCount = 0;            // 0 without visibility data
  int ClusterBytes = 0;            // bytes per cluster row in the file
  std::vector<uint8_t> Visibility; // ClusterCount x ClusterBytes
  size_t FileSize = 0;

private:
  void ReadVisibility(TByteReader& r);
};

}  // namespace kv
