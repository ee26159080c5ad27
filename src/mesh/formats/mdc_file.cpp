// Reading MDC models into morphable mesh objects.
#include "mesh/formats/mdc_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/binary_fields.h"
#include "mesh/formats/md3_file.h"
#include "mesh/morph_target.h"
#include "platform/assertion.h"

namespace kv {

KV_CLASS_IMPL(TGLMDCVectorFile, TVectorFile)

namespace {

constexpr size_t kMdcHeaderSize = 112, kMdcFrameSize = 56, kMdcSurfaceHeaderSize = 124;
constexpr size_t kBaseVertexSize = 8, kCompVertexSize = 4;
constexpr uint16_t kNoCompFrame = 65535;
// Each morph-target vertex takes 24 bytes, and each target some more of its own; a file may spend
// less than a byte on one (frames reusing a base frame cost four table bytes per surface, and
// surfaces may share their blocks), so what the surfaces hold and make is bounded by the file's size
// to keep memory a small multiple of it: morph targets count as kTargetCost vertices each, and the
// triangle and texture-coordinate blocks each surface's corners are made from by the bytes they
// take in the file.
constexpr uint64_t kMorphVerticesPerFileByte = 2, kTargetCost = 8, kSurfaceBytesPerFileByte = 4;

[[noreturn]] void FailMDC(const std::string& message) { FailModelData("MDC", message); }

struct TMDCHeader {
  int FrameCount, SurfaceCount;
  int32_t FramesOffset, SurfacesOffset;
};

// The parts of one surface the conversion uses, each block checked to lie in the file's bytes,
// where the triangles and texture coordinates stay.
struct TMDCSurface {
  std::string Name;
  int VertexCount = 0;
  const uint8_t* Triangles = nullptr;  // three checked 32-bit vertex indices per triangle
  size_t TriangleCount = 0;
  const uint8_t* TexCoords = nullptr;  // (s, t) floats per vertex
  size_t BaseOfFrame = 0, CompOfFrame = 0;        // absolute positions of the two frame tables, an entry per file frame
  size_t BaseVertices = 0, CompVertices = 0;       // absolute positions of the two vertex blocks
  int BaseFrameCount = 0, CompFrameCount = 0;      // frames each block holds, from its size
};

TMDCHeader ReadMdcHeader(TByteReader& r) {
  r.Need(kMdcHeaderSize);
  KV_ASSERT_MSG(ReadFixedName(r, 4) == "IDPC", "Incorrect MDC file Ident");
  KV_ASSERT_MSG(r.I32() == 2, "Incorrect MDC version number");
  r.Skip(64 + 4);  // name, flags
  TMDCHeader h;
  h.FrameCount = r.I32();
  r.Skip(4);  // tags
  h.SurfaceCount = r.I32();
  r.Skip(4);  // skins
  h.FramesOffset = r.I32();
  r.Skip(4 + 4);  // tag names, tags
  h.SurfacesOffset = r.I32();
  return h;
}

// Entry f of the frame table at absolute position `table` of the bytes.
uint16_t FrameTableEntry(const uint8_t* bytes, size_t table, int f) { return U16At(bytes + table + 2 * size_t(f)); }

// Whether uint16_t(entry + add) <= bound for every entry of a frame table: eight entries at a time
// where the bytes are little-endian, for a table that has an entry per frame and surface.
bool FrameTableAtMost(const uint8_t* bytes, size_t table, int frameCount, uint16_t add, uint16_t bound) {
  const size_t n = size_t(frameCount);
  size_t f = 0;
  uint16_t beyond = 0;
  if constexpr (std::endian::native == std::endian::little) {
    using TU16x8 = uint16_t __attribute__((vector_size(16)));
    TU16x8 lanes{};
    for (; f + 8 <= n; f += 8) {
      TU16x8 entries;
      std::memcpy(&entries, bytes + table + 2 * f, sizeof entries);
      lanes |= TU16x8((entries + add) > bound);
    }
    for (int i = 0; i < 8; ++i) beyond |= lanes[i];
  }
  for (; f < n; ++f) beyond |= uint16_t(uint16_t(FrameTableEntry(bytes, table, int(f)) + add) > bound);
  return !beyond;
}

// Whether every base-frame entry is below `baseCount`, and every compressed-frame entry below
// `compCount` (at most kNoCompFrame) or kNoCompFrame itself, which the added 1 turns into 0.
bool FrameTablesInFile(const uint8_t* bytes, const TMDCSurface& s, int frameCount) {
  if (s.BaseFrameCount == 0) return frameCount == 0;
  const uint16_t lastBase = uint16_t(std::min(s.BaseFrameCount - 1, 65535));
  return FrameTableAtMost(bytes, s.BaseOfFrame, frameCount, 0, lastBase) &&
         FrameTableAtMost(bytes, s.CompOfFrame, frameCount, 1, uint16_t(s.CompFrameCount));
}

// The surface whose header starts at `start`; `bytes` are the reader's bytes, where its frame tables
// stay.
TMDCSurface ReadMdcSurface(TByteReader& r, const uint8_t* bytes, size_t start, int frameCount, int32_t& endOffset) {
  TMDCSurface s;
  CheckedBlock(r, start, 0, kMdcSurfaceHeaderSize, "surface header block");
  r.Seek(start + 4);  // identifier not checked
  s.Name = ReadFixedName(r, 64);
  r.Skip(4 + 4 + 4 + 4);  // flags, compressed-frame, base-frame and shader counts
  const int32_t vertices = r.I32(), triangles = r.I32(), trianglesOffset = r.I32();
  r.Skip(4);  // shaders offset
  const int32_t texCoordsOffset = r.I32(), baseOffset = r.I32(), compOffset = r.I32();
  const int32_t baseTableOffset = r.I32(), compTableOffset = r.I32();
  endOffset = r.I32();
  const std::string where = "surface '" + s.Name + "'";
  s.VertexCount = CheckedRecordCount(r, vertices, kCompVertexSize, r.Size(), where, "vertex block");
  CheckedRecordCount(r, triangles, 12, r.Size(), where, "triangle block");

  r.Seek(CheckedBlock(r, start, trianglesOffset, uint64_t(triangles) * 12, where, "triangle block"));
  s.TriangleCount = size_t(triangles);
  s.Triangles = r.Take(s.TriangleCount * 12);
  // A negative index, taken as unsigned, is beyond every count.
  if (!AllBelow(s.Triangles, s.TriangleCount * 3, uint32_t(s.VertexCount)))
    for (size_t i = 0; i < s.TriangleCount * 3; ++i)
      if (const int32_t index = int32_t(U32At(s.Triangles + 4 * i)); index < 0 || index >= s.VertexCount)
        r.Fail(Format("%s: triangle vertex index %d outside 0..%d", where.c_str(), index, s.VertexCount - 1));
  r.Seek(CheckedBlock(r, start, texCoordsOffset, uint64_t(s.VertexCount) * 8, where, "texture coordinate block"));
  s.TexCoords = r.Take(size_t(s.VertexCount) * 8);
  const uint64_t tableBytes = uint64_t(frameCount) * 2;
  s.BaseOfFrame = CheckedBlock(r, start, baseTableOffset, tableBytes, where, "base-frame table block");
  s.CompOfFrame = CheckedBlock(r, start, compTableOffset, tableBytes, where, "compressed-frame table block");
  // Frames named by the tables must lie in the file; a surface without vertices has nothing to read.
  s.BaseVertices = CheckedBlock(r, start, baseOffset, 0, where, "base-vertex block");
  s.CompVertices = CheckedBlock(r, start, compOffset, 0, where, "compressed-vertex block");
  if (s.VertexCount > 0) {
    s.BaseFrameCount = int((r.Size() - s.BaseVertices) / (size_t(s.VertexCount) * kBaseVertexSize));
    s.CompFrameCount = int(std::min<size_t>((r.Size() - s.CompVertices) / (size_t(s.VertexCount) * kCompVertexSize), kNoCompFrame));
    const bool tablesInFile = FrameTablesInFile(bytes, s, frameCount);
    for (int f = 0; !tablesInFile && f < frameCount; ++f) {
      const uint16_t base = FrameTableEntry(bytes, s.BaseOfFrame, f), comp = FrameTableEntry(bytes, s.CompOfFrame, f);
      if (base >= s.BaseFrameCount)
        r.Fail(Format("%s: frame %d names base frame %d, beyond the end of the file", where.c_str(), f, base));
      if (comp != kNoCompFrame && comp >= s.CompFrameCount)
        r.Fail(Format("%s: frame %d names compressed frame %d, beyond the end of the file", where.c_str(), f, comp));
    }
  }
  return s;
}

// The file's bytes and frame origins, shared by the frame sources of its surfaces.
struct TMDCFrameData {
  std::unique_ptr<uint8_t[]> Bytes;
  size_t ByteCount = 0;
  std::vector<TAffineVector3f> Origins;
};

// Sines and cosines of the 256 normal angles, in steps of 2 pi / 255.
struct TMDCNormalAngles {
  float Sin[256], Cos[256];
  TMDCNormalAngles() {
    constexpr float kStep = float(2 * M_PI) / 255;
    for (int i = 0; i < 256; ++i) Sin[i] = std::sin(float(i) * kStep), Cos[i] = std::cos(float(i) * kStep);
  }
};

int16_t I16At(const uint8_t* p) { return int16_t(U16At(p)); }

// The items of `list`, its count made `n`, for the caller to write every one.
TAffineVector3f* Overwrite(TAffineVectorList& list, int n) {
  list.ResetCount();
  list.SetCountForOverwrite(n);
  return list.List();
}

// Makes the frames of one surface on first use: base vertices plus the compressed offsets, turned
// into the mesh's axes. Every block a frame reads was checked when the file was read.
class TMDCFrameSource : public TMorphTargetSource {
public:
  TMDCFrameSource(std::shared_ptr<const TMDCFrameData> data, TMDCSurface surface, std::string name)
      : data_(std::move(data)), surface_(std::move(surface)), name_(std::move(name)) {}
  int Count() const override { return int(data_->Origins.size()); }
  void Fill(int f, TMeshMorphTarget& target) const override {
    target.SetName(name_ + "[" + std::to_string(f) + "]");
    WriteFrame(f, target.Vertices(), target.Normals());
  }
  bool FillShown(int f, TAffineVectorList& vertices, TAffineVectorList& normals) const override {
    if (surface_.VertexCount > 0) WriteFrame(f, vertices, normals);
    return true;
  }

private:
  // Frame f's vertices and normals, written over the lists.
  void WriteFrame(int f, TAffineVectorList& vertexList, TAffineVectorList& normalList) const {
    static const TMDCNormalAngles angles;
    const size_t n = size_t(surface_.VertexCount);
    TAffineVector3f* vertices = Overwrite(vertexList, int(n));
    TAffineVector3f* normals = Overwrite(normalList, int(n));
    const uint8_t* bytes = data_->Bytes.get();
    const uint8_t* base = bytes + surface_.BaseVertices + FrameTableEntry(bytes, surface_.BaseOfFrame, f) * n * kBaseVertexSize;
    const uint16_t c = FrameTableEntry(bytes, surface_.CompOfFrame, f);
    const uint8_t* comp = c == kNoCompFrame ? nullptr : bytes + surface_.CompVertices + c * n * kCompVertexSize;
    const TAffineVector3f& origin = data_->Origins[size_t(f)];
    for (size_t i = 0; i < n; ++i, base += kBaseVertexSize) {
      const TMDCBaseFrame v{I16At(base), I16At(base + 2), I16At(base + 4), base[6], base[7]};
      TAffineVector3f p{v.X / 64.f + origin.x, v.Y / 64.f + origin.y, v.Z / 64.f + origin.z};
      if (comp) {
        const TMDCCompFrame d{comp[4 * i], comp[4 * i + 1], comp[4 * i + 2]};
        p.x += (d.DX - 128) * 3.f / 64, p.y += (d.DY - 128) * 3.f / 64, p.z += (d.DZ - 128) * 3.f / 64;
      }
      // The two normal bytes play the roles opposite to an MD3 vertex's: a turns about z, b tilts.
      const float sinB = angles.Sin[v.NormalB];
      const TAffineVector3f normal{angles.Cos[v.NormalA] * sinB, angles.Sin[v.NormalA] * sinB, angles.Cos[v.NormalB]};
      vertices[i] = {p.x, p.z, -p.y};
      normals[i] = {normal.x, normal.z, -normal.y};
    }
  }

  std::shared_ptr<const TMDCFrameData> data_;
  TMDCSurface surface_;
  std::string name_;
};

class TMDCReader {
public:
  TMDCReader(TGLBaseMesh& mesh, std::shared_ptr<TMDCFrameData> data, TByteReader& r) : mesh_(mesh), data_(std::move(data)), r_(r) {}

  void Read() {
    const TMDCHeader h = ReadMdcHeader(r_);
    TMDCFrameData* data = data_.get();
    const int frameCount = CheckedRecordCount(r_, h.FrameCount, kMdcFrameSize, r_.Size(), "frame");
    r_.Seek(CheckedBlock(r_, 0, h.FramesOffset, uint64_t(frameCount) * kMdcFrameSize, "frame block"));
    data->Origins.resize(size_t(frameCount));
    for (TAffineVector3f& origin : data->Origins) {
      r_.Skip(24);  // bounds
      origin = ReadVector(r_);
      r_.Skip(4 + 16);  // radius, name
    }
    CheckedRecordCount(r_, h.SurfaceCount, kMdcSurfaceHeaderSize, r_.Size(), "surface");
    // Every surface is checked before the first mesh object is made.
    std::vector<TMDCSurface> surfaces;
    surfaces.reserve(size_t(h.SurfaceCount));
    uint64_t morphVertices = 0, surfaceBytes = 0;
    size_t start = CheckedBlock(r_, 0, h.SurfacesOffset, 0, "surface block");
    for (int i = 0; i < h.SurfaceCount; ++i) {
      int32_t endOffset = 0;
      surfaces.push_back(ReadMdcSurface(r_, data->Bytes.get(), start, frameCount, endOffset));
      const TMDCSurface& s = surfaces.back();
      morphVertices += uint64_t(frameCount) * (uint64_t(s.VertexCount) + kTargetCost);
      surfaceBytes += s.TriangleCount * 12 + size_t(s.VertexCount) * 8 + kMdcSurfaceHeaderSize;
      if (morphVertices > kMorphVerticesPerFileByte * r_.Size() || surfaceBytes > kSurfaceBytesPerFileByte * r_.Size())
        r_.Fail(Format("the surfaces' frames and blocks are more than a file of %llu bytes can hold",
                       (unsigned long long)r_.Size()));
      if (i + 1 < h.SurfaceCount) start = CheckedBlock(r_, start, endOffset, kMdcSurfaceHeaderSize, "next surface block");
    }
    // The frames are made on first use from the file's bytes.
    for (TMDCSurface& surface : surfaces) AddSurface(std::move(surface), data_);
  }

private:
  void AddSurface(TMDCSurface surface, const std::shared_ptr<const TMDCFrameData>& data) {
    auto* object = new TMorphableMeshObject(&mesh_.MeshObjects());
    object->SetName(Trim(surface.Name));
    object->SetMode(moFaceGroups);
    auto* group = new TFGIndexTexCoordList(&object->FaceGroups());
    EnsureSurfaceMaterial(mesh_, object->Name());
    group->SetMaterialName(object->Name());
    const int corners = int(surface.TriangleCount * 3);
    int* vertexIndex = AppendForFilling(group->VertexIndices(), corners);
    TAffineVector3f* texCoord = AppendForFilling(group->TexCoords(), corners);
    for (size_t t = 0; t < size_t(corners); t += 3)
      for (size_t corner : {t, t + 2, t + 1}) {  // the winding is reversed
        const uint32_t v = U32At(surface.Triangles + 4 * corner);
        const uint8_t* st = surface.TexCoords + 8 * size_t(v);
        *vertexIndex++ = int(v);
        *texCoord++ = {FloatAt(st), 1 - FloatAt(st + 4), 0};
      }
    object->SetTargetSource(std::make_unique<TMDCFrameSource>(data, std::move(surface), object->Name()));
    if (object->MorphTargetCount() > 0) object->MorphTo(0);
  }

  TGLBaseMesh& mesh_;
  std::shared_ptr<TMDCFrameData> data_;
  TByteReader& r_;
};

}  // namespace

void TGLMDCVectorFile::LoadDataFromStream(TStream& stream) {
  // Read as it is into the buffer the frame sources keep, without first clearing it.
  auto data = std::make_shared<TMDCFrameData>();
  data->ByteCount = size_t(std::max<int64_t>(stream.Size() - stream.Position(), 0));
  data->Bytes = std::make_unique_for_overwrite<uint8_t[]>(data->ByteCount);
  data->ByteCount = size_t(std::max<int64_t>(stream.Read(data->Bytes.get(), int64_t(data->ByteCount)), 0));
  TByteReader r(data->Bytes.get(), data->ByteCount, FailMDC);
  TMDCReader(*Owner(), data, r).Read();
}

}  // namespace kv
