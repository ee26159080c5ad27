// The 3DS chunk tree: reading and checking the chunk structure, tree queries and the readers of the
// chunks' fixed parts.
#include "mesh/formats/file_3ds_chunks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/text_utils.h"

namespace kv {

const char* const k3DSInvalidChunk =
    "An invalid Chunk structure was encountered while reading\rthe database. Usually caused by a corrupt database or file.";
const char* const k3DSWrongType =
    "The Name passed to the functions exists but is not the type of object asked for.\rFor example asking for a mesh "
    "object with the GetCameraByName3DS function.";
const char* const k3DSNoDatabase = "The database passed as an argument has not be created yet.";
const char* const k3DSWrongDatabase = "The database passed as an argument is the wrong kind of\rdatabase for this function.";
const char* const k3DSInvalidArg =
    "The argument passed to the function is invalid.\rUsually caused by a nil pointer or an out of range numeric argument.";

namespace {

constexpr uint32_t kChunkHeaderSize = 6;

// How a chunk's data begins, which says where its sub-chunks start: a fixed part of n bytes (n >= 0),
// or one of the layouts below.
enum : int8_t {
  kContainer = 0,    // sub-chunks right after the header (a fixed part of no bytes)
  kLeaf = -2,        // no sub-chunks
  kString = -3,      // a zero-terminated string first
  kFaceList = -4,    // a 16-bit face count, then 8 bytes per face (0x4120)
  kKeyHeader = -5,   // a 16-bit revision, a string and a 32-bit length (0xB00A)
  kNodeHeader = -6,  // a string and three 16-bit words (0xB010)
};

// The layout of every tag with sub-chunks or a fixed part; any other tag is a leaf. Turned into a table at
// compile time: the walk looks each chunk up once.
struct TTagLayout {
  uint16_t Tag;
  int8_t Layout;
};

constexpr TTagLayout kTagLayouts[] = {
    {ctM3DMagic, kContainer}, {ctMData, kContainer}, {ctMLibMagic, kContainer}, {ctCMagic, kContainer}, {ctSolidBackground, kContainer},
    {ctAmbientLight, kContainer}, {ctDefaultView, kContainer}, {ctTriObject, kContainer}, {ctXDataSection, kContainer}, {ctMatAmbient, kContainer},
    {ctMatDiffuse, kContainer}, {ctMatSpecular, kContainer}, {ctMatShininess, kContainer}, {ctMatShin2Pct, kContainer}, {ctMatShin3Pct, kContainer},
    {ctMatTransparency, kContainer}, {ctMatXpFall, kContainer}, {ctMatRefBlur, kContainer}, {ctMatSelfIlPct, kContainer}, {ctMatTexMap, kContainer},
    {ctMatSpecMap, kContainer}, {ctMatOpacMap, kContainer}, {ctMatReflMap, kContainer}, {ctMatBumpMap, kContainer}, {ctMatTex2Map, kContainer},
    {ctMatShinMap, kContainer}, {ctMatSelfIMap, kContainer}, {ctMatTexMask, kContainer}, {ctMatTex2Mask, kContainer}, {ctMatOpacMask, kContainer},
    {ctMatBumpMask, kContainer}, {ctMatShinMask, kContainer}, {ctMatSpecMask, kContainer}, {ctMatSelfIMask, kContainer}, {ctMatReflMask, kContainer},
    {ctMatEntry, kContainer}, {ctSMagic, kContainer}, {ctLMagic, kContainer}, {ctMatMagic, kContainer}, {ctXDataEntry, kContainer},
    {ctKFData, kContainer}, {ctAmbientNodeTag, kContainer}, {ctObjectNodeTag, kContainer}, {ctCameraNodeTag, kContainer}, {ctTargetNodeTag, kContainer},
    {ctLightNodeTag, kContainer}, {ctLTargetNodeTag, kContainer}, {ctSpotlightNodeTag, kContainer},
    {ctVersion, 4}, {ctMeshVersion, 4}, {ctKFCurTime, 4}, {ctFloatPercentage, 4}, {ctMasterScale, 4}, {ctVGradient, 4}, {ctLoShadowBias, 4}, {ctHiShadowBias, 4},
    {ctMorphSmooth, 4}, {ctD000, 4},
    {ctColorF, 12}, {ctOConsts, 12}, {ctDirectLight, 12}, {ctPivot, 12}, {ctMatACubic, 12},
    {ctColor24, 3},
    {ctIntPercentage, 2}, {ctShadowMapSize, 2}, {ctShadowSamples, 2}, {ctNodeId, 2},
    {ctFog, 16}, {ctDistanceCue, 16}, {ctLayerFog, 16}, {ctViewTop, 16}, {ctViewBottom, 16}, {ctViewLeft, 16}, {ctViewRight, 16}, {ctViewFront, 16},
    {ctViewBack, 16},
    {ctViewUser, 28},
    {ctMeshMatrix, 48},
    {ctDlSpotlight, 20},
    {ctDlLocalShadow2, 10},
    {ctCamera, 32},
    {ctViewportLayout, 14},
    {ctKFSeg, 8},
    {ctBoundBox, 24},
    {ctBitmap, kString}, {ctViewCamera, kString}, {ctNamedObject, kString}, {ctProcName, kString}, {ctMatName, kString}, {ctMatMapName, kString},
    {ctInstanceName, kString},
    {ctFaceArray, kFaceList},
    {ctKFHdr, kKeyHeader},
    {ctNodeHdr, kNodeHeader},
};

constexpr auto kDataLayouts = [] {
  std::array<int8_t, 65536> layouts{};
  layouts.fill(kLeaf);
  for (const TTagLayout& entry : kTagLayouts) layouts[entry.Tag] = entry.Layout;
  return layouts;
}();

int8_t DataLayout(uint16_t tag) { return kDataLayouts[tag]; }

// Extension data (0x8001) keeps only the children of its own range of tags.
bool IsExtensionTag(uint16_t tag) { return tag >= ctXDataAppName && tag <= ctXDataLast; }

uint16_t U16(const uint8_t* p) { return T3DSDatabase::TReader::LE16(p); }
uint32_t U32(const uint8_t* p) { return T3DSDatabase::TReader::LE32(p); }

}  // namespace

// ---- loading

void T3DSDatabase::LoadFromStream(TStream& stream) {
  nodes_.clear();
  data_.clear();
  asLoaded_ = false;
  // The rest of the stream in one block, not cleared first; a file opened as a regular file is read
  // without asking its size again.
  const size_t left = stream.ReadRest(bytes_);
  if (left > UINT32_MAX) throw E3DSError("3DS file larger than 4 GB");
  byteCount_ = uint32_t(left);
  if (byteCount_ < kChunkHeaderSize)
    throw E3DSError(Format("3DS file of %u bytes is too short for its first chunk header", unsigned(byteCount_)));
  const uint16_t tag = U16(bytes_.get());
  const uint32_t size = U32(bytes_.get() + 2);
  if (size < kChunkHeaderSize || size > byteCount_)
    throw E3DSError(Format("3DS top chunk 0x%04X declares %u bytes, the file has %u", tag, size, unsigned(byteCount_)));
  nodes_.reserve(std::min<size_t>(byteCount_ / 16 + 1, 1 << 16));
  AppendNode(-1, -1, tag, 0, size, SubChunkStart(tag, 0, size));
  if (tag == k3DSSceneFile || tag == k3DSMaterialLibrary || tag == k3DSProjectFile) ReadSubTrees();
  asLoaded_ = true;
}

inline int T3DSDatabase::AppendNode(int parent, int lastChild, uint16_t tag, uint32_t offset, uint32_t size,
                                    uint32_t childStart) {
  const int index = int(nodes_.size());
  nodes_.push_back(
      {.Tag = tag, .Offset = offset, .Size = size, .ChildStart = childStart, .Parent = parent, .SubtreeEnd = index + 1});
  if (lastChild >= 0) nodes_[size_t(lastChild)].NextSibling = index;
  else if (parent >= 0) nodes_[size_t(parent)].FirstChild = index;
  return index;
}

// Where a chunk's sub-chunks begin: after its fixed part. A fixed part that does not fit leaves the
// chunk without sub-chunks; reading that part later raises the invalid-chunk error.
inline uint32_t T3DSDatabase::SubChunkStart(uint16_t tag, uint32_t offset, uint32_t end) const {
  const uint32_t start = offset + kChunkHeaderSize;
  const int8_t layout = DataLayout(tag);
  // Most chunks are leaves or have a fixed part (containers one of no bytes).
  if (layout >= 0) return uint32_t(layout) <= end - start ? start + uint32_t(layout) : end;
  if (layout == kLeaf) return end;
  return StringChildStart(layout, start, end);
}

// As above for the layouts holding a string, which is searched for its zero byte: out of line, so
// that the walk keeps its registers for the common chunks.
__attribute__((noinline)) uint32_t T3DSDatabase::StringChildStart(int layout, uint32_t start, uint32_t end) const {
  auto stringEnd = [&](uint32_t from) -> uint64_t {  // one past the zero byte, or past the end
    const void* zero = from < end ? std::memchr(bytes_.get() + from, 0, end - from) : nullptr;
    return zero ? uint64_t(static_cast<const uint8_t*>(zero) - bytes_.get()) + 1 : uint64_t(end) + 1;
  };
  uint64_t skip = 0;
  switch (layout) {
    case kString: skip = stringEnd(start); break;
    case kFaceList: skip = start + 2 <= end ? uint64_t(start) + 2 + 8ull * U16(bytes_.get() + start) : end + 1ull; break;
    case kKeyHeader: skip = start + 2 <= end ? stringEnd(start + 2) + 4 : end + 1ull; break;
    default: skip = stringEnd(start) + 6; break;  // kNodeHeader
  }
  return skip <= end ? uint32_t(skip) : end;
}

void T3DSDatabase::FailOverrun(uint16_t tag, uint32_t offset, uint32_t size, int parent, uint32_t room) const {
  throw E3DSError(Format("chunk 0x%04X at offset %u declares %u bytes, but %s ends %u bytes after its start", tag, offset,
                         size, ChunkLabel(parent).c_str(), room));
}

// Reads the sub-chunks of every chunk depth first, appending them in pre-order. No stack: a chunk
// whose sub-chunks are all read hands over to its parent, where reading goes on at its end (nesting
// is bounded only by the file's size). Extension data is read apart (ReadExtension).
void T3DSDatabase::ReadSubTrees() {
  const uint8_t* const bytes = bytes_.get();
  int parent = 0, lastChild = -1;
  uint32_t pos = nodes_[0].ChildStart, end = nodes_[0].End();
  for (;;) {
    if (pos >= end) {
      nodes_[size_t(parent)].SubtreeEnd = int(nodes_.size());
      if (parent == 0) return;
      lastChild = parent;
      pos = end;
      parent = nodes_[size_t(parent)].Parent;
      end = nodes_[size_t(parent)].End();
      continue;
    }
    const uint32_t offset = pos, room = end - offset;
    if (room < kChunkHeaderSize)
      throw E3DSError(Format("%s: %u stray bytes at offset %u, too few for a chunk header", ChunkLabel(parent).c_str(),
                             room, offset));
    const uint16_t tag = U16(bytes + offset);
    const uint32_t size = U32(bytes + offset + 2);
    // One comparison refuses both a size below the header's and one beyond the parent (which lies
    // within the file): either leaves size - 6 above room - 6.
    if (size - kChunkHeaderSize > room - kChunkHeaderSize) FailOverrun(tag, offset, size, parent, room);
    // The sub-chunks' start is worked out here, not read back from the node: it stays in a register
    // for the walk.
    const uint32_t chunkEnd = offset + size, childStart = SubChunkStart(tag, offset, chunkEnd);
    const int child = AppendNode(parent, lastChild, tag, offset, size, childStart);
    lastChild = child;
    pos = chunkEnd;
    if (childStart == chunkEnd) continue;
    if (tag == ctXDataEntry) {
      ReadExtension(child);
      continue;
    }
    parent = child;  // its sub-chunks next
    lastChild = -1;
    pos = childStart;
    end = chunkEnd;
  }
}

// The sub-chunks of extension data (0x8001): chunks of the extension tags, which have no sub-chunks of
// their own. A chunk of another tag ends them, a stray tail is left, and a chunk too long for its
// parent is skipped past its header.
void T3DSDatabase::ReadExtension(int chunk) {
  int lastChild = -1;
  const uint32_t end = nodes_[size_t(chunk)].End();
  for (uint32_t pos = nodes_[size_t(chunk)].ChildStart; end - pos >= kChunkHeaderSize;) {
    const uint32_t offset = pos;
    const uint16_t tag = U16(bytes_.get() + offset);
    const uint32_t size = U32(bytes_.get() + offset + 2);
    if (!IsExtensionTag(tag)) break;
    if (size < kChunkHeaderSize) FailOverrun(tag, offset, size, chunk, end - offset);
    if (size > end - offset) {
      pos = offset + kChunkHeaderSize;
      continue;
    }
    lastChild = AppendNode(chunk, lastChild, tag, offset, size, SubChunkStart(tag, offset, offset + size));
    pos = offset + size;
  }
  nodes_[size_t(chunk)].SubtreeEnd = int(nodes_.size());
}

// ---- queries

int T3DSDatabase::NextInTree(int chunk, int root) const {
  if (nodes_[size_t(chunk)].FirstChild >= 0) return nodes_[size_t(chunk)].FirstChild;
  for (int i = chunk; i != root; i = nodes_[size_t(i)].Parent)
    if (nodes_[size_t(i)].NextSibling >= 0) return nodes_[size_t(i)].NextSibling;
  return -1;
}

int T3DSDatabase::SearchChunkTree(int chunk, uint16_t tag) const {
  if (asLoaded_ && chunk >= 0) {
    for (int i = chunk, end = nodes_[size_t(chunk)].SubtreeEnd; i < end; ++i)
      if (nodes_[size_t(i)].Tag == tag) return i;
    return -1;
  }
  for (int i = chunk; i >= 0; i = NextInTree(i, chunk))
    if (nodes_[size_t(i)].Tag == tag) return i;
  return -1;
}

void T3DSDatabase::SearchChunkTreeTags(int chunk, const uint16_t* tags, int* found, int n) const {
  for (int t = 0; t < n; ++t) found[t] = -1;
  if (n <= 0 || n > 255) {
    for (int t = 0; t < n; ++t) found[t] = SearchChunkTree(chunk, tags[t]);
    return;
  }
  // A tag within 64 of the lowest asked is found through a table of the first entry asking for it
  // (one look-up per chunk); tags further off (rare: the tags asked together are close) are
  // compared one by one. A tag asked twice takes the first entry's chunk at the end.
  uint16_t low = tags[0];
  for (int t = 1; t < n; ++t) low = std::min(low, tags[t]);
  uint8_t slot[64] = {};  // entry + 1, or 0 when no entry asks for the tag
  int missing = 0, far = 0;
  bool twice = false;  // some tag is asked twice
  for (int t = 0; t < n; ++t) {
    const unsigned offset = unsigned(tags[t] - low);
    if (offset >= 64) ++far, ++missing;
    else if (!slot[offset]) slot[offset] = uint8_t(t + 1), ++missing;
    else twice = true;
  }
  const bool scan = asLoaded_ && chunk >= 0;  // the sub-tree is a run of chunks
  const int end = scan ? nodes_[size_t(chunk)].SubtreeEnd : 0;
  for (int i = chunk; missing > 0 && (scan ? i < end : i >= 0); i = scan ? i + 1 : NextInTree(i, chunk)) {
    const uint16_t tag = nodes_[size_t(i)].Tag;
    const unsigned offset = unsigned(tag - low);
    if (offset < 64) {
      if (const int t = slot[offset] - 1; t >= 0 && found[t] < 0) found[t] = i, --missing;
    } else if (far > 0) {
      for (int t = 0; t < n; ++t)
        if (found[t] < 0 && tags[t] == tag && unsigned(tags[t] - low) >= 64) found[t] = i, --missing, --far;
    }
  }
  if (twice)
    for (int t = 0; t < n; ++t)
      if (const unsigned offset = unsigned(tags[t] - low); found[t] < 0 && offset < 64) found[t] = found[slot[offset] - 1];
}

int T3DSDatabase::SearchSiblings(int chunk, uint16_t tag) const {
  for (int i = chunk; i >= 0; i = nodes_[size_t(i)].NextSibling)
    if (nodes_[size_t(i)].Tag == tag) return i;
  return -1;
}

int T3DSDatabase::FindChild(int chunk, uint16_t tag) const {
  return chunk < 0 ? -1 : SearchSiblings(nodes_[size_t(chunk)].FirstChild, tag);
}

// ---- editing

int T3DSDatabase::ChunkPriority(uint16_t tag) {
  switch (tag) {
    case ctNull: case ctObjHidden: case ctTriObject: case ctDirectLight: case ctCamera: return 1;
    case ctSMagic: return 2;
    case ctLMagic: return 3;
    case ctM3DMagic: return 4;
    case ctVersion: return 5;
    case ctMData: return 6;
    case ctKFData: return 7;
    case ctColor24: return 8;
    case ctLinColor24: return 9;
    case ctMeshVersion: return 10;
    case ctMatEntry: return 11;
    case ctKFHdr: return 12;
    case ctMasterScale: return 13;
    case ctViewportLayout: return 14;
    case ctLoShadowBias: return 15;
    case ctShadowMapSize: return 16;
    case ctShadowFilter: return 17;
    case ctRayBias: return 18;
    case ctOConsts: return 19;
    case ctAmbientLight: return 20;
    case ctSolidBackground: return 21;
    case ctBitmap: return 22;
    case ctVGradient: return 23;
    case ctUseBitmap: return 24;
    case ctUseSolidBackground: return 25;
    case ctUseVGradient: return 26;
    case ctFog: return 27;
    case ctLayerFog: return 28;
    case ctDistanceCue: return 29;
    case ctDefaultView: return 30;
    case ctNamedObject: return 31;
    case ctKFSeg: return 32;
    case ctKFCurTime: return 33;
    case ctObjectNodeTag: case ctCameraNodeTag: case ctTargetNodeTag: case ctLTargetNodeTag: case ctSpotlightNodeTag: return 34;
    case ctAmbientNodeTag: return 35;
    default: return 0;
  }
}

void T3DSDatabase::CheckChunk(int chunk) const {
  if (chunk < 0 || chunk >= NodeCount()) throw E3DSError(k3DSInvalidArg);
}

void T3DSDatabase::CheckLink(int parent, int child) const {
  CheckChunk(parent);
  CheckChunk(child);
  // A chunk that already has a place, the root, or one of the parent's own ancestors would make
  // the tree a loop.
  if (child == 0 || nodes_[size_t(child)].Parent >= 0) throw E3DSError(k3DSInvalidArg);
  for (int i = parent; i >= 0; i = nodes_[size_t(i)].Parent)
    if (i == child) throw E3DSError(k3DSInvalidArg);
}

int T3DSDatabase::NewChunk(uint16_t tag, std::string_view data) {
  if (!Loaded()) throw E3DSError(k3DSNoDatabase);  // chunk 0 is the loaded root
  asLoaded_ = false;
  if (data.size() > UINT32_MAX - kChunkHeaderSize) throw E3DSError(k3DSInvalidArg);
  T3DSChunkNode node;
  node.Tag = tag;
  node.InMemory = true;
  node.Size = uint32_t(kChunkHeaderSize + data.size());
  node.ChildStart = node.Size;
  nodes_.push_back(node);
  const int chunk = NodeCount() - 1;
  data_[chunk] = std::string(data);
  return chunk;
}

void T3DSDatabase::LinkAfter(int parent, int previous, int child) {
  asLoaded_ = false;
  T3DSChunkNode& node = nodes_[size_t(child)];
  int32_t& link = previous >= 0 ? nodes_[size_t(previous)].NextSibling : nodes_[size_t(parent)].FirstChild;
  node.NextSibling = link;
  node.Parent = parent;
  link = child;
}

void T3DSDatabase::AppendSubChunk(int parent, int child) {
  CheckLink(parent, child);
  int last = -1;
  for (int c = nodes_[size_t(parent)].FirstChild; c >= 0; c = nodes_[size_t(c)].NextSibling) last = c;
  LinkAfter(parent, last, child);
}

void T3DSDatabase::InsertSubChunkByPriority(int parent, int child) {
  CheckLink(parent, child);
  const int priority = ChunkPriority(nodes_[size_t(child)].Tag);
  int previous = -1;
  for (int c = nodes_[size_t(parent)].FirstChild; c >= 0 && ChunkPriority(nodes_[size_t(c)].Tag) >= priority;
       c = nodes_[size_t(c)].NextSibling)
    previous = c;
  LinkAfter(parent, previous, child);
}

int T3DSDatabase::DetachChunkCopy(int chunk) {
  CheckChunk(chunk);
  asLoaded_ = false;
  // Copies in pre-order, so each copy's parent is copied before it; `copyOf` maps a source to its copy
  // and `lastChild` a copy to its last copied child.
  std::unordered_map<int, int> copyOf, lastChild;
  const int root = NodeCount();
  for (int source = chunk; source >= 0; source = NextInTree(source, chunk)) {
    T3DSChunkNode node = nodes_[size_t(source)];
    const int parent = source == chunk ? -1 : copyOf.at(node.Parent);
    node.Parent = node.FirstChild = node.NextSibling = -1;
    nodes_.push_back(node);
    const int copy = NodeCount() - 1;
    copyOf[source] = copy;
    if (parent >= 0) {
      auto last = lastChild.find(parent);
      LinkAfter(parent, last == lastChild.end() ? -1 : last->second, copy);
      lastChild[parent] = copy;
    }
    if (auto data = data_.find(source); data != data_.end()) {
      std::string taken = std::move(data->second);
      data_.erase(data);
      data_[copy] = std::move(taken);
    }
  }
  return root;
}

void T3DSDatabase::DisposeChunkTree(int chunk) {
  CheckChunk(chunk);
  asLoaded_ = false;
  const int parent = nodes_[size_t(chunk)].Parent;
  if (parent >= 0) {
    int32_t* link = &nodes_[size_t(parent)].FirstChild;
    while (*link != chunk) link = &nodes_[size_t(*link)].NextSibling;
    *link = -1;
  }
  for (int c = chunk; c >= 0;) {
    const int next = nodes_[size_t(c)].NextSibling;
    for (int i = c; i >= 0; i = NextInTree(i, c)) data_.erase(i);
    nodes_[size_t(c)].Parent = nodes_[size_t(c)].NextSibling = -1;
    c = next;
  }
}

void T3DSDatabase::Read3DSChunkData(int chunk) {
  CheckChunk(chunk);
  if (HasChunkData(chunk)) return;
  const T3DSChunkNode& node = nodes_[size_t(chunk)];
  if (node.InMemory) data_[chunk].clear();  // its data was taken or dropped: nothing to read again
  else data_[chunk].assign(reinterpret_cast<const char*>(bytes_.get()) + node.DataStart(), node.ChildStart - node.DataStart());
}

std::string T3DSDatabase::ChunkLabel(int chunk) const {
  const T3DSChunkNode& node = nodes_[size_t(chunk)];
  if (node.InMemory) return Format("chunk 0x%04X made in memory", node.Tag);
  return Format("chunk 0x%04X at offset %u", node.Tag, node.Offset);
}

std::string T3DSDatabase::ChunkString(int chunk) const { return chunk < 0 ? std::string() : Read(chunk).String(); }

// ---- fixed parts

void T3DSDatabase::TReader::UseDecodedData() {
  if (auto data = db_.data_.find(chunk_); data != db_.data_.end()) {
    base_ = reinterpret_cast<const uint8_t*>(data->second.data());
    pos_ = 0;
    end_ = uint32_t(data->second.size());
  }
}

void T3DSDatabase::TReader::Fail(const char* what) const {
  throw E3DSError(Format("%s (%s: %s)", k3DSInvalidChunk, db_.ChunkLabel(chunk_).c_str(), what));
}

std::string T3DSDatabase::TReader::String() {
  std::string out;
  String(out);
  return out;
}

void T3DSDatabase::TReader::String(std::string& out) {
  const uint8_t* start = base_ + pos_;
  const void* zero = std::memchr(start, 0, end_ - pos_);
  if (!zero) Fail("a string without its zero byte");
  const uint32_t length = uint32_t(static_cast<const uint8_t*>(zero) - start);
  pos_ += length + 1;
  out.assign(reinterpret_cast<const char*>(start), length);
}

TAffineVector3f T3DSDatabase::TReader::ColorBytes() {
  const uint8_t* p = Take(3);
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

int T3DSDatabase::TReader::CheckedCount(uint32_t count, uint32_t recordSize) {
  if (uint64_t(count) * recordSize > end_ - pos_) Fail(Format("%u records of %u bytes do not fit", count, recordSize).c_str());
  return int(count);
}

// ---- tracks

void T3DSKeyArray::resize(size_t n) {
  const size_t kept = std::min(n, count_);
  if (n > 1) {
    std::unique_ptr<T3DSKey[]> keys = std::make_unique<T3DSKey[]>(n);
    std::copy_n(data(), kept, keys.get());
    many_ = std::move(keys);
  } else {
    if (kept == 1 && many_) one_ = many_[0];
    if (kept == 0) one_ = T3DSKey();
    many_.reset();
  }
  count_ = n;
}

void T3DSKeyArray::reset(size_t n) {
  if (n > 1) {
    many_ = std::make_unique<T3DSKey[]>(n);
  } else {
    many_.reset();
    one_ = T3DSKey();
  }
  count_ = n;
}

T3DSKeyArray& T3DSKeyArray::operator=(const T3DSKeyArray& other) {
  if (this == &other) return *this;
  clear();
  resize(other.count_);
  std::copy(other.begin(), other.end(), begin());
  return *this;
}

T3DSKeyArray& T3DSKeyArray::operator=(T3DSKeyArray&& other) noexcept {
  if (this == &other) return *this;
  one_ = other.one_;
  many_ = std::move(other.many_);
  count_ = other.count_;
  other.count_ = 0;
  return *this;
}

namespace {

// The keys of a track whose values are kFloats singles each (a morph track, with kFloats 0, has its
// mesh names instead): with the count known when compiling, each value is a fixed-size read.
template <int kFloats>
void ReadKeys(T3DSDatabase::TReader& r, T3DSTrack& track, bool named) {
  for (T3DSKey& key : track.Keys) {
    const uint8_t* header = r.Take(6);
    key.Time = int32_t(T3DSDatabase::TReader::LE32(header));
    key.RFlags = T3DSDatabase::TReader::LE16(header + 4);
    if (key.RFlags & 0x1F) {  // the spline settings the flags name, in order
      float* spline[] = {&key.Tension, &key.Continuity, &key.Bias, &key.EaseTo, &key.EaseFrom};
      for (int bit = 0; bit < 5; ++bit)
        if (key.RFlags & (1u << bit)) *spline[bit] = r.Single();
    }
    if constexpr (kFloats > 0) r.Singles(key.Value.data(), kFloats);
    else if (named) track.MorphNames.push_back(r.String());
  }
}

}  // namespace

void T3DSDatabase::ReadTrack(int chunk, T3DSTrack& track) const {
  const uint16_t tag = nodes_[size_t(chunk)].Tag;
  TReader r = Read(chunk);
  track.MorphNames.clear();
  track.Flags = r.Word();
  r.Take(8);  // reserved
  const int32_t count = r.Int();
  // Each key is at least its 6-byte header; the values are checked as they are read.
  const int keys = r.CheckedCount(count < 0 ? 0u : uint32_t(count), 6);
  track.Keys.reset(size_t(keys));
  switch (tag) {
    case ctRotTrackTag: ReadKeys<4>(r, track, false); break;
    case ctPosTrackTag: case ctSclTrackTag: case ctColTrackTag: ReadKeys<3>(r, track, false); break;
    case ctMorphTrackTag: case ctHideTrackTag: ReadKeys<0>(r, track, tag == ctMorphTrackTag); break;
    default: ReadKeys<1>(r, track, false); break;
  }
}

}  // namespace kv
