// MD3 models: parsing, conversion into morphable mesh objects, and tags.
#include "mesh/formats/md3_file.h"

#include <array>
#include <bit>
#include <cmath>
#include <memory>

#include "core/material/lib_material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/persist/application_file_io.h"
#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/binary_fields.h"
#include "mesh/morph_target.h"
#include "platform/assertion.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLMD3VectorFile, TVectorFile)

namespace {

constexpr size_t kFrameSize = 56, kTagSize = 112, kSurfaceHeaderSize = 108, kShaderSize = 68;

[[noreturn]] void FailMD3(const std::string& message) { FailModelData("MD3", message); }

// A count from the file, which must not be negative and whose records must fit in the data left
// (counted in 64 bits, before anything is sized from it).
int CheckedCount(int32_t count, uint64_t recordSize, uint64_t available, const char* what) {
  if (count < 0) FailMD3(Format("negative %s count %d", what, count));
  if (uint64_t(count) * recordSize > available)
    FailMD3(Format("%s count %d exceeds the data (%llu bytes for %llu)", what, count,
                   (unsigned long long)available, (unsigned long long)(uint64_t(count) * recordSize)));
  return count;
}

struct TMD3Header {
  int FrameCount, TagCount, SurfaceCount, TagsOffset;
};

TMD3Header ReadMd3Header(TByteReader& r) {
  if (r.Left() < 4) FailMD3("unexpected end of data");
  const std::string id = ReadFixedName(r, 4);
  KV_ASSERT_MSG(id == "IDP3", "Incorrect MD3 file ID");
  KV_ASSERT_MSG(r.I32() == 15, "Incorrect MD3 version number");
  r.Skip(64 + 4);  // name, flags
  TMD3Header h;
  h.FrameCount = r.I32();
  h.TagCount = r.I32();
  h.SurfaceCount = r.I32();
  r.Skip(4 + 4);  // skins, frames offset
  h.TagsOffset = r.I32();
  r.Skip(4 + 4);  // surfaces offset, end offset
  return h;
}

// frames x tags records from the reader's position.
std::vector<TMD3Tag> ReadTags(TByteReader& r, int frameCount, int tagCount) {
  if (frameCount < 0 || tagCount < 0) FailMD3(Format("negative frame or tag count (%d, %d)", frameCount, tagCount));
  const int count = CheckedCount(int32_t(std::min<int64_t>(int64_t(frameCount) * tagCount, INT32_MAX)), kTagSize,
                                 r.Left(), "tag");
  std::vector<TMD3Tag> tags(static_cast<size_t>(count));
  for (TMD3Tag& tag : tags) {
    tag.Name = ReadFixedName(r, 64);
    for (int k = 0; k < 3; ++k) tag.Origin[k] = ReadFloat(r);
    for (auto& row : tag.Axis)
      for (int k = 0; k < 3; ++k) row[k] = ReadFloat(r);
  }
  return tags;
}

// Moves to `offset` from `base` after checking that `bytes` bytes follow it.
void SeekBlock(TByteReader& r, size_t base, int32_t offset, uint64_t bytes, const char* what) {
  const int64_t at = int64_t(base) + offset;
  if (offset < 0 || uint64_t(at) > r.Size() || bytes > r.Size() - uint64_t(at))
    FailMD3(Format("%s block at offset %d lies outside the file", what, offset));
  r.Seek(size_t(at));
}

// The bytes the surfaces' blocks take so far. Each surface holds blocks of its own, so together they
// fit in the file; blocks shared between surfaces would make the mesh grow with every surface that
// points at them while the file stays small.
struct TSurfaceBlockTotals {
  uint64_t Triangle = 0, TexCoord = 0, Vertex = 0;
};

void ClaimBlock(uint64_t& total, uint64_t bytes, uint64_t fileSize, const std::string& what) {
  total += bytes;
  if (total > fileSize) FailMD3(what + " block overlaps another surface's: the surfaces hold more data than the file");
}

TMD3MeshData ReadMd3Surface(TByteReader& r, size_t start, int32_t& endOffset, TSurfaceBlockTotals& totals) {
  TMD3MeshData s;
  if (r.Size() - start < kSurfaceHeaderSize) FailMD3("surface header beyond the end of the file");
  r.Seek(start + 4);  // identifier not checked
  s.Name = ReadFixedName(r, 64);
  r.Skip(4);  // flags
  const int32_t frames = r.I32(), shaders = r.I32(), vertices = r.I32(), triangles = r.I32();
  const int32_t trianglesOffset = r.I32();
  r.Skip(4);  // shaders offset: shaders follow the header
  const int32_t texCoordsOffset = r.I32(), verticesOffset = r.I32();
  endOffset = r.I32();
  const std::string where = "surface '" + s.Name + "'";
  CheckedCount(shaders, kShaderSize, r.Left(), (where + " shader").c_str());
  s.FrameCount = CheckedCount(frames, 1, INT32_MAX, (where + " frame").c_str());
  s.VertexCount = CheckedCount(vertices, 8, r.Size(), (where + " vertex").c_str());
  CheckedCount(triangles, 12, r.Size(), (where + " triangle").c_str());
  const uint64_t vertexBytes = uint64_t(s.VertexCount) * uint64_t(s.FrameCount) * 8;
  ClaimBlock(totals.Triangle, uint64_t(triangles) * 12, r.Size(), where + " triangle");
  ClaimBlock(totals.TexCoord, uint64_t(s.VertexCount) * 8, r.Size(), where + " texture coordinate");
  ClaimBlock(totals.Vertex, vertexBytes, r.Size(), where + " vertex");

  // Each block is checked whole, then decoded without a check per field; the indices are all
  // range-checked in one pass without branches, and only a bad file looks for the first bad one.
  SeekBlock(r, start, trianglesOffset, uint64_t(triangles) * 12, (where + " triangle").c_str());
  const uint8_t* indices = r.Take(size_t(triangles) * 12);
  s.Triangles.resize(size_t(triangles) * 3);
  bool bad = false;
  for (size_t i = 0; i < s.Triangles.size(); ++i) {
    s.Triangles[i] = int32_t(U32At(indices + 4 * i));
    bad |= uint32_t(s.Triangles[i]) >= uint32_t(s.VertexCount);  // a negative index too, as unsigned
  }
  for (size_t i = 0; bad && i < s.Triangles.size(); ++i)
    if (const int32_t index = s.Triangles[i]; index < 0 || index >= s.VertexCount)
      FailMD3(Format("%s: triangle vertex index %d outside 0..%d", where.c_str(), index, s.VertexCount - 1));
  SeekBlock(r, start, texCoordsOffset, uint64_t(s.VertexCount) * 8, (where + " texture coordinate").c_str());
  const uint8_t* st = r.Take(size_t(s.VertexCount) * 8);
  s.TexCoords.resize(size_t(s.VertexCount));
  for (size_t i = 0; i < s.TexCoords.size(); ++i)
    s.TexCoords[i] = {std::bit_cast<float>(U32At(st + 8 * i)), std::bit_cast<float>(U32At(st + 8 * i + 4))};
  SeekBlock(r, start, verticesOffset, vertexBytes, (where + " vertex").c_str());
  s.VertexRecords = r.Take(size_t(vertexBytes));  // checked whole: records are decoded without a check each
  return s;
}

}  // namespace

void EnsureSurfaceMaterial(TGLBaseMesh& mesh, const std::string& name) {
  TGLMaterialLibrary* library = mesh.MaterialLibrary();
  if (!library || library->Materials()->FindByName(name)) return;
  TGLLibMaterial* material = library->Materials()->NewMaterial();
  material->SetName(name);
  material->Material()->Texture()->SetDisabled(false);
}

namespace {
// Sine and cosine of each of the 256 angles a normal byte stands for, computed once: a model
// decodes a normal per vertex and frame.
struct TNormalAngles {
  std::array<float, 256> Sin, Cos;
  TNormalAngles() {
    constexpr float kStep = float(2 * M_PI) / 255;
    for (int i = 0; i < 256; ++i) {
      const float angle = float(i) * kStep;
      Sin[size_t(i)] = std::sin(angle);
      Cos[size_t(i)] = std::cos(angle);
    }
  }
};

const TNormalAngles& NormalAngles() {
  static const TNormalAngles angles;
  return angles;
}

TAffineVector3f DecodeNormal(const TNormalAngles& angles, uint8_t a, uint8_t b) {
  return {angles.Cos[b] * angles.Sin[a], angles.Sin[b] * angles.Sin[a], angles.Cos[a]};
}
}  // namespace

TAffineVector3f DecodeMD3Normal(uint8_t a, uint8_t b) { return DecodeNormal(NormalAngles(), a, b); }

void TFileMD3::Parse(const uint8_t* data, size_t size) {
  TByteReader r(data, size, FailMD3);
  const TMD3Header h = ReadMd3Header(r);
  FrameCount = CheckedCount(h.FrameCount, kFrameSize, r.Left(), "frame");
  r.Skip(size_t(FrameCount) * kFrameSize);  // frame records: bounds and names, not used
  TagCount = h.TagCount;
  Tags = ReadTags(r, FrameCount, TagCount);
  // Surfaces start where the tags end, each following one at its predecessor's end offset.
  size_t start = r.Position();
  CheckedCount(h.SurfaceCount, kSurfaceHeaderSize, r.Left(), "surface");
  Surfaces.clear();
  Surfaces.reserve(size_t(h.SurfaceCount));
  TSurfaceBlockTotals totals;
  for (int i = 0; i < h.SurfaceCount; ++i) {
    int32_t endOffset = 0;
    Surfaces.push_back(ReadMd3Surface(r, start, endOffset, totals));
    if (i + 1 < h.SurfaceCount) {
      if (endOffset < int32_t(kSurfaceHeaderSize) || uint64_t(endOffset) > r.Size() - start)
        FailMD3(Format("surface '%s' ends at offset %d, outside the file", Surfaces.back().Name.c_str(), endOffset));
      start += size_t(endOffset);
    }
  }
}

namespace {

// The surface's triangles as corners of its face group: winding reversed, t flipped.
void AddSurfaceCorners(const TMD3MeshData& surface, TFGIndexTexCoordList& group) {
  const int cornerCount = int(surface.Triangles.size());
  group.VertexIndices().SetCountForOverwrite(cornerCount);
  group.TexCoords().SetCountForOverwrite(cornerCount);
  int32_t* indices = group.VertexIndices().List();
  TAffineVector3f* texCoords = group.TexCoords().List();
  for (size_t t = 0; t < surface.Triangles.size(); t += 3)
    for (size_t corner : {t, t + 2, t + 1}) {
      const int v = surface.Triangles[corner];
      *indices++ = v;
      *texCoords++ = {surface.TexCoords[size_t(v)].s, 1 - surface.TexCoords[size_t(v)].t, 0};
    }
}

// Makes the frames of one surface on first use, straight from the file's vertex records, which
// the source keeps (every record was checked to lie in the file when it was parsed).
class TMD3FrameSource : public TMorphTargetSource {
public:
  TMD3FrameSource(std::shared_ptr<const uint8_t[]> bytes, const TMD3MeshData& surface, int frames, std::string name)
      : bytes_(std::move(bytes)), records_(surface.VertexRecords), vertexCount_(surface.VertexCount), frames_(frames),
        name_(std::move(name)) {}
  int Count() const override { return frames_; }
  void Fill(int f, TMeshMorphTarget& target) const override {
    target.SetName(name_ + "[" + std::to_string(f) + "]");
    target.Vertices().SetCountForOverwrite(vertexCount_);
    target.Normals().SetCountForOverwrite(vertexCount_);
    const uint8_t* p = records_ + size_t(f) * size_t(vertexCount_) * 8;
    TAffineVector3f* vertices = target.Vertices().List();
    TAffineVector3f* normals = target.Normals().List();
    const TNormalAngles& angles = NormalAngles();
    for (int i = 0; i < vertexCount_; ++i, p += 8) {
      vertices[i] = {float(I16At(p)) / 64, float(I16At(p + 2)) / 64, float(I16At(p + 4)) / 64};
      normals[i] = DecodeNormal(angles, p[6], p[7]);
    }
  }

private:
  std::shared_ptr<const uint8_t[]> bytes_;  // the file, holding the records
  const uint8_t* records_;
  int vertexCount_, frames_;
  std::string name_;
};

}  // namespace

void TGLMD3VectorFile::LoadDataFromStream(TStream& stream) {
  // Read as it is into the buffer the frame sources keep, without first clearing it.
  const size_t size = size_t(std::max<int64_t>(stream.Size() - stream.Position(), 0));
  std::shared_ptr<uint8_t[]> bytes = std::make_shared_for_overwrite<uint8_t[]>(size);
  TFileMD3 file;
  file.Parse(bytes.get(), size_t(std::max<int64_t>(stream.Read(bytes.get(), int64_t(size)), 0)));
  TGLBaseMesh& mesh = *Owner();
  for (const TMD3MeshData& surface : file.Surfaces) {
    auto* object = new TMorphableMeshObject(&mesh.MeshObjects());
    object->SetName(Trim(surface.Name));
    object->SetMode(moFaceGroups);
    auto* group = new TFGIndexTexCoordList(&object->FaceGroups());
    EnsureSurfaceMaterial(mesh, object->Name());
    group->SetMaterialName(object->Name());
    AddSurfaceCorners(surface, *group);
    // A surface holding fewer frames than the file declares gets only the frames it holds, each
    // made on first use.
    const int frames = std::min(file.FrameCount, surface.FrameCount);
    object->SetTargetSource(std::make_unique<TMD3FrameSource>(bytes, surface, frames, object->Name()));
    if (object->MorphTargetCount() > 0) object->MorphTo(0);
  }
}

// ---- tags

void TMD3TagList::ReadTagsFromFile(const std::string& fileName) {
  if (fileName.empty()) return;
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  try {
    ReadTagsFromStream(*stream);
  } catch (...) {
    RethrowNamingFile(fileName);
  }
}

void TMD3TagList::ReadTagsFromStream(TStream& stream) {
  const int64_t headerAt = stream.Position();
  stream.SetPosition(0);  // the tags offset counts from the start of the stream
  TStreamBytes bytes(stream);
  TByteReader r(bytes.Data(), bytes.Size(), FailMD3);
  r.Seek(size_t(std::min<int64_t>(headerAt, int64_t(r.Size()))));
  const TMD3Header h = ReadMd3Header(r);
  if (h.TagsOffset < 0 || size_t(h.TagsOffset) > r.Size()) FailMD3(Format("tags offset %d outside the file", h.TagsOffset));
  r.Seek(size_t(h.TagsOffset));
  std::vector<TMD3Tag> tags = ReadTags(r, h.FrameCount, h.TagCount);
  tags_ = std::move(tags);
  tagsPerFrame_ = h.TagCount;
  tagFrames_ = h.FrameCount;
  bytes.Finish(r.Position());
}

TMatrix TMD3TagList::TagMatrix(const std::string& tagName, int frame) const {
  TMatrix m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  if (frame < 0 || frame >= tagFrames_) return m;
  const std::string wanted = LowerCase(Trim(tagName));
  for (int i = 0; i < tagsPerFrame_; ++i) {
    if (LowerCase(Trim(tags_[size_t(i)].Name)) != wanted) continue;
    const TMD3Tag& tag = tags_[size_t(frame) * size_t(tagsPerFrame_) + size_t(i)];
    for (int row = 0; row < 3; ++row) m[row] = {tag.Axis[row][0], tag.Axis[row][1], tag.Axis[row][2], 0};
    m[3] = {tag.Origin[0], tag.Origin[1], tag.Origin[2], 1};
    return m;
  }
  return m;
}

}  // namespace kv
