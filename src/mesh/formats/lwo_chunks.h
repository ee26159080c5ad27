// LightWave object files of the LWO2 kind as a tree of chunks: layers hold their points and
// polygons, points their vertex maps, polygons their polygon tags, surfaces and clips their
// sub-chunks. Eight chunk kinds are decoded; every other chunk keeps its raw body. Every count,
// size and index is checked against the file before use; bad data raises EReadError.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/math/vector_types.h"

namespace kv {

// Room for a file's chunks and their lists, cut from blocks of the heap in turn, each block twice
// the last, and let go all at once when the arena goes: room given back stays taken till then.
class TLWArena {
public:
  explicit TLWArena(size_t firstBlock) : nextBlock_(firstBlock) {}
  TLWArena(const TLWArena&) = delete;
  TLWArena& operator=(const TLWArena&) = delete;
  ~TLWArena();
  // `bytes` of room aligned to `align`, a power of two up to kAlign.
  void* Allocate(size_t bytes, size_t align) {
    const size_t at = (used_ + align - 1) & ~(align - 1);
    if (at > size_ || bytes > size_ - at) return AllocateInNewBlock(bytes);
    used_ = at + bytes;
    return block_ + at;
  }
  static constexpr size_t kAlign = 16;

private:
  void* AllocateInNewBlock(size_t bytes);

  std::byte* block_ = nullptr;  // the latest block; each starts with the address of the one before
  size_t size_ = 0, used_ = 0, nextBlock_;
};

// Lists a chunk's reader sizes for the most the body can hold, fills and cuts: their items are
// left as they are when the list grows, not cleared first. Their room comes from the file's arena
// when they are made with it (the file lets it all go at once), else from the heap.
template <class T>
struct TLWUnclearedAllocator {
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  TLWUnclearedAllocator() = default;
  explicit TLWUnclearedAllocator(TLWArena* arena) : Arena(arena) {}
  template <class U>
  TLWUnclearedAllocator(const TLWUnclearedAllocator<U>& other) : Arena(other.Arena) {}

  T* allocate(size_t n) {
    static_assert(alignof(T) <= TLWArena::kAlign);
    return Arena ? static_cast<T*>(Arena->Allocate(n * sizeof(T), alignof(T))) : std::allocator<T>().allocate(n);
  }
  void deallocate(T* items, size_t n) {
    if (!Arena) std::allocator<T>().deallocate(items, n);
  }
  template <class U, class... Args>
  void construct(U* item, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(item)) U;
    else ::new (static_cast<void*>(item)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TLWUnclearedAllocator<U>& other) const { return Arena == other.Arena; }

  TLWArena* Arena = nullptr;  // nullptr for the heap
};
template <class T>
using TLWList = std::vector<T, TLWUnclearedAllocator<T>>;
// An empty list whose room comes from `arena` (the heap for nullptr).
template <class T>
TLWList<T> NewLWList(TLWArena* arena) {
  return TLWList<T>(TLWUnclearedAllocator<T>(arena));
}

// Four identifier characters, the first in the high byte.
using TLWID4 = uint32_t;
constexpr TLWID4 LWID(const char (&id)[5]) {
  return TLWID4(uint8_t(id[0])) << 24 | TLWID4(uint8_t(id[1])) << 16 | TLWID4(uint8_t(id[2])) << 8 | uint8_t(id[3]);
}
// The identifier as text, for messages.
std::string LWIDText(TLWID4 id);

class TLWReader;
class TLWObjectFile;
class TLWParentChunk;

// A chunk or sub-chunk as read. Kinds that are not decoded keep their body in Data, a view of the
// file's bytes, which must outlive the chunk.
class TLWChunk {
public:
  virtual ~TLWChunk() = default;
  // Reads the body, which the reader is limited to.
  virtual void ReadBody(TLWReader& r);
  // Runs once the whole file is read.
  virtual void ResolveLinks(TLWObjectFile&) {}

  TLWID4 Identifier = 0;
  TLWID4 Kind = 0;  // the identifier of the kind the chunk's class decodes; 0 for a raw chunk
  uint32_t Size = 0;
  TLWParentChunk* ParentChunk = nullptr;  // nullptr for top-level chunks
  std::span<const uint8_t> Data;
};

// Typed reads of a sub-chunk's body, as the Subchunk* reads of TLWParentChunk make them: an
// absent sub-chunk (nullptr) gives 0, (0, 1, 2) for a vector; a body too short raises EReadError.
float LWChunkFloat(const TLWChunk* chunk);
TAffineVector3f LWChunkVector(const TLWChunk* chunk);
uint16_t LWChunkWord(const TLWChunk* chunk);
uint32_t LWChunkVX(const TLWChunk* chunk);

// Chunks lie in their file's arena: letting one go runs its destructor, its room goes with the arena.
struct TLWChunkDeleter {
  void operator()(TLWChunk* chunk) const { chunk->~TLWChunk(); }
};
using TLWChunkPtr = std::unique_ptr<TLWChunk, TLWChunkDeleter>;
using TLWChunkList = TLWList<TLWChunkPtr>;

// The chunk as the class decoding its kind (T::kKind); nullptr for a chunk of another kind or a raw one.
template <class T>
const T* ChunkAs(const TLWChunk* chunk) {
  return chunk && chunk->Kind == T::kKind ? static_cast<const T*>(chunk) : nullptr;
}
template <class T>
T* ChunkAs(TLWChunk* chunk) {
  return chunk && chunk->Kind == T::kKind ? static_cast<T*>(chunk) : nullptr;
}

// A chunk that holds further chunks.
class TLWParentChunk : public TLWChunk {
public:
  void ResolveLinks(TLWObjectFile& file) override;
  // The raw body of the first sub-chunk (or item) with that identifier; nullptr when there is none.
  virtual const TLWChunk* SubchunkData(TLWID4 id) const;
  // Typed reads of a sub-chunk's body; an absent sub-chunk gives 0, (0, 1, 2) for a vector.
  float SubchunkFloat(TLWID4 id) const;
  TAffineVector3f SubchunkVector(TLWID4 id) const;
  uint16_t SubchunkWord(TLWID4 id) const;
  uint32_t SubchunkVX(TLWID4 id) const;
  // The first item of that kind; nullptr when there is none.
  template <class Kind>
  Kind* FirstItem() const {
    for (const auto& item : Items)
      if (auto* found = ChunkAs<Kind>(item.get())) return found;
    return nullptr;
  }
  TLWChunk* Add(TLWChunkPtr chunk);

  TLWChunkList Items;                // decoded chunks: a layer's points and polygons, their maps and tags
  TLWList<TLWChunk> Subchunks;       // a surface's or clip's raw sub-chunks, in file order
};

// "PNTS": the points of a layer; its items are its vertex maps.
class TLWPnts : public TLWParentChunk {
public:
  static constexpr TLWID4 kKind = LWID("PNTS");
  void ReadBody(TLWReader& r) override;
  TLWList<TAffineVector3f> Points;
};

// "POLS": polygons as vertex-index runs, with their normals; its items are its polygon tags.
class TLWPols : public TLWParentChunk {
public:
  static constexpr TLWID4 kKind = LWID("POLS");
  void ReadBody(TLWReader& r) override;
  // Per-corner normals: each polygon's normal averaged with those of the polygons sharing a corner
  // within the smoothing angle of the polygon's surface.
  void ResolveLinks(TLWObjectFile& file) override;
  int PolyCount() const { return int(PolyStarts.size()) - 1; }
  int VertexCount(int p) const { return PolyStarts[size_t(p) + 1] - PolyStarts[size_t(p)]; }
  int PolygonStart(int p) const { return PolyStarts[size_t(p)]; }

  TLWID4 PolsType = 0;
  TLWList<int> Vertices;         // every polygon's vertex indices, one polygon after another
  TLWList<int> PolyStarts{0};    // polygon p's vertices are Vertices[PolyStarts[p] .. PolyStarts[p + 1])
  TLWList<uint16_t> Flags;       // the top six bits of each polygon's count word
  TLWList<TAffineVector3f> Normals;        // one per polygon
  TLWList<TAffineVector3f> CornerNormals;  // one per entry of Vertices

private:
  const TLWPnts& PointSource() const;
};

// "VMAP" (and "VMAD" kept raw): values per point.
class TLWVMap : public TLWChunk {
public:
  static constexpr TLWID4 kKind = LWID("VMAP");
  void ReadBody(TLWReader& r) override;
  TLWID4 MapType = 0;
  int Dimension = 0;
  std::string MapName;
  TLWList<int> PointIndices;  // one per entry
  TLWList<float> Values;      // Dimension per entry
};

// "TAGS": the tag texts polygon tags refer to by index.
class TLWTags : public TLWChunk {
public:
  static constexpr TLWID4 kKind = LWID("TAGS");
  void ReadBody(TLWReader& r) override;
  TLWList<std::string> TagNames;
};

// The polygons of a PTAG chunk grouped by tag: each distinct tag in order of first appearance, with
// its polygons in pair order. The groups view the chunk's own list when it holds one tag only.
struct TLWTagGroups {
  int Count() const { return int(Tags.size()); }
  std::span<const int> Polygons(int group) const {
    return Members.subspan(size_t(Starts[size_t(group)]), size_t(Starts[size_t(group) + 1] - Starts[size_t(group)]));
  }

  std::vector<int> Tags;           // one per group
  std::vector<int> Starts;         // group g's polygons are Members[Starts[g] .. Starts[g + 1])
  std::span<const int> Members;    // every group's polygons, one group after another
  TLWList<int> Grouped;            // the storage Members views when the chunk holds several tags
};

// "PTAG": (polygon, tag) pairs of one kind.
class TLWPTag : public TLWChunk {
public:
  static constexpr TLWID4 kKind = LWID("PTAG");
  void ReadBody(TLWReader& r) override;
  int TagCount() const { return int(Polygons.size()); }
  // The polygons grouped by tag; the result may view this chunk, which must outlive it.
  TLWTagGroups PolygonsByTag() const;

  TLWID4 TagType = 0;
  TLWList<int> Polygons, Tags;  // pair i is (Polygons[i], Tags[i])
};

// "SURF": a surface's name, the surface it inherits missing sub-chunks from, and its sub-chunks.
class TLWSurf : public TLWParentChunk {
public:
  static constexpr TLWID4 kKind = LWID("SURF");
  void ReadBody(TLWReader& r) override;
  void ResolveLinks(TLWObjectFile& file) override;
  // An absent item is looked up in the source surface, and in its source, as long as the chain
  // does not come back to a surface already asked.
  const TLWChunk* SubchunkData(TLWID4 id) const override;
  // SubchunkData of each of `ids` (distinct) into `found`, in one walk over the surface and its sources.
  void FindSubchunks(std::span<const TLWID4> ids, std::span<const TLWChunk*> found) const;

  std::string SurfaceName, SourceName;
  int SurfaceNumber = 0;  // the SURF chunks before this one in the file
  const TLWSurf* Source = nullptr;
  int SourceChainLimit = 0;  // the number of surfaces of the file
};

// "LAYR": a layer; its items are its points and polygons.
class TLWLayr : public TLWParentChunk {
public:
  static constexpr TLWID4 kKind = LWID("LAYR");
  void ReadBody(TLWReader& r) override;
  int LayerNumber = 0, LayerFlags = 0, LayerParent = -1;
  TAffineVector3f Pivot{};
  std::string LayerName;
};

// "CLIP": an image clip and its sub-chunks ("STIL" names a still image).
class TLWClip : public TLWParentChunk {
public:
  static constexpr TLWID4 kKind = LWID("CLIP");
  void ReadBody(TLWReader& r) override;
  uint32_t ClipIndex = 0;
};

// A whole LWO2 file.
class TLWObjectFile {
public:
  // Reads the file's bytes, which raw chunks view and which must outlive them; raises EReadError
  // "LWO: <what is wrong>" on bad data.
  void ReadObject(const uint8_t* data, size_t size);
  const TLWSurf* SurfaceByName(const std::string& name) const;
  // The tag's text in the file's first TAGS chunk, "" without one; a tag beyond it raises EReadError.
  const std::string& TagName(int tag) const;
  const TLWSurf* SurfaceByTag(int tag) const;
  const TLWClip* ClipByIndex(uint32_t index) const;
  const TLWSurf* FirstSurface() const;
  int SurfaceCount() const { return surfaceCount_; }
  // The room the chunks and their lists take (the heap before a file is read), let go when the
  // file is read again or destroyed.
  TLWArena* Arena() { return arena_ ? &*arena_ : nullptr; }

  TLWObjectFile() = default;
  TLWObjectFile(const TLWObjectFile&) = delete;
  TLWObjectFile& operator=(const TLWObjectFile&) = delete;
  ~TLWObjectFile() { Chunks = TLWChunkList(); }  // the chunks go before the arena they lie in

  TLWChunkList Chunks;

private:
  std::optional<TLWArena> arena_;
  int surfaceCount_ = 0;
  const TLWTags* tags_ = nullptr;         // the first TAGS chunk
  TLWList<const TLWSurf*> tagSurfaces_;  // the surface each of its tags names, nullptr for none
  // The surfaces by the hash of their name, then by name, those of one name in file order: a name
  // is found without going through them all.
  TLWList<std::pair<uint64_t, const TLWSurf*>> surfacesByName_;
};

}  // namespace kv
