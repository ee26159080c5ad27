// MD2 models: parsing, frame decoding and conversion into a morphable mesh object.
#include "mesh/formats/md2_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "core/persist/byte_reader.h"
#include "mesh/actor_animation.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/binary_fields.h"
#include "mesh/morph_target.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TGLMD2VectorFile, TVectorFile)

namespace {

constexpr size_t kMd2HeaderSize = 68, kSkinSize = 64, kFrameHeaderSize = 40;

[[noreturn]] void FailMD2(const std::string& message) { FailModelData("MD2", message); }

// The text without the blanks and control characters around it (as Trim, without a copy).
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The name in a frame's header: up to the first zero byte of its 16, trimmed.
std::string_view FrameName(const uint8_t* frame) {
  const char* name = reinterpret_cast<const char*>(frame + 24);
  return TrimView(std::string_view(name, strnlen(name, 16)));
}

// A count from the header: not negative, and its records of `recordSize` bytes within the data left.
int CheckedCount(int32_t count, uint64_t recordSize, const TByteReader& r, const char* what) {
  if (count < 0) FailMD2(Format("negative %s count %d", what, count));
  if (uint64_t(count) * recordSize > r.Left())
    FailMD2(Format("%s count %d needs %llu bytes, the file has %llu left", what, count,
                   (unsigned long long)(uint64_t(count) * recordSize), (unsigned long long)r.Left()));
  return count;
}

// Every corner's vertex and texture coordinate index within their counts. All are checked in one
// pass without branches; only a bad file searches for the first bad index, to name it.
void CheckTriangleIndices(const uint8_t* triangles, int count, int vertices, int texCoords) {
  bool bad = false;
  for (int t = 0; t < count; ++t) {
    const uint8_t* p = triangles + 12 * t;
    for (int k = 0; k < 3; ++k)  // a negative index is beyond any count as unsigned
      bad |= int(uint32_t(I16At(p + 2 * k)) >= uint32_t(vertices)) | int(uint32_t(I16At(p + 6 + 2 * k)) >= uint32_t(texCoords));
  }
  for (int t = 0; bad && t < count; ++t) {
    const uint8_t* p = triangles + 12 * t;
    for (int k = 2; k >= 0; --k) {  // stored c, b, a
      const int v = I16At(p + 2 * k), tc = I16At(p + 6 + 2 * k);
      if (v < 0 || v >= vertices) FailMD2(Format("triangle %d: vertex index %d outside 0..%d", t, v, vertices - 1));
      if (tc < 0 || tc >= texCoords)
        FailMD2(Format("triangle %d: texture coordinate index %d outside 0..%d", t, tc, texCoords - 1));
    }
  }
}

// Makes the frames of one MD2 object on first use: positions from the packed bytes, and normals
// generated from the triangles when they are first read.
class TMD2FrameSource : public TMorphTargetSource {
public:
  explicit TMD2FrameSource(std::shared_ptr<const TFileMD2> file) : file_(std::move(file)) {}
  int Count() const override { return file_->FrameTotal; }
  void Fill(int i, TMeshMorphTarget& target) const override {
    target.SetName("Frame" + std::to_string(i));
    target.Vertices().SetCount(file_->VertexTotal);
    file_->DecodeFrame(i, target.Vertices().List());
    target.DeferNormalsTo(*this);
  }
  void MakeNormals(TMeshMorphTarget& target) const override {
    if (vertexIndices_.Count() == 0) {
      vertexIndices_.SetCount(3 * file_->TriangleTotal);
      file_->DecodeCornerVertices(vertexIndices_.List());
    }
    target.GenerateNormals(vertexIndices_, moTriangles, nullptr);
  }

private:
  std::shared_ptr<const TFileMD2> file_;
  mutable TIntegerList vertexIndices_;  // the triangles' corners, decoded for the first normals
};

}  // namespace

std::string_view MD2AnimationName(std::string_view frameName) {
  const std::string_view name = TrimView(frameName);
  auto digit = [&](size_t fromEnd) { return name.size() >= fromEnd && name[name.size() - fromEnd] >= '0' &&
                                            name[name.size() - fromEnd] <= '9'; };
  if (!digit(1)) return name;
  return name.substr(0, name.size() - (digit(2) ? 2 : 1));
}

void TFileMD2::LoadFromStream(TStream& stream) {
  *this = TFileMD2();
  // Read as it is, without first clearing the buffer (the file is most of the load's memory).
  ByteCount = size_t(std::max<int64_t>(stream.Size() - stream.Position(), 0));
  Bytes = std::make_unique_for_overwrite<uint8_t[]>(ByteCount);
  ByteCount = size_t(std::max<int64_t>(stream.Read(Bytes.get(), int64_t(ByteCount)), 0));
  TByteReader r(Bytes.get(), ByteCount, FailMD2);
  r.Skip(8);  // identifier, version: not checked
  const int32_t skinWidth = r.I32(), skinHeight = r.I32(), frameSize = r.I32(), skins = r.I32();
  const int32_t vertices = r.I32(), texCoords = r.I32(), triangles = r.I32();
  r.Skip(4);  // GL commands
  const int32_t frames = r.I32();
  r.Skip(kMd2HeaderSize - 44);  // offsets: the blocks follow one another
  CheckedCount(skins, kSkinSize, r, "skin");
  r.Skip(size_t(skins) * kSkinSize);
  CheckedCount(texCoords, 4, r, "texture coordinate");
  const uint8_t* st = r.Take(size_t(texCoords) * 4);
  TriangleTotal = CheckedCount(triangles, 12, r, "triangle");
  const uint8_t* tri = r.Take(size_t(triangles) * 12);
  VertexTotal = vertices;
  if (vertices < 0 || frameSize < 0 || uint64_t(frameSize) < kFrameHeaderSize + uint64_t(vertices) * 4)
    FailMD2(Format("frame size %d cannot hold %d vertices", frameSize, vertices));
  FrameTotal = CheckedCount(frames, uint64_t(frameSize), r, "frame");

  CheckTriangleIndices(tri, triangles, vertices, texCoords);
  Triangles = tri;
  TexCoords = st;
  TexCoordTotal = texCoords;
  SkinWidth = skinWidth;
  SkinHeight = skinHeight;
  FrameBytes = r.Take(size_t(frames) * size_t(frameSize));  // checked above to hold the header and vertices
  FrameSize = frameSize;
  // A frame's vertices lie up to 255 steps of its scale from its origin, made on first use: the
  // farthest must be a finite point (the loaded mesh is checked, frames made later are not).
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < 3; ++k) {
      const uint8_t* header = FrameBytes + size_t(f) * size_t(frameSize);
      const float scale = FloatAt(header + 4 * k), origin = FloatAt(header + 12 + 4 * k);
      if (!(255 * std::fabs(double(scale)) + std::fabs(double(origin)) < 3e38))
        FailMD2(Format("frame %d: scale %g from origin %g is no finite point", f, double(scale), double(origin)));
    }
  AnimationStarts.reserve(32);  // Quake II style models have about 20
  std::string_view previous;                // the animation of the frame before
  std::unordered_set<std::string> known;    // names met so far, in lower case
  for (int f = 0; f < frames; ++f) {
    // Frames of one animation follow one another: only a change of name needs the look-up.
    const std::string_view animation = MD2AnimationName(FrameName(FrameBytes + size_t(f) * size_t(frameSize)));
    if (f > 0 && animation == previous) continue;
    previous = animation;
    if (known.insert(LowerCase(animation)).second) AnimationStarts.emplace_back(std::string(animation), f);
  }
}

TMD2Frame TFileMD2::Frame(int frame) const {
  const uint8_t* bytes = FrameBytes + size_t(frame) * size_t(FrameSize);
  TMD2Frame out;
  for (int k = 0; k < 3; ++k) out.Scale[k] = FloatAt(bytes + 4 * k);
  for (int k = 0; k < 3; ++k) out.Translate[k] = FloatAt(bytes + 12 + 4 * k);
  out.Name = FrameName(bytes);
  out.Packed = bytes + kFrameHeaderSize;
  return out;
}

void TFileMD2::DecodeCornerVertices(int32_t* vertexIndices) const {
  for (int t = 0; t < TriangleTotal; ++t) {
    const uint8_t* p = Triangles + 12 * t;
    for (int k = 0; k < 3; ++k) vertexIndices[3 * t + k] = I16At(p + 2 * (2 - k));  // stored c, b, a
  }
}

void TFileMD2::DecodeCornerTexCoords(TAffineVector3f* texCoords) const {
  // Each texture coordinate is divided once, then picked by the corners that share it.
  const auto scaled = std::make_unique_for_overwrite<TAffineVector3f[]>(size_t(TexCoordTotal));
  for (int i = 0; i < TexCoordTotal; ++i)
    scaled[size_t(i)] = {float(I16At(TexCoords + 4 * i)) / float(SkinWidth),
                         -(float(I16At(TexCoords + 4 * i + 2)) / float(SkinHeight)), 0};
  for (int t = 0; t < TriangleTotal; ++t) {
    const uint8_t* p = Triangles + 12 * t + 6;
    for (int k = 0; k < 3; ++k) texCoords[3 * t + k] = scaled[size_t(I16At(p + 2 * (2 - k)))];  // stored c, b, a
  }
}

void TFileMD2::DecodeFrame(int frame, TAffineVector3f* positions) const {
  const TMD2Frame f = Frame(frame);
  for (int i = 0; i < VertexTotal; ++i) {
    const uint8_t* p = f.Packed + 4 * i;
    positions[i] = {p[0] * f.Scale.x + f.Translate.x, p[1] * f.Scale.y + f.Translate.y,
                    p[2] * f.Scale.z + f.Translate.z};
  }
}

void TGLMD2VectorFile::LoadDataFromStream(TStream& stream) {
  auto file = std::make_shared<TFileMD2>();
  file->LoadFromStream(stream);
  auto* object = new TMorphableMeshObject(&Owner()->MeshObjects());
  object->SetMode(moFaceGroups);
  auto* group = new TFGIndexTexCoordList(&object->FaceGroups());
  const int corners = 3 * file->TriangleTotal;
  group->VertexIndices().SetCountForOverwrite(corners);
  group->TexCoords().SetCountForOverwrite(corners);
  file->DecodeCornerVertices(group->VertexIndices().List());
  file->DecodeCornerTexCoords(group->TexCoords().List());
  object->SetTargetSource(std::make_unique<TMD2FrameSource>(file));
  if (TActorAnimations* animations = Animations()) {
    animations->Clear();
    for (size_t i = 0; i < file->AnimationStarts.size(); ++i) {
      TActorAnimation* animation = animations->AddAnimation();
      animation->SetName(file->AnimationStarts[i].first);
      animation->SetReference(aarMorph);
      animation->SetStartFrame(file->AnimationStarts[i].second);
      animation->SetEndFrame(i + 1 < file->AnimationStarts.size() ? file->AnimationStarts[i + 1].second - 1
                                                                   : file->FrameTotal - 1);
    }
  }
  if (file->FrameTotal > 0) object->MorphTo(0);
}

}  // namespace kv
