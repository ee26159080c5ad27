// Extraction of the 3DS records from the chunk tree: each walks the chunks of one named object,
// material or key-framer node and decodes only what it needs.
#include "mesh/formats/file_3ds_records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "platform/text_utils.h"

namespace kv {

namespace {

// The record at `index` of a lazily filled cache, filled in place by `extract` on first request. The
// cache is one block sized once per load (its count does not change), so records never move.
template <class T, class F>
const T& Cached(std::vector<std::optional<T>>& cache, size_t count, int index, F extract) {
  // A cache starts out empty, so the first request sizes it with empty slots. Later requests pass
  // the same count and leave it alone, which keeps references handed out earlier valid.
  if (cache.size() != count) cache.resize(count);
  if (index < 0 || size_t(index) >= count) throw EListError(Format("List index out of bounds (%d)", index));
  std::optional<T>& slot = cache[size_t(index)];
  if (!slot) {
    try {
      // emplace() builds a default record inside the slot and extract writes straight into it, so
      // a field whose chunk is absent keeps its default.
      extract(slot.emplace());
    } catch (...) {
      // The slot already counts as filled while extract runs. Without this reset, an extraction
      // that throws would leave a half-read record that the next request returned as complete;
      // with it, the next request extracts again.
      slot.reset();
      throw;
    }
  }
  return *slot;
}

// A percentage below a chunk: 0x0030 in hundredths, else 0x0031 as stored, else 0.
float Percentage(const T3DSDatabase& db, int chunk) {
  // Most often the chunk is a 0x0030 itself or its first sub-chunk is one: the first the search
  // below would find, read without the search.
  if (db.Node(chunk).Tag == ctIntPercentage) return db.Read(chunk).Short() / 100.0f;
  // The integer form is scaled down, so a stored 75 gives 0.75.
  if (const int first = db.Node(chunk).FirstChild; first >= 0 && db.Node(first).Tag == ctIntPercentage)
    return db.Read(first).Short() / 100.0f;
  // found lines up with kTags: one chunk number per tag, negative when the tag is absent. The
  // integer form is tested first and wins when both are present.
  static constexpr uint16_t kTags[] = {ctIntPercentage, ctFloatPercentage};
  int found[2];
  db.SearchChunkTreeTags<kTags>(chunk, found);
  if (found[0] >= 0) return db.Read(found[0]).Short() / 100.0f;
  if (found[1] >= 0) return db.Read(found[1]).Single();
  return 0;
}

// A colour below a chunk: bytes (0x0011), overridden by singles (0x0010), overridden by gamma-corrected
// bytes (0x0012).
TAffineVector3f Color(const T3DSDatabase& db, int chunk) {
  // The assignments below run from the weakest form to the strongest, so a chunk with both 0x0011
  // and 0x0012 ends with the value of 0x0012. With none of the three the colour stays black.
  static constexpr uint16_t kTags[] = {ctColor24, ctColorF, ctLinColor24};
  int found[3];
  db.SearchChunkTreeTags<kTags>(chunk, found);
  TAffineVector3f color{0, 0, 0};
  if (found[0] >= 0) color = db.Read(found[0]).ColorBytes();
  if (found[1] >= 0) color = db.Read(found[1]).Point();
  if (found[2] >= 0) color = db.Read(found[2]).ColorBytes();
  return color;
}

// Builds a bitmap record from the direct sub-chunks of a map chunk. Fields whose sub-chunk is
// absent keep the defaults of TBitmap3DS, and when a tag repeats the last one in the file wins.
TBitmap3DS ReadBitmap(const T3DSDatabase& db, int chunk) {
  TBitmap3DS map;
  for (int c = db.Node(chunk).FirstChild; c >= 0; c = db.Node(c).NextSibling) {
    T3DSDatabase::TReader r = db.Read(c);
    switch (db.Node(c).Tag) {
      // The chunk passed is the percentage itself, not its holder; Percentage covers both, since
      // its search also looks at the chunk it starts from.
      case ctIntPercentage: case ctFloatPercentage: map.Percent = Percentage(db, c); break;
      case ctMatMapName: map.Name = r.String(); break;
      case ctMatMapTiling: {
        const uint16_t flags = r.Word();
        // Bit 0x0001 decides whether there is tiling, and 0x0010 counts only when it is set:
        // 0x0010 alone gives 0, 0x0011 gives 1 and 0x0001 gives 2.
        map.Tiling = !(flags & 0x0001) ? 0 : (flags & 0x0010) ? 1 : 2;
        map.IgnoreAlpha = flags & 0x0100;
        map.Filter = (flags & 0x0020) ? 1 : 0;
        map.Mirror = flags & 0x0002;
        map.Negate = flags & 0x0008;
        // The order of the tests matters. Both bits of 0x00C0 together mean 3 and must be tested
        // before either alone; 0x0200 outranks a lone 0x0040 but not 0x0080. So 0x0240 gives 4,
        // 0x0280 gives 2 and 0x00C0 gives 3.
        map.TintSource = (flags & 0x00C0) == 0x00C0 ? 3 : (flags & 0x0080) ? 2 : (flags & 0x0200) ? 4 : (flags & 0x0040) ? 1 : 0;
        break;
      }
      case ctMatMapTexBlur: map.Blur = r.Single(); break;
      case ctMatMapUScale: map.UScale = r.Single(); break;
      case ctMatMapVScale: map.VScale = r.Single(); break;
      case ctMatMapUOffset: map.UOffset = r.Single(); break;
      case ctMatMapVOffset: map.VOffset = r.Single(); break;
      case ctMatMapAngle: map.Rotation = r.Single(); break;
      case ctMatMapCol1: map.Tint1 = r.ColorBytes(); break;
      case ctMatMapCol2: map.Tint2 = r.ColorBytes(); break;
      case ctMatMapRCol: map.RedTint = r.ColorBytes(); break;
      case ctMatMapGCol: map.GreenTint = r.ColorBytes(); break;
      case ctMatMapBCol: map.BlueTint = r.ColorBytes(); break;
      default: break;
    }
  }
  return map;
}

// The bitmap a map or mask tag fills (its slot filled now); nullptr for other tags.
TBitmap3DS* MapOfTag(TMaterial3DS& m, uint16_t tag) {
  // A plain map tag and its procedural counterpart lead to the same bitmap. Because a match fills
  // the slot, call this only when the map is about to be written: asking is enough to make the map
  // present.
  switch (tag) {
    case ctMatTexMap: case ctMatSxpTextData: return &m.Texture.Map.Fill();
    case ctMatTex2Map: case ctMatSxpText2Data: return &m.Texture2.Map.Fill();
    case ctMatOpacMap: case ctMatSxpOpacData: return &m.Opacity.Map.Fill();
    case ctMatBumpMap: case ctMatSxpBumpData: return &m.Bump.Map.Fill();
    case ctMatSpecMap: case ctMatSxpSpecData: return &m.SpecMap.Map.Fill();
    case ctMatShinMap: case ctMatSxpShinData: return &m.ShinMap.Map.Fill();
    case ctMatSelfIMap: case ctMatSxpSelfiData: return &m.IllumMap.Map.Fill();
    case ctMatReflMap: return &m.Reflect.Map.Fill();
    case ctMatTexMask: case ctMatSxpTextMaskData: return &m.Texture.Mask.Fill();
    case ctMatTex2Mask: case ctMatSxpText2MaskData: return &m.Texture2.Mask.Fill();
    case ctMatOpacMask: case ctMatSxpOpacMaskData: return &m.Opacity.Mask.Fill();
    case ctMatBumpMask: case ctMatSxpBumpMaskData: return &m.Bump.Mask.Fill();
    case ctMatSpecMask: case ctMatSxpSpecMaskData: return &m.SpecMap.Mask.Fill();
    case ctMatShinMask: case ctMatSxpShinMaskData: return &m.ShinMap.Mask.Fill();
    case ctMatSelfIMask: case ctMatSxpSelfiMaskData: return &m.IllumMap.Mask.Fill();
    case ctMatReflMask: case ctMatSxpReflMaskData: return &m.Reflect.Mask.Fill();
    default: return nullptr;
  }
}

// The field that a percentage tag sets, or nullptr for other tags. ReadMaterial writes the result
// of Percentage through the pointer, so a new percentage field needs only a case here.
float* PercentOfTag(TMaterial3DS& m, uint16_t tag) {
  switch (tag) {
    case ctMatShininess: return &m.Shininess;
    case ctMatShin2Pct: return &m.ShinStrength;
    case ctMatTransparency: return &m.Transparency;
    case ctMatXpFall: return &m.TransFalloff;
    case ctMatRefBlur: return &m.Blur;
    case ctMatSelfIlPct: return &m.SelfIllumPct;
    default: return nullptr;
  }
}

// The switch that a tag turns on, or nullptr for other tags. The presence of the chunk is the
// whole message: its contents are not read, and an absent chunk leaves the default.
bool* SwitchOfTag(TMaterial3DS& m, uint16_t tag) {
  switch (tag) {
    case ctMatSelfIllum: return &m.SelfIllum;
    case ctMatTwoSide: return &m.TwoSided;
    case ctMatAdditive: return &m.Additive;
    case ctMatFaceMap: return &m.FaceMap;
    case ctMatPhongSoft: return &m.Soften;
    case ctMatWireAbs: return &m.UseWireAbs;
    case ctMatUseXpFall: return &m.UseFall;
    case ctMatUseRefBlur: return &m.UseBlur;
    default: return nullptr;
  }
}

// Dispatches each direct sub-chunk of a material entry to a percentage, a switch, a map or one of
// the single fields below. It expects a fresh record, since it resets nothing and absent chunks
// leave their fields as they were.
void ReadMaterial(const T3DSDatabase& db, int chunk, TMaterial3DS& m) {
  if (db.Node(chunk).Tag != ctMatEntry) throw E3DSError(k3DSInvalidChunk);
  for (int c = db.Node(chunk).FirstChild; c >= 0; c = db.Node(c).NextSibling) {
    const uint16_t tag = db.Node(c).Tag;
    // These tags have no field in the record. They must be skipped before the dispatch, because a
    // tag that nothing claims ends in the failing default case. The mask drops the low byte, so a
    // whole block of 256 tags is covered.
    if ((tag & 0xFF00) == ctXDataSection || tag == ctMatShin3Pct || tag == ctMatDecal) continue;
    if (float* percent = PercentOfTag(m, tag)) *percent = Percentage(db, c);
    else if (bool* on = SwitchOfTag(m, tag)) *on = true;
    else if (TBitmap3DS* map = MapOfTag(m, tag)) {
      // The test is a numeric range, so it relies on the procedural tags lying together between
      // these two. Their content is kept as raw bytes, all that is left in the chunk, without
      // being decoded.
      if (tag >= ctMatSxpTextData && tag <= ctMatSxpReflMaskData) {  // a procedural block
        T3DSDatabase::TReader r = db.Read(c);
        const uint32_t n = r.Left();
        const uint8_t* p = r.Take(n);
        map->Procedural.assign(p, p + n);
      } else {
        *map = ReadBitmap(db, c);
        // The bump amount may lie anywhere below the map chunk, and it replaces the percentage
        // ReadBitmap found. This has to follow the assignment above, which overwrites the whole
        // bitmap. A stored 30 gives 0.3.
        if (tag == ctMatBumpMap)
          if (int amount = db.SearchChunkTree(c, ctMatBumpPercent); amount >= 0) map->Percent = db.Read(amount).Short() / 100.0f;
      }
    } else {
      T3DSDatabase::TReader r = db.Read(c);
      switch (tag) {
        case ctMatName: r.String(m.Name); break;
        case ctMatAmbient: m.Ambient = Color(db, c); break;
        case ctMatDiffuse: m.Diffuse = Color(db, c); break;
        case ctMatSpecular: m.Specular = Color(db, c); break;
        // Wire is expressed as shading 0. It shares the field with the shading chunk, so whichever
        // of the two comes later in the file decides.
        case ctMatWire: m.Shading = 0; break;
        case ctMatShading: m.Shading = r.Short(); break;
        case ctMatWireSize: m.WireSize = r.Single(); break;
        // The sign of Transparency carries this flag, so 0.4 becomes -0.4. It acts on the value
        // read so far, which means the transparency chunk has to come earlier among the
        // sub-chunks.
        case ctMatXpFallIn: m.Transparency = -m.Transparency; break;
        case ctMatACubic: {
          m.Reflect.UseAuto = true;
          // Two bytes are read and dropped to bring the reader to the flag word; the two integers
          // after it must then be read in this order.
          r.Byte(), r.Byte();
          const uint16_t flags = r.Word();
          // The two masks share bit 0x01: flags of 0x01 set both fields, 0x08 sets only FirstFrame
          // and 0x10 only Flat.
          m.Reflect.FirstFrame = (flags & 0x09) != 0;
          m.Reflect.Flat = (flags & 0x11) != 0;
          m.Reflect.Size = r.Int();
          m.Reflect.NthFrame = r.Int();
          break;
        }
        // Materials are read strictly: a tag that no branch above knows is reported as a failure,
        // whereas the mesh and light readers pass over unknown tags.
        default: r.Fail("a sub-chunk a material does not have");
      }
    }
  }
}

// A 16-bit count of records that fit in the rest of the chunk, then the records into `out` (its room
// kept), each decoded by `decode` from its bytes (the whole run is checked and taken at once). On a
// little-endian machine a record whose fields are the stored ones, in order and unpadded, is copied
// as a block.
template <class T, class F>
void ReadArray(T3DSDatabase::TReader& r, uint32_t recordSize, F decode, std::vector<T>& out) {
  // With a stored count of 3 and 12-byte records, 36 bytes are taken in one go, so the loop and
  // the block copy below need no further bounds checks.
  const int count = r.CheckedCount(r.Word(), recordSize);
  const uint8_t* p = r.Take(uint32_t(count) * recordSize);
  if constexpr (std::endian::native == std::endian::little && std::is_trivially_copyable_v<T>) {
    // Only the size is compared here, not the layout. A type of the right size whose fields are
    // declared in another order than stored would be filled wrongly by the copy, so keep the field
    // order of such types in step with decode.
    if (sizeof(T) == recordSize) {
      out.resize(static_cast<size_t>(count));
      // An empty vector may return a null data pointer, which memcpy must not be given even for
      // zero bytes.
      if (count > 0) std::memcpy(out.data(), p, size_t(count) * recordSize);
      return;
    }
  }
  // clear() keeps the capacity, so a reused list allocates again only when the new run is longer
  // than its room.
  out.clear();
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i, p += recordSize) out.push_back(decode(p));
}

// Empties a mesh record for another mesh, keeping the room of its lists. The record lists read as
// arrays and the face groups stay for the extraction to overwrite and cut: an array read over the
// last mesh's zeroes only the records past its length.
void ClearMesh(TMesh3DS& mesh) {
  // ReadMesh sets these fields only when their chunk is present. A field added to the mesh record
  // therefore needs a reset here, or a reused record would carry the value of the previous mesh.
  mesh.Name.clear();
  mesh.IsHidden = mesh.IsVisLofter = mesh.IsNoCast = mesh.IsMatte = mesh.IsFast = mesh.IsFrozen = mesh.IsNoRcvShad = false;
  mesh.UseMapInfo = false;
  mesh.MapInfo = TMapInfo3DS();
  mesh.LocMatrix = kIdentityFrame3DS;
  mesh.UseBoxMap = false;
  for (std::string& name : mesh.BoxMap) name.clear();
  mesh.MeshColor = 0;
  mesh.UseProc = false;
  mesh.ProcName.clear();
  mesh.ProcData.clear();
}

uint16_t Word(const uint8_t* p) { return T3DSDatabase::TReader::LE16(p); }
// Reinterprets the 32 stored bits as a float rather than converting the number: 0x3F800000 becomes
// 1.0.
float Single(const uint8_t* p) { return std::bit_cast<float>(T3DSDatabase::TReader::LE32(p)); }

}  // namespace

// Starts a new file. On a repeated load the assignment drops the indexes and cached records of the
// previous file, so references and pointers obtained from them are no longer valid.
void TFile3DS::LoadFromStream(TStream& stream) {
  if (loadedBefore_) *this = TFile3DS();  // a record made for this load has nothing to drop
  // Set after the assignment above, which overwrites the flag too, and before the read, so that a
  // load that throws is also cleared away by the next one.
  loadedBefore_ = true;
  db_.LoadFromStream(stream);
}

// ---- materials

const std::vector<int>& TFile3DS::MaterialChunks() {
  if (!materialChunks_) {
    materialChunks_.emplace();
    // Materials sit under the editor data in a scene and under the library chunk in a material
    // library; the second search runs only when the first finds nothing.
    int holder = db_.SearchChunkTree(0, ctMData);
    if (holder < 0) holder = db_.SearchChunkTree(0, k3DSMaterialLibrary);
    const int first = db_.SearchChunkTree(holder, ctMatEntry);
    size_t count = 0;
    // SearchSiblings examines the chunk it is given first, so each step passes the next sibling;
    // passing c itself would find the same entry again. One pass counts the entries and a second
    // stores them, so the list is allocated once.
    for (int c = first; c >= 0; c = db_.SearchSiblings(db_.Node(c).NextSibling, ctMatEntry)) ++count;
    materialChunks_->reserve(count);
    for (int c = first; c >= 0; c = db_.SearchSiblings(db_.Node(c).NextSibling, ctMatEntry)) materialChunks_->push_back(c);
  }
  return *materialChunks_;
}

// Accepts a material library as well as a scene or project, unlike CheckObjectDatabase, because a
// library has materials but no objects. The check runs on every call, ahead of any use of the
// chunk list.
int TFile3DS::MaterialCount() {
  if (!db_.Loaded()) throw E3DSError(k3DSNoDatabase);
  const uint16_t top = db_.TopTag();
  if (top != k3DSSceneFile && top != k3DSMaterialLibrary && top != k3DSProjectFile) throw E3DSError(k3DSWrongDatabase);
  return int(MaterialChunks().size());
}

const TMaterial3DS& TFile3DS::Material(int index) {
  const int count = MaterialCount();
  // Tested here although Cached tests again, so that a bad material index is reported as an
  // E3DSError and not as the EListError of the other lists.
  if (index < 0 || index >= count) throw E3DSError(Format("Invalid index %d.", index));
  return Cached(materials_, size_t(count), index,
                [&](TMaterial3DS& m) { ReadMaterial(db_, MaterialChunks()[size_t(index)], m); });
}

// Returns nullptr for an unknown name. Otherwise the pointer leads into the material cache and
// holds until the next load replaces it.
const TMaterial3DS* TFile3DS::MaterialByName(const std::string& name) {
  if (!materialsIndexed_) {  // every material is extracted once, keeping the first of each name
    const int count = MaterialCount();
    materialByName_.Reserve(size_t(count));
    for (int i = 0; i < count; ++i) materialByName_.Add(Material(i).Name, i);
    // Set only once the loop has finished, so if a material throws, the next look-up by name goes
    // through the list again instead of trusting a partial index.
    materialsIndexed_ = true;
  }
  const int found = materialByName_.Find(name, -1);
  return found < 0 ? nullptr : &*materials_[size_t(found)];  // extracted above
}

// ---- named objects

void TFile3DS::CheckObjectDatabase() const {
  if (!db_.Loaded()) throw E3DSError(k3DSNoDatabase);
  if (db_.TopTag() != k3DSSceneFile && db_.TopTag() != k3DSProjectFile) throw E3DSError(k3DSWrongDatabase);
}

// Sorts the named objects into lists of chunk numbers, once per load. The position in a list is
// the index that Mesh, OmniLight, SpotLight and Camera take, and each list follows file order.
const TFile3DS::TObjectIndex& TFile3DS::Objects() {
  CheckObjectDatabase();
  if (!objects_) {
    objects_.emplace();
    const int editor = db_.SearchChunkTree(0, ctMData);
    const int first = db_.SearchChunkTree(editor, ctNamedObject);
    size_t count = 0;  // most named objects are meshes
    for (int o = first; o >= 0; o = db_.SearchSiblings(db_.Node(o).NextSibling, ctNamedObject)) ++count;
    objects_->meshes.reserve(count);
    for (int o = first; o >= 0; o = db_.SearchSiblings(db_.Node(o).NextSibling, ctNamedObject)) {
      static constexpr uint16_t kKinds[] = {ctTriObject, ctDirectLight, ctCamera};
      int found[3];
      db_.SearchChunkTreeTags<kKinds>(o, found);
      // The three kinds are tested independently, not as alternatives, so an object is entered
      // under each kind found below it.
      if (found[0] >= 0) objects_->meshes.push_back(o);
      // Both sorts of light use the same chunk; a spotlight chunk somewhere below it is what makes
      // the light a spot rather than an omni.
      if (const int light = found[1]; light >= 0)
        (db_.SearchChunkTree(light, ctDlSpotlight) >= 0 ? objects_->spots : objects_->omnis).push_back(o);
      if (found[2] >= 0) objects_->cameras.push_back(o);
    }
  }
  return *objects_;
}

const TMesh3DS& TFile3DS::Mesh(int index) {
  return Cached(meshes_, Objects().meshes.size(), index, [&](TMesh3DS& mesh) { ReadMesh(index, mesh); });
}

// Reads a mesh into a record that may already hold another one, so its lists can be reused.
// Geometry comes from the children of the triangle-mesh chunk and the object flags from the
// children of the object itself; the lines at the end cut whatever the last mesh left behind.
void TFile3DS::ReadMesh(int index, TMesh3DS& mesh) {
  const TObjectIndex& objects = Objects();
  if (index < 0 || size_t(index) >= objects.meshes.size()) throw EListError(Format("List index out of bounds (%d)", index));
  ClearMesh(mesh);
  size_t groups = 0;  // the face groups read so far (the record's list is reused)
  // The arrays read, the others cut at the end: vertices, vertex flags, mapping, faces, smoothing.
  bool read[5] = {};
  {
    const int object = objects.meshes[size_t(index)];
    // The index accepts a triangle mesh at any depth below the object, but here it must be a
    // direct child; otherwise the object is rejected as the wrong type.
    const int trimesh = db_.FindChild(object, ctTriObject);
    if (trimesh < 0) throw E3DSError(k3DSWrongType);
    db_.Read(object).String(mesh.Name);  // into the room the last mesh's name left
    for (int c = db_.Node(trimesh).FirstChild; c >= 0; c = db_.Node(c).NextSibling) {
      T3DSDatabase::TReader r = db_.Read(c);
      switch (db_.Node(c).Tag) {
        case ctPointArray:
          // A vertex is three consecutive singles at offsets 0, 4 and 8, so 100 vertices occupy
          // 1200 bytes after the count.
          ReadArray(
              r, 12, [](const uint8_t* p) { return TAffineVector3f{Single(p), Single(p + 4), Single(p + 8)}; },
              mesh.Vertices);
          read[0] = true;
          break;
        case ctPointFlagArray: ReadArray(r, 2, Word, mesh.VertexFlags), read[1] = true; break;
        case ctTexVerts:
          ReadArray(
              r, 8, [](const uint8_t* p) { return std::array<float, 2>{Single(p), Single(p + 4)}; }, mesh.TexCoords);
          read[2] = true;
          break;
        case ctFaceArray: {
          // A face is four 16-bit words, 8 bytes in all. The material groups, smoothing masks and
          // box map are sub-chunks of the face array and are looked up from it below.
          ReadArray(
              r, 8, [](const uint8_t* p) { return TFace3DS{Word(p), Word(p + 2), Word(p + 4), Word(p + 6)}; },
              mesh.Faces);
          read[3] = true;
          for (int g = db_.SearchChunkTree(c, ctMshMatGroup); g >= 0; g = db_.SearchSiblings(db_.Node(g).NextSibling, ctMshMatGroup)) {
            T3DSDatabase::TReader gr = db_.Read(g);
            // Existing entries are overwritten first, keeping the room of their names and face
            // lists, and a new one is added only when they run out. The reference is taken after
            // this, since growing the list can move its entries.
            if (groups == mesh.MatArray.size()) mesh.MatArray.emplace_back();
            TObjMat3DS& group = mesh.MatArray[groups++];
            gr.String(group.Name);
            ReadArray(gr, 2, Word, group.Faces);
          }
          if (int s = db_.FindChild(c, ctSmoothGroup); s >= 0) {
            T3DSDatabase::TReader sr = db_.Read(s);
            // No count is stored for the masks; it follows from the size of the chunk. With 40
            // bytes left there are 10 masks, and a remainder of fewer than 4 bytes is ignored.
            const uint32_t count = sr.Left() / 4;
            const uint8_t* p = sr.Take(count * 4);
            mesh.SmoothGroups.resize(count);
            read[4] = true;
            for (uint32_t& mask : mesh.SmoothGroups) mask = T3DSDatabase::TReader::LE32(p), p += 4;
          }
          if (int b = db_.FindChild(c, ctMshBoxmap); b >= 0) {
            T3DSDatabase::TReader br = db_.Read(b);
            mesh.UseBoxMap = true;
            // The names are stored back to back, so each read continues where the previous one
            // ended and the array's length sets how many are read.
            for (std::string& name : mesh.BoxMap) name = br.String();
          }
          break;
        }
        case ctMeshMatrix: r.Singles(mesh.LocMatrix.data(), 12); break;
        case ctMeshColor: mesh.MeshColor = r.Byte(); break;
        case ctMeshTextureInfo: {
          TMapInfo3DS& info = mesh.MapInfo;
          mesh.UseMapInfo = true;
          info.MapType = r.Word();
          // The reads must follow the stored order. The comma operator guarantees left to right
          // here, which the arguments of a single call would not.
          info.TileX = r.Single(), info.TileY = r.Single();
          info.Center = r.Point();
          info.Scale = r.Single();
          r.Singles(info.Matrix.data(), 12);
          info.PlaneWidth = r.Single(), info.PlaneHeight = r.Single(), info.CylinderHeight = r.Single();
          break;
        }
        case ctProcName: mesh.ProcName = r.String(); break;
        case ctProcData: {
          const uint32_t n = r.Left();
          const uint8_t* p = r.Take(n);
          mesh.ProcData.assign(p, p + n);
          break;
        }
        default: break;
      }
    }
    // The object flags are siblings of the triangle mesh, not children of it, hence a second walk.
    // The presence of a chunk sets its flag.
    for (int c = db_.Node(object).FirstChild; c >= 0; c = db_.Node(c).NextSibling) {
      switch (db_.Node(c).Tag) {
        case ctObjHidden: mesh.IsHidden = true; break;
        case ctObjVisLofter: mesh.IsVisLofter = true; break;
        case ctObjMatte: mesh.IsMatte = true; break;
        case ctObjDoesntCast: mesh.IsNoCast = true; break;
        case ctObjFast: mesh.IsFast = true; break;
        case ctObjProcedural: mesh.UseProc = true; break;
        case ctObjDontRcvShadow: mesh.IsNoRcvShad = true; break;
        case ctObjFrozen: mesh.IsFrozen = true; break;
        default: break;
      }
    }
  }
  // This can only shorten the list, which has at least this many entries by now. A record that
  // held 3 groups and now read 2 loses the third, which still belonged to the last mesh.
  mesh.MatArray.resize(groups);
  // An array without a chunk in this mesh was not touched above. Without these lines a mesh with
  // no mapping, read after one that had it, would show the other mesh's coordinates.
  if (!read[0]) mesh.Vertices.clear();
  if (!read[1]) mesh.VertexFlags.clear();
  if (!read[2]) mesh.TexCoords.clear();
  if (!read[3]) mesh.Faces.clear();
  if (!read[4]) mesh.SmoothGroups.clear();
}

TLight3DS TFile3DS::ReadLight(int object, bool spot) {
  if (db_.FindChild(object, ctDirectLight) < 0) throw E3DSError(k3DSWrongType);
  TLight3DS light;
  // The light chunk is normally the object's first sub-chunk; elsewhere it keeps the defaults.
  const int chunk = db_.SearchChunkTree(db_.Node(object).FirstChild, ctDirectLight);
  // Filled before the early return, so a record made for a spot light has its settings even when
  // the rest stays at the defaults. The spotlight case below dereferences it on that ground.
  if (spot) light.Spot.emplace();
  if (chunk < 0) return light;
  light.Name = db_.ChunkString(object);
  light.Pos = db_.Read(chunk).Point();
  for (int c = db_.Node(chunk).FirstChild; c >= 0; c = db_.Node(c).NextSibling) {
    T3DSDatabase::TReader r = db_.Read(c);
    switch (db_.Node(c).Tag) {
      // Of the two colour forms the later one in the file wins here, unlike in Color, which ranks
      // them by tag.
      case ctColorF: light.Color = r.Point(); break;
      case ctColor24: light.Color = r.ColorBytes(); break;
      case ctDlOff: light.DLOff = true; break;
      case ctDlAttenuate: light.Attenuation = true; break;
      // A chunk holds one excluded name, so the list grows by one with each such chunk.
      case ctDlExclude: light.Exclude.push_back(r.String()); break;
      case ctDlInnerRange: light.InnerRange = r.Single(); break;
      case ctDlOuterRange: light.OuterRange = r.Single(); break;
      case ctDlMultiplier: light.Multiplier = r.Single(); break;
      case ctDlSpotlight: {
        if (!spot) break;
        T3DSSpotSettings& s = *light.Spot;
        // The target, hot spot and fall-off are the fixed data at the head of the chunk, read in
        // stored order; the optional settings are its sub-chunks and are walked afterwards.
        s.Target = r.Point();
        s.HotSpot = r.Single(), s.FallOff = r.Single();
        for (int sc = db_.Node(c).FirstChild; sc >= 0; sc = db_.Node(sc).NextSibling) {
          T3DSDatabase::TReader sr = db_.Read(sc);
          switch (db_.Node(sc).Tag) {
            case ctDlRayShadows: s.RayTraceShadows = true; break;
            case ctDlShadowed: case ctDlLocalShadow: s.CastShadows = true; break;
            case ctDlLocalShadow2:
              s.LocalShadow = true;
              s.ShadowBias = sr.Single(), s.ShadowFilter = sr.Single(), s.ShadowMapSize = sr.Word();
              break;
            case ctDlSeeCone: s.ConeShown = true; break;
            case ctDlSpotRectangular: s.Rectangular = true; break;
            case ctDlSpotOvershoot: s.Overshoot = true; break;
            case ctDlSpotProjector: s.Projector = true, s.ProjectorName = sr.String(); break;
            case ctDlSpotRoll: s.Roll = sr.Single(); break;
            case ctDlSpotAspect: s.Aspect = sr.Single(); break;
            case ctDlRayBias: s.RayBias = sr.Single(); break;
            default: break;
          }
        }
        break;
      }
      default: break;
    }
  }
  return light;
}

const TLight3DS& TFile3DS::OmniLight(int index) {
  const TObjectIndex& objects = Objects();
  return Cached(omnis_, objects.omnis.size(), index,
                [&](TLight3DS& light) { light = ReadLight(objects.omnis[size_t(index)], false); });
}

const TLight3DS& TFile3DS::SpotLight(int index) {
  const TObjectIndex& objects = Objects();
  return Cached(spots_, objects.spots.size(), index,
                [&](TLight3DS& light) { light = ReadLight(objects.spots[size_t(index)], true); });
}

const TCamera3DS& TFile3DS::Camera(int index) {
  const TObjectIndex& objects = Objects();
  return Cached(cameras_, objects.cameras.size(), index, [&](TCamera3DS& camera) {
    const int object = objects.cameras[size_t(index)];
    const int chunk = db_.FindChild(object, ctCamera);
    if (chunk < 0) throw E3DSError(k3DSWrongType);
    camera.Name = db_.ChunkString(object);
    T3DSDatabase::TReader r = db_.Read(chunk);
    camera.Position = r.Point();
    camera.Target = r.Point();
    camera.Roll = r.Single();
    const float lens = r.Single();
    // The file stores a lens value and the record an angle that shrinks as the lens grows: a lens
    // of 48 gives 50, and one of 96 gives 25.
    camera.FOV = 2400.0f / lens;
    for (int c = db_.Node(chunk).FirstChild; c >= 0; c = db_.Node(c).NextSibling) {
      T3DSDatabase::TReader cr = db_.Read(c);
      if (db_.Node(c).Tag == ctCamSeeCone) camera.ShowCone = true;
      if (db_.Node(c).Tag == ctCamRanges) camera.NearPlane = cr.Single(), camera.FarPlane = cr.Single();
    }
  });
}

// ---- key-framer

T3DSKeyFramerSettings TFile3DS::Settings() {
  // Settings are read afresh on each call and not cached. Without key-framer data, or without one
  // of its chunks, the matching fields keep their defaults.
  CheckObjectDatabase();
  T3DSKeyFramerSettings settings;
  const int kf = db_.FindChild(0, ctKFData);
  for (int c = kf >= 0 ? db_.Node(kf).FirstChild : -1; c >= 0; c = db_.Node(c).NextSibling) {
    T3DSDatabase::TReader r = db_.Read(c);
    switch (db_.Node(c).Tag) {
      // The word and the string are read only to move the reader on to the animation length behind
      // them.
      case ctKFHdr: r.Word(), r.String(), settings.AnimLength = r.Int(); break;
      case ctKFCurTime: settings.CurFrame = r.Int(); break;
      case ctKFSeg: settings.SegmentUsed = true, settings.SegmentStart = r.Int(), settings.SegmentEnd = r.Int(); break;
      default: break;
    }
  }
  return settings;
}

// Builds the index of key-framer nodes once per load: one entry per node in file order, plus a
// list per kind of the entries that can be asked for by index. The sorted look-up lists are made
// later, on demand.
const TFile3DS::TNodeIndex& TFile3DS::Nodes() {
  if (nodes_) return *nodes_;
  TNodeIndex& index = nodes_.emplace();
  std::vector<TNodeEntry>& entries = index.entries;
  bool renumber = false;
  const int kf = db_.SearchChunkTree(0, ctKFData);
  const int first = kf >= 0 ? db_.Node(kf).FirstChild : -1;
  // The lists are sized from a first count of the nodes of each kind.
  std::array<size_t, 8> ofKind{};
  // A kind is numbered by the distance of its tag from ctKFData, so the node tags must stay within
  // 8 of it; both this array and withHeader are indexed that way.
  for (int n = first; n >= 0; n = db_.Node(n).NextSibling)
    if (const uint16_t tag = db_.Node(n).Tag; tag >= ctObjectNodeTag && tag <= ctSpotlightNodeTag) ++ofKind[tag - ctKFData];
  size_t count = 0;
  for (size_t kind = 0; kind < ofKind.size(); ++kind) count += ofKind[kind], index.withHeader[kind].reserve(ofKind[kind]);
  entries.reserve(count);
  for (int n = first; n >= 0; n = db_.Node(n).NextSibling) {
    const uint16_t tag = db_.Node(n).Tag;
    if (tag < ctObjectNodeTag || tag > ctSpotlightNodeTag) continue;
    // An entry is made even for a node without a header. It then has no name, but it still takes
    // up a number, which matters for the renumbering below.
    TNodeEntry& entry = entries.emplace_back();
    entry.chunk = n;
    entry.tag = tag;
    static constexpr uint16_t kTags[] = {ctNodeHdr, ctNodeId, ctInstanceName};
    int found[3];
    db_.SearchChunkTreeTags<kTags>(n, found);
    if (const int header = found[0]; header >= 0) {
      T3DSDatabase::TReader r = db_.Read(header);
      entry.header = header;
      r.String(entry.name);
      entry.flags1 = r.Word(), entry.flags2 = r.Word();
      entry.parentId = r.Short();
      const int id = found[1];
      entry.hasId = id >= 0;
      entry.id = id >= 0 ? db_.Read(id).Short() : -1;
      // One node with a header but without a usable id is enough to renumber them all. Nodes with
      // no header do not trigger it, because this test is reached only when a header was found.
      renumber = renumber || entry.id == -1;
      if (tag == ctObjectNodeTag && found[2] >= 0) entry.hasInstance = true, db_.Read(found[2]).String(entry.instance);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    TNodeEntry& entry = entries[i];
    // Ids become positions in file order: stored ids 5, none and 7 turn into 0, 1 and 2, and
    // parent ids are then matched against these. hasId is left alone and still tells whether the
    // file gave the node an id.
    if (renumber) entry.id = int(i);
    // A header that is a child of the node is its first child of that tag; one found deeper may
    // still have a child of the tag after it.
    const bool headerChild = entry.header >= 0 && (db_.Node(entry.header).Parent == entry.chunk ||
                                                   db_.FindChild(entry.chunk, ctNodeHdr) >= 0);
    if (headerChild) index.withHeader[entry.tag - ctKFData].push_back(int(i));
  }
  return index;
}

// The (key, entry) pairs of the node entries sorted, made when first asked (most files name no
// parents and have no lights or cameras). Equal keys keep file order (the entry number breaks
// ties), so a look-up finds the first.
const std::vector<std::pair<int, int>>& TFile3DS::NodesBy(int TNodeEntry::*key) {
  Nodes();
  TNodeIndex& index = *nodes_;
  // The member pointer selects the list as well as the value to sort by, so any key other than id
  // or chunk would need a list of its own here.
  std::vector<std::pair<int, int>>& list = key == &TNodeEntry::id ? index.byId : index.byChunk;
  // The length doubles as the built marker. With no entries both sizes are 0 and the empty list is
  // already right.
  if (list.size() != index.entries.size()) {
    list.clear();
    list.reserve(index.entries.size());
    for (size_t i = 0; i < index.entries.size(); ++i) list.emplace_back(index.entries[i].*key, int(i));
    std::sort(list.begin(), list.end());
  }
  return list;
}

namespace {

// The entry of the first pair of `list` (sorted by key) whose key is `key`; -1 when none.
int FindSorted(const std::vector<std::pair<int, int>>& list, int key) {
  // The comparison looks at the key alone, so among equal keys the search stops at the pair with
  // the lowest entry number.
  const auto found = std::lower_bound(list.begin(), list.end(), key, [](const std::pair<int, int>& p, int k) { return p.first < k; });
  return found != list.end() && found->first == key ? found->second : -1;
}

}  // namespace

// Without a loaded file this returns 0 instead of throwing. It counts only the nodes in
// withHeader, so a node that lacks a header of its own is left out.
int TFile3DS::NodeCount(uint16_t tag) {
  if (!db_.Loaded()) return 0;
  return int(Nodes().withHeader[tag - ctKFData].size());
}

const TFile3DS::TNodeEntry& TFile3DS::NodeAt(uint16_t tag, int index) {
  const std::vector<int>& list = Nodes().withHeader[tag - ctKFData];
  if (index < 0 || size_t(index) >= list.size()) throw EListError(Format("List index out of bounds (%d)", index));
  // Two steps: the position among the nodes of this kind gives an entry number, and that number
  // gives the entry.
  return Nodes().entries[size_t(list[size_t(index)])];
}

// Finds the first node in the file with this tag and name and returns its chunk number, not its
// entry number, or -1 when there is none.
int TFile3DS::NodeNamed(uint16_t tag, const std::string& name) {
  Nodes();
  TNodeIndex& index = *nodes_;
  if (index.byName.size() != index.entries.size()) {  // sorted on the first look-up by name
    index.byName.resize(index.entries.size());
    for (size_t i = 0; i < index.byName.size(); ++i) index.byName[i] = int(i);
    // Equal keys keep file order (the entry number breaks ties), so a look-up finds the first.
    std::sort(index.byName.begin(), index.byName.end(), [&](int a, int b) {
      const TNodeEntry &x = index.entries[size_t(a)], &y = index.entries[size_t(b)];
      if (x.tag != y.tag) return x.tag < y.tag;
      const int order = x.name.compare(y.name);
      return order != 0 ? order < 0 : a < b;
    });
  }
  // The value 0 is a placeholder, as the comparison uses the captured tag and name. It must order
  // entries exactly as the sort above does, tag first and then name, or the binary search would
  // miss entries.
  const auto found = std::lower_bound(index.byName.begin(), index.byName.end(), 0, [&](int e, int) {
    const TNodeEntry& entry = index.entries[size_t(e)];
    return entry.tag != tag ? entry.tag < tag : entry.name < name;
  });
  if (found == index.byName.end()) return -1;
  const TNodeEntry& entry = index.entries[size_t(*found)];
  return entry.tag == tag && entry.name == name ? entry.chunk : -1;
}

// The name of the node's parent, with the parent's instance name after a dot; only nodes that carry
// their own id have one.
std::string TFile3DS::ParentName(const TNodeEntry& node) {
  // A parent id of -1 means no parent. For a parent named Arm with the instance name L the result
  // is Arm.L, the form ReadMeshMotion also gives to the node's own name.
  if (!node.hasId || node.parentId == -1) return {};
  const int found = FindSorted(NodesBy(&TNodeEntry::id), node.parentId);
  if (found < 0) return {};
  const TNodeEntry& parent = Nodes().entries[size_t(found)];
  return parent.instance.empty() ? parent.name : parent.name + "." + parent.instance;
}

// Fills the header from the values the index already read, whereas ReadNodeHeader decodes the
// chunk again for callers that have only a chunk number.
void TFile3DS::NodeHeader(const TNodeEntry& entry, TKFNode3DS& out) {
  if (entry.header < 0) return;
  out.Name = entry.name;
  out.Flags1 = entry.flags1, out.Flags2 = entry.flags2;
  out.Parent = ParentName(entry);
}

void TFile3DS::ReadNodeHeader(int node, TKFNode3DS& out) { ReadNodeHeader(node, db_.SearchChunkTree(node, ctNodeHdr), out); }

void TFile3DS::ReadNodeHeader(int node, int header, TKFNode3DS& out) {
  if (header < 0) return;
  T3DSDatabase::TReader r = db_.Read(header);
  out.Name = r.String();
  out.Flags1 = r.Word(), out.Flags2 = r.Word();
  // The parent depends on ids held in the index, so the chunk number is first traced back to its
  // entry.
  if (const int entry = FindSorted(NodesBy(&TNodeEntry::chunk), node); entry >= 0) out.Parent = ParentName(Nodes().entries[size_t(entry)]);
}

// The tracks of a node: each track's chunk is the first with its tag in the node's sub-tree.
template <size_t N>
void TFile3DS::ReadTracks(int node, const std::pair<uint16_t, T3DSTrack*> (&tracks)[N]) {
  // One walk of the node looks for all the tags, and found[i] belongs to tracks[i]. A track
  // without a chunk is left at its default.
  uint16_t tags[N];
  int found[N];
  for (size_t i = 0; i < N; ++i) tags[i] = tracks[i].first;
  db_.SearchChunkTreeTags(node, tags, found, int(N));
  for (size_t i = 0; i < N; ++i)
    if (found[i] >= 0) db_.ReadTrack(found[i], *tracks[i].second);
}

// The target node's parent, flags and position track (spot lights and cameras).
template <class T>
void TFile3DS::ReadTarget(int target, T& motion) {
  // The target is negative when NodeNamed found no such node; the target fields then keep their
  // defaults.
  if (target < 0) return;
  // The header goes into a temporary because its name must not replace that of the light or
  // camera; only the parent, flags and position are passed on.
  TKFNode3DS header;
  ReadNodeHeader(target, header);
  motion.TParent = header.Parent, motion.TFlags1 = header.Flags1, motion.TFlags2 = header.Flags2;
  ReadTracks(target, {{ctPosTrackTag, &motion.TPos}});
}

const TKFMesh3DS& TFile3DS::MeshMotion(int index) {
  return Cached(meshMotions_, size_t(MeshMotionCount()), index, [&](TKFMesh3DS& motion) { ReadMeshMotion(index, motion); });
}

const TKFOmni3DS& TFile3DS::OmniMotion(int index) {
  return Cached(omniMotions_, size_t(OmniMotionCount()), index, [&](TKFOmni3DS& motion) { ReadOmniMotion(index, motion); });
}

const TKFSpot3DS& TFile3DS::SpotMotion(int index) {
  return Cached(spotMotions_, size_t(SpotMotionCount()), index, [&](TKFSpot3DS& motion) { ReadSpotMotion(index, motion); });
}

const TKFCamera3DS& TFile3DS::CameraMotion(int index) {
  return Cached(cameraMotions_, size_t(CameraMotionCount()), index,
                [&](TKFCamera3DS& motion) { ReadCameraMotion(index, motion); });
}

void TFile3DS::ReadMeshMotion(int index, TKFMesh3DS& motion) {
  const TNodeEntry& entry = NodeAt(ctObjectNodeTag, index);
  // The header and instance name as the index read them; every other chunk the motion reads found
  // in one walk of the node: pivot, bounds, morph smoothing, then the tracks.
  static constexpr uint16_t kTags[] = {ctPivot, ctBoundBox, ctMorphSmooth, ctPosTrackTag, ctRotTrackTag, ctSclTrackTag, ctMorphTrackTag, ctHideTrackTag};
  int found[std::size(kTags)];
  db_.SearchChunkTreeTags<kTags>(entry.chunk, found);
  NodeHeader(entry, motion);
  // Has to follow NodeHeader, which sets the name being extended: Box with the instance L becomes
  // Box.L.
  if (entry.hasInstance) {
    motion.InstanceName = entry.instance;
    motion.Name.append(1, '.').append(entry.instance);
  }
  if (found[0] >= 0) motion.Pivot = db_.Read(found[0]).Point();
  if (found[1] >= 0) {
    T3DSDatabase::TReader r = db_.Read(found[1]);
    motion.BoundMin = r.Point(), motion.BoundMax = r.Point();
  }
  if (found[2] >= 0) motion.MorphSmooth = db_.Read(found[2]).Single();
  // The order must match the last five entries of kTags. The first three results are the pivot,
  // bounds and smoothing, so track i is at found[3 + i].
  T3DSTrack* const tracks[] = {&motion.Pos, &motion.Rot, &motion.Scale, &motion.Morph, &motion.Hide};
  for (size_t i = 0; i < std::size(tracks); ++i)
    if (found[3 + i] >= 0) db_.ReadTrack(found[3 + i], *tracks[i]);
}

void TFile3DS::ReadOmniMotion(int index, TKFOmni3DS& motion) {
  // Goes from the index to a name and from the name to the first light node that has it, so lights
  // sharing a name get the same node's tracks. ReadMeshMotion instead works on the indexed node
  // directly.
  const int node = NodeNamed(ctLightNodeTag, NodeAt(ctLightNodeTag, index).name);
  ReadNodeHeader(node, motion);
  ReadTracks(node, {{ctPosTrackTag, &motion.Pos}, {ctColTrackTag, &motion.Color}});
}

void TFile3DS::ReadSpotMotion(int index, TKFSpot3DS& motion) {
  const std::string name = NodeAt(ctSpotlightNodeTag, index).name;
  const int node = NodeNamed(ctSpotlightNodeTag, name);
  ReadNodeHeader(node, motion);
  ReadTracks(node, {{ctPosTrackTag, &motion.Pos}, {ctColTrackTag, &motion.Color}, {ctHotTrackTag, &motion.Hot}, {ctFallTrackTag, &motion.Fall},
                    {ctRollTrackTag, &motion.Roll}});
  // A spot light and its target are separate nodes tied together by having the same name under
  // different tags.
  ReadTarget(NodeNamed(ctLTargetNodeTag, name), motion);
}

void TFile3DS::ReadCameraMotion(int index, TKFCamera3DS& motion) {
  const std::string name = NodeAt(ctCameraNodeTag, index).name;
  const int node = NodeNamed(ctCameraNodeTag, name);
  ReadNodeHeader(node, motion);
  ReadTracks(node, {{ctPosTrackTag, &motion.Pos}, {ctFovTrackTag, &motion.FOV}, {ctRollTrackTag, &motion.Roll}});
  // As with spot lights, the camera's target is the node of the target kind with the camera's
  // name, and a camera without one keeps the default target fields.
  ReadTarget(NodeNamed(ctTargetNodeTag, name), motion);
}

}  // namespace kv
