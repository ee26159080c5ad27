// Quake-3 BSP files: the lump table and the records of the lumps read.
#include "mesh/formats/q3_bsp.h"

#include <cmath>

#include "core/persist/byte_reader.h"
#include "mesh/formats/binary_fields.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// Parses a whole BSP level file into plain vectors of records. LoadFromStream clears the object,
// reads the table of offset and length pairs, then passes most lumps it needs to ReadLump, which
// checks the bounds and lets a small lambda decode one record at a time. Visibility starts with
// its own two counts, so ReadVisibility handles it last. One TByteReader is shared and
// repositioned for each lump, so lumps may lie in the file in any order. Numbers that refer from
// one record to another are stored as read.
enum TLump { lumpShaders = 1, lumpPlanes = 2, lumpNodes = 3, lumpLeaves = 4, lumpLeafFaces = 5, lumpVertices = 10,
             lumpFaces = 13, lumpLightmaps = 14, lumpVisibility = 16 };

// Eight leading bytes, then an offset and a length of four bytes each per lump: 8 + 8 * 17 = 144
// bytes.
constexpr size_t kBspHeaderSize = 8 + 8 * TQ3BSP::kLumpTotal;

// Also given to TByteReader as its failure handler, so errors found by the reader are raised the
// same way as those found here.
[[noreturn]] void FailQ3BSP(const std::string& message) { FailModelData("Q3BSP", message); }

// Used for error messages only. The default stands for visibility, so a newly read lump needs its
// own case or its errors will name the wrong one.
const char* LumpName(int lump) {
  switch (lump) {
    case lumpShaders: return "shader";
    case lumpPlanes: return "plane";
    case lumpNodes: return "node";
    case lumpLeaves: return "leaf";
    case lumpLeafFaces: return "leaf face";
    case lumpVertices: return "vertex";
    case lumpFaces: return "face";
    case lumpLightmaps: return "lightmap";
    default: return "visibility";
  }
}

// Reads the records of one lump: their count is the lump's length divided by the record size,
// rounded to the nearest (ties to even), and all of them must lie in the file.
template <class Record, class Read>
std::vector<Record> ReadLump(TByteReader& r, const TQ3BSPLump& lump, int index, size_t recordSize, Read&& read) {
  if (lump.Offset < 0 || lump.Length < 0)
    FailQ3BSP(Format("%s lump at offset %d with length %d", LumpName(index), lump.Offset, lump.Length));
  // A 56-byte plane lump gives 56 / 16 = 3.5, so 4 records and 64 bytes. The count can therefore
  // reach past lump.Length, which is why the next check uses count * recordSize.
  const auto count = size_t(std::nearbyint(double(lump.Length) / double(recordSize)));
  // The offset is compared first, so the subtraction on the right cannot wrap below zero.
  if (uint64_t(lump.Offset) > r.Size() || count * recordSize > r.Size() - uint64_t(lump.Offset))
    FailQ3BSP(Format("data truncated: %zu %s records of %zu bytes at offset %d reach past the end of the file (%zu bytes)",
                     count, LumpName(index), recordSize, lump.Offset, r.Size()));
  r.Seek(size_t(lump.Offset));
  std::vector<Record> records(count);
  for (Record& record : records) {
    const size_t start = r.Position();
    read(r, record);
    // Moves on by the full record size whatever the lambda consumed, so a lambda may stop after
    // the last field it wants.
    r.Seek(start + recordSize);
  }
  return records;
}

}  // namespace

void TQ3BSP::LoadFromStream(TStream& stream) {
  *this = TQ3BSP();
  TStreamBytes bytes(stream);
  TByteReader r(bytes.Data(), bytes.Size(), FailQ3BSP);
  // TBSPTreeBuilder later takes this size as its limit on the total corners of all listed faces.
  FileSize = bytes.Size();
  r.Need(kBspHeaderSize);
  r.Skip(8);  // identifier and version: not checked
  // The comma operator runs left to right, which keeps the offset read before the length.
  for (TQ3BSPLump& lump : Lumps) lump.Offset = r.I32(), lump.Length = r.I32();

  Shaders = ReadLump<std::string>(r, Lumps[lumpShaders], lumpShaders, 72,
                                  [](TByteReader& r, std::string& name) { name = ReadFixedName(r, 64); });
  Planes = ReadLump<TQ3BSPPlane>(r, Lumps[lumpPlanes], lumpPlanes, 16, [](TByteReader& r, TQ3BSPPlane& p) {
    p.Normal = ReadVector(r);
    p.Distance = ReadFloat(r);
  });
  Nodes = ReadLump<TQ3BSPNode>(r, Lumps[lumpNodes], lumpNodes, 36, [](TByteReader& r, TQ3BSPNode& n) {
    n.Plane = r.I32(), n.Front = r.I32(), n.Back = r.I32();
  });
  // The fields end after 4 + 28 + 8 = 40 of the 48 bytes; ReadLump steps over the rest.
  Leaves = ReadLump<TQ3BSPLeaf>(r, Lumps[lumpLeaves], lumpLeaves, 48, [](TByteReader& r, TQ3BSPLeaf& l) {
    l.Cluster = r.I32();
    r.Skip(4 + 24);  // area, bounds
    l.FirstLeafFace = r.I32(), l.LeafFaceCount = r.I32();
  });
  LeafFaces = ReadLump<int32_t>(r, Lumps[lumpLeafFaces], lumpLeafFaces, 4,
                                [](TByteReader& r, int32_t& face) { face = r.I32(); });
  Vertices = ReadLump<TQ3BSPVertex>(r, Lumps[lumpVertices], lumpVertices, 44, [](TByteReader& r, TQ3BSPVertex& v) {
    v.Position = ReadVector(r);
    v.TexCoord.s = ReadFloat(r), v.TexCoord.t = ReadFloat(r);
    v.LightmapCoord.s = ReadFloat(r), v.LightmapCoord.t = ReadFloat(r);
    v.Normal = ReadVector(r);
  });
  Faces = ReadLump<TQ3BSPFace>(r, Lumps[lumpFaces], lumpFaces, 104, [](TByteReader& r, TQ3BSPFace& f) {
    f.Shader = r.I32();
    r.Skip(4);  // effect
    f.Type = r.I32(), f.FirstVertex = r.I32(), f.VertexCount = r.I32();
    r.Skip(8);  // mesh vertices
    f.Lightmap = r.I32();
  });
  // Only pointers are gathered here, so the texels are copied once, after the total size is known.
  // The stream's bytes must stay alive until that copy is done.
  const auto lightmaps = ReadLump<const uint8_t*>(r, Lumps[lumpLightmaps], lumpLightmaps, kLightmapBytes,
                                                  [](TByteReader& r, const uint8_t*& p) { p = r.Take(kLightmapBytes); });
  Lightmaps.reserve(lightmaps.size() * kLightmapBytes);
  for (const uint8_t* p : lightmaps) Lightmaps.insert(Lightmaps.end(), p, p + kLightmapBytes);
  ReadVisibility(r);
  bytes.Finish(bytes.Size());
}

// Returning early leaves ClusterCount at 0, which LoadVisibility takes as no visibility data. The
// counts are set only after the rows have been copied, so they never describe rows that are not
// there.
void TQ3BSP::ReadVisibility(TByteReader& r) {
  const TQ3BSPLump& lump = Lumps[lumpVisibility];
  // A negative length ends here too, without the error that ReadLump would raise for it.
  if (lump.Length < 8) return;  // no visibility data
  if (lump.Offset < 0 || uint64_t(lump.Offset) + 8 > r.Size())
    FailQ3BSP(Format("data truncated: the visibility lump at offset %d lies outside the file (%zu bytes)", lump.Offset,
                     r.Size()));
  r.Seek(size_t(lump.Offset));
  const int32_t clusters = r.I32(), rowBytes = r.I32();
  if (clusters <= 0) return;
  // Each row holds a bit per cluster: this also bounds the cluster count by the bytes there are.
  if (rowBytes < 0 || int64_t(rowBytes) * 8 < clusters)
    FailQ3BSP(Format("visibility rows of %d bytes cannot hold %d clusters", rowBytes, clusters));
  const uint64_t size = uint64_t(clusters) * uint64_t(rowBytes);
  // Length is at least 8 here, so taking off the two counts cannot wrap. With 20 clusters in rows
  // of 3 bytes, size is 60 and the lump must be at least 68 bytes long.
  if (size > uint64_t(lump.Length) - 8 || size > r.Left())
    FailQ3BSP(Format("data truncated: the visibility of %d clusters needs %llu bytes, the lump has %d", clusters,
                     (unsigned long long)size, lump.Length - 8));
  const uint8_t* rows = r.Take(size_t(size));
  Visibility.assign(rows, rows + size);
  ClusterCount = clusters;
  ClusterBytes = rowBytes;
}

}  // namespace kv
