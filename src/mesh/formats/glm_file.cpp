// Reading Ghoul2 meshes and animations.
#include "mesh/formats/glm_file.h"

#include <algorithm>

#include "mesh/actor.h"
#include "mesh/base_mesh.h"
#include "mesh/face_group.h"
#include "mesh/formats/binary_fields.h"
#include "mesh/formats/md3_file.h"
#include "mesh/formats/skeleton_building.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/text_utils.h"

namespace kv {

// Two parsers read a Ghoul2 stream into plain records, and two vector-file loaders turn those
// records into scene data. TFileGLM and TFileGLA check counts, offsets and indexes as they go, and
// a bad one raises an error. The loaders run their parser to the end before they touch the owner,
// so a stream the parser refuses changes nothing there. The mesh loader makes one skeleton mesh
// object per hierarchy entry from the first level of detail. The animation loader adds bones and
// frames to the owning actor's skeleton, parents before children.
KV_CLASS_IMPL(TGLGLMVectorFile, TVectorFile)
KV_CLASS_IMPL(TGLGLAVectorFile, TVectorFile)

namespace {

// A vertex's 32 bytes are normal (12), position (12), packed word (4) and weight bytes (4). Its
// texture coordinates take 8 more in a separate run, hence the kVertexSize + 8 wherever whole
// vertices are counted.
constexpr size_t kGLMHeaderSize = 164, kGLAHeaderSize = 100, kSurfaceHeaderSize = 40, kVertexSize = 32;
// Sizes of the fixed part of an entry, up to and including its child count. The child numbers
// follow and vary in length, so these serve as the least an entry can take when a count is
// checked.
constexpr size_t kHeirachyEntrySize = 64 + 4 + 64 + 4 + 4 + 4, kSkeletonEntrySize = 64 + 4 + 4 + 48 + 48 + 4;
// A pool entry is seven 16-bit words, and a frame entry is a 3-byte index into the pool.
constexpr size_t kPoolEntrySize = 14, kFrameEntrySize = 3;
// Four slots match the largest weight count a vertex can have, as its two count bits give 1 to 4.
constexpr int kLevelOfDetail = 0, kBoneSlots = 4;
constexpr int32_t kPoolBias = 32726;
// A hierarchy entry may name one surface many times; each naming copies the surface's vertices,
// so the copies together are bounded by the file's size. Surfaces may also share their blocks, so
// what all of them hold is bounded likewise (counted as the bytes their records take in the file).
constexpr size_t kFileBytesPerMeshVertex = 8, kSurfaceBytesPerFileByte = 4;

[[noreturn]] void FailGhoul2(const std::string& message) { FailModelData("Ghoul2", message); }

// The identifier (read from the start of the data) and the version.
void CheckHeader(TByteReader& r, const char* tag, const char* kind, size_t headerSize) {
  // Leaves the reader at byte 8, after tag and version; the callers' skips count from there to the
  // end of their fixed header.
  r.Need(4);
  const std::string id = ReadFixedName(r, 4);
  if (id != tag) throw EReadError(Format("Unknown or incorrect identity tag: [%s]", id.c_str()));
  r.Need(headerSize - 4);
  const int32_t version = r.I32();
  if (version != 6) throw EReadError(Format("Only %s version 6 is supported. File is version %d.", kind, version));
}

// One vertex's weights from its packed word and weight bytes.
void UnpackWeights(TGLMVertex& v, uint32_t packed, const uint8_t* bytes, const std::vector<int32_t>& boneRefs) {
  // Layout of the packed word: bits 0-19 hold four 5-bit slots, bits 20-27 the top two bits of
  // each weight, and bits 30-31 the weight count less one.
  v.WeightCount = int(packed >> 30) + 1;
  float sum = 0;
  for (int i = 0; i < v.WeightCount; ++i) {
    // A slot indexes the surface's own bone reference list, not the skeleton; boneRefs turns it
    // into a bone number.
    const uint32_t slot = (packed >> (5 * i)) & 31;
    if (slot >= boneRefs.size())
      FailGhoul2(Format("a vertex weight names bone reference %u of %d", slot, int(boneRefs.size())));
    v.Bones[size_t(i)] = boneRefs[slot];
    if (i + 1 < v.WeightCount) {
      // Weights are 10-bit: the byte gives the low eight bits and the packed word the top two.
      // With byte 0 and top bits 2 the value is 512, so the weight is 512 / 1023, about 0.5005.
      v.Weights[size_t(i)] = float(bytes[i] | ((packed >> (12 + 2 * i)) & 0x300)) / 1023;
      sum += v.Weights[size_t(i)];
    } else {
      // The last weight is not read from its byte but takes what the others leave, so the weights
      // add up to 1. A vertex with a single weight gets exactly 1.
      v.Weights[size_t(i)] = 1 - sum;
    }
  }
}

TGLMSurface ReadGlmSurface(TByteReader& r, size_t start, int32_t& endOffset) {
  CheckedBlock(r, start, 0, kSurfaceHeaderSize, "surface header");
  r.Seek(start + 12);  // identifier, surface index, header offset
  const int32_t vertexCount = r.I32(), verticesOffset = r.I32(), triangleCount = r.I32(), trianglesOffset = r.I32();
  const int32_t boneRefCount = r.I32(), boneRefsOffset = r.I32();
  endOffset = r.I32();
  // The blocks are found by offset and need not follow the header, so the counts are held against
  // the whole file and not against what is left after this point.
  const int vertices = CheckedRecordCount(r, vertexCount, kVertexSize + 8, r.Size(), "surface vertex");
  const int triangles = CheckedRecordCount(r, triangleCount, 12, r.Size(), "surface triangle");
  const int boneRefs = CheckedRecordCount(r, boneRefCount, 4, r.Size(), "surface bone reference");
  // The bone references are read before the vertices because UnpackWeights resolves each slot
  // through them.
  std::vector<int32_t> refs;
  refs.resize(size_t(boneRefs));
  r.Seek(CheckedBlock(r, start, boneRefsOffset, uint64_t(boneRefs) * 4, "bone references"));
  for (int32_t& ref : refs) ref = r.I32();
  TGLMSurface s;
  r.Seek(CheckedBlock(r, start, trianglesOffset, uint64_t(triangles) * 12, "triangles"));
  s.Triangles.resize(size_t(triangles) * 3);
  for (int32_t& index : s.Triangles) {
    index = r.I32();
    // Checked here because the mesh loader adds a base to these indexes and appends them without
    // another test. A surface of no vertices can therefore have no triangles.
    if (index < 0 || index >= vertices) FailGhoul2(Format("triangle vertex index %d outside 0..%d", index, vertices - 1));
  }
  // Texture coordinates directly follow the vertices.
  const size_t at = CheckedBlock(r, start, verticesOffset, uint64_t(vertices) * (kVertexSize + 8), "vertices");
  s.Vertices.resize(size_t(vertices));
  // With 3 vertices the coordinates start 96 bytes after the first vertex. They are read first,
  // then the reader goes back for the vertex records.
  r.Seek(at + size_t(vertices) * kVertexSize);
  for (TGLMVertex& v : s.Vertices) v.TexCoord = {ReadFloat(r), ReadFloat(r)};
  r.Seek(at);
  for (TGLMVertex& v : s.Vertices) {
    v.Normal = ReadVector(r);
    v.Position = ReadVector(r);
    // Read in a statement of its own: as a call argument beside r.Take(4) its order would be
    // unspecified, and the word must come before the weight bytes.
    const uint32_t packed = r.U32();
    UnpackWeights(v, packed, r.Take(4), refs);
  }
  return s;
}

}  // namespace

void TFileGLM::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);  // offsets count from the start of the stream
  TStreamBytes bytes(stream);
  TByteReader r(bytes.Data(), bytes.Size(), FailGhoul2);
  CheckHeader(r, "2LGM", "GLM (MDXM)", kGLMHeaderSize);
  r.Skip(64 + 64 + 4 + 4);  // name, animation name, animation index, bone count
  const int32_t lodCount = r.I32();
  r.Skip(4);  // LODs offset
  const int32_t surfaceCount = r.I32();
  r.Skip(4 + 4);  // hierarchy offset, end offset
  const int surfaces = CheckedRecordCount(r, surfaceCount, 4 + kHeirachyEntrySize, r.Left(), "surface");
  // The entries are read one after another, so their offsets are not needed.
  r.Skip(size_t(surfaces) * 4);  // hierarchy offsets
  SurfaceHeirachy.resize(size_t(surfaces));
  for (TGLMSurfaceHeirachy& h : SurfaceHeirachy) {
    h.Name = ReadFixedName(r, 64);
    h.Flags = r.I32();
    h.Shader = ReadFixedName(r, 64);
    h.ShaderIndex = r.I32(), h.ParentIndex = r.I32();
    const int32_t children = r.I32();
    h.Children.resize(size_t(CheckedRecordCount(r, children, 4, r.Left(), "surface child")));
    for (int32_t& child : h.Children) child = r.I32();
  }
  // The least a level can take is its end offset plus, for each surface, a table entry and a
  // header: 92 bytes for two surfaces.
  const int lods = CheckedRecordCount(r, lodCount, 4 + uint64_t(surfaces) * (4 + kSurfaceHeaderSize), r.Left(), "LOD");
  LODs.resize(size_t(lods));
  size_t lodStart = r.Position();
  uint64_t surfaceBytes = 0;
  for (TGLMLODs& lod : LODs) {
    r.Seek(lodStart);
    const int32_t lodEnd = r.I32();
    // The surfaces start after the end offset and the offset table, 12 bytes into a level of two
    // surfaces. The table itself is not used; each surface's end offset leads to the next.
    size_t surfaceStart = CheckedBlock(r, lodStart, 4 + surfaces * 4, 0, "LOD surfaces");
    lod.Surfaces.reserve(size_t(surfaces));
    for (int i = 0; i < surfaces; ++i) {
      int32_t endOffset = 0;
      lod.Surfaces.push_back(ReadGlmSurface(r, surfaceStart, endOffset));
      // Counted over all levels, since surfaces of different levels can point at the same blocks
      // too.
      surfaceBytes += kSurfaceHeaderSize + lod.Surfaces.back().Vertices.size() * (kVertexSize + 8) +
                      lod.Surfaces.back().Triangles.size() * 4;
      if (surfaceBytes > kSurfaceBytesPerFileByte * r.Size())
        FailGhoul2(Format("the surfaces' blocks are more than a file of %zu bytes can hold", r.Size()));
      // Offsets count from the current surface's start. The last surface's end offset is not
      // followed, nor is the last level's below.
      if (i + 1 < surfaces) surfaceStart = CheckedBlock(r, surfaceStart, endOffset, kSurfaceHeaderSize, "next surface");
    }
    if (&lod != &LODs.back()) lodStart = CheckedBlock(r, lodStart, lodEnd, 4, "next LOD");
  }
  bytes.Finish(r.Size());
}

void TFileGLA::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);  // offsets count from the start of the stream
  TStreamBytes bytes(stream);
  TByteReader r(bytes.Data(), bytes.Size(), FailGhoul2);
  CheckHeader(r, "2LGA", "GLA (MDXA)", kGLAHeaderSize);
  r.Skip(64 + 4);  // name, scale
  const int32_t frameCount = r.I32(), framesOffset = r.I32(), boneCount = r.I32(), poolOffset = r.I32();
  r.Skip(4);  // skeleton offset
  const int32_t endOffset = r.I32();
  const int bones = CheckedRecordCount(r, boneCount, 4 + kSkeletonEntrySize, r.Left(), "bone");
  r.Skip(size_t(bones) * 4);  // skeleton offsets
  Skeleton.resize(size_t(bones));
  for (size_t b = 0; b < Skeleton.size(); ++b) {
    TGLASkeleton& bone = Skeleton[b];
    bone.Name = ReadFixedName(r, 64);
    bone.Flags = r.I32(), bone.Parent = r.I32();
    // A parent of -1 marks a root. Only the range is tested here; loops of parents are found later
    // by BoneCreationOrder, which indexes by these numbers.
    if (bone.Parent < -1 || bone.Parent >= bones) FailGhoul2(Format("bone %d names parent %d of %d", int(b), bone.Parent, bones));
    r.Skip(48 + 48);  // base pose and its inverse
    const int32_t children = r.I32();
    r.Skip(size_t(CheckedRecordCount(r, children, 4, r.Left(), "bone child")) * 4);
  }
  // Frames of no bones would cost nothing in the file and still make a skeleton frame each.
  if (bones == 0 && frameCount != 0) FailGhoul2(Format("%d frames of no bones", frameCount));
  FrameCount = CheckedRecordCount(r, frameCount, uint64_t(bones) * kFrameEntrySize, r.Size(), "frame");
  const uint64_t entries = uint64_t(FrameCount) * uint64_t(bones);
  const size_t pool = CheckedBlock(r, 0, poolOffset, 0, "bone pool");
  // Must precede the subtraction below, which is unsigned and would wrap to a huge entry count.
  if (endOffset < poolOffset) FailGhoul2(Format("bone pool ends at %d, before its start %d", endOffset, poolOffset));
  // Rounds down, so a partial entry at the end cannot be named: 30 bytes give 2 entries.
  const size_t poolEntries = (size_t(endOffset) - size_t(poolOffset)) / kPoolEntrySize;
  CheckedBlock(r, pool, 0, uint64_t(poolEntries) * kPoolEntrySize, "bone pool");
  r.Seek(CheckedBlock(r, 0, framesOffset, entries * kFrameEntrySize, "frames"));
  Rotations.resize(size_t(entries));
  Positions.resize(size_t(entries));
  const size_t framesAt = r.Position();
  for (size_t e = 0; e < entries; ++e) {
    r.Seek(framesAt + e * kFrameEntrySize);
    const uint32_t index = r.U8() | uint32_t(r.U8()) << 8 | uint32_t(r.U8()) << 16;
    if (index >= poolEntries) FailGhoul2(Format("frame %d names bone pool entry %u of %d", int(e / size_t(bones)), index, int(poolEntries)));
    r.Seek(pool + index * kPoolEntrySize);
    int32_t c[7];
    for (int32_t& v : c) v = r.U16();
    // The first word of the entry goes last in the rotation.
    Rotations[e] = {float(c[1] - kPoolBias), float(c[2] - kPoolBias), float(c[3] - kPoolBias), float(c[0] - kPoolBias)};
    // Maps 0..65535 to -512 up to just under 512 in steps of 1/64; a stored 32768 gives 0.
    Positions[e] = {c[4] / 64.f - 512, c[5] / 64.f - 512, c[6] / 64.f - 512};
  }
  bytes.Finish(r.Size());
}

void TGLGLMVectorFile::LoadDataFromStream(TStream& stream) {
  TFileGLM file;
  file.LoadFromStream(stream);
  // A file with no levels of detail adds nothing and raises no error.
  if (int(file.LODs.size()) <= kLevelOfDetail) return;
  const TGLMLODs& lod = file.LODs[kLevelOfDetail];
  // Child numbers count surfaces from 1; a number that names no surface adds nothing.
  auto surfaceOf = [&](int32_t child) -> const TGLMSurface* {
    return child >= 1 && size_t(child) <= lod.Surfaces.size() ? &lod.Surfaces[size_t(child - 1)] : nullptr;
  };
  // Totalled before any object is made, so a refusal leaves the mesh as it was.
  size_t meshVertices = 0;
  for (const TGLMSurfaceHeirachy& h : file.SurfaceHeirachy)
    for (int32_t child : h.Children)
      if (const TGLMSurface* s = surfaceOf(child)) meshVertices += s->Vertices.size();
  // A file of 8000 bytes may yield up to 1000 vertices. As a stored vertex takes 40 bytes, that
  // allows about five copies of a file filled with them.
  if (meshVertices > stream.Size() / kFileBytesPerMeshVertex)
    FailGhoul2(Format("the surface hierarchy names %zu vertices, more than a file of %lld bytes holds", meshVertices,
                      (long long)stream.Size()));
  TGLBaseMesh& mesh = *Owner();
  std::vector<TVertexBoneWeight> slots(kBoneSlots);
  for (const TGLMSurfaceHeirachy& h : file.SurfaceHeirachy) {
    auto* object = new TSkeletonMeshObject(&mesh.MeshObjects());
    object->SetName(Trim(h.Name));
    object->SetMode(moFaceGroups);
    // The material goes by the surface's name, and the face groups below use the same name; the
    // entry's Shader field is not consulted.
    EnsureSurfaceMaterial(mesh, object->Name());
    object->SetBoneSlotsPerVertex(kBoneSlots);
    for (int32_t child : h.Children) {
      const TGLMSurface* surface = surfaceOf(child);
      if (!surface) continue;
      // Surface indexes start at 0, so they are shifted by the vertices already in the object.
      // Taken before this surface's are appended: after one of 100 vertices, triangle 4, 5, 6
      // becomes 104, 106, 105.
      const int base = object->Vertices().Count();
      for (const TGLMVertex& v : surface->Vertices) {
        object->Vertices().AppendVector(v.Position);
        object->Normals().AppendVector(v.Normal);
        object->TexCoords().AppendXY(v.TexCoord.s, 1 - v.TexCoord.t);
        // The slots are shared by all vertices, so unused ones are reset each time lest they keep
        // an earlier vertex's bones.
        for (int j = 0; j < kBoneSlots; ++j)
          slots[size_t(j)] = j < v.WeightCount ? TVertexBoneWeight{v.Bones[size_t(j)], v.Weights[size_t(j)]} : TVertexBoneWeight{};
        object->AppendVertexBones(slots);
      }
      auto* group = new TFGVertexIndexList(&object->FaceGroups());
      group->SetMode(fgTriangles);
      group->SetMaterialName(object->Name());
      group->VertexIndices().SetCapacity(int(surface->Triangles.size()));
      for (size_t t = 0; t < surface->Triangles.size(); t += 3)
        for (size_t corner : {t, t + 2, t + 1})  // the winding is reversed
          group->VertexIndices().AppendValue(surface->Triangles[corner] + base);
    }
  }
}

namespace {

// The order the bones are made in: each bone once its parent exists, passing over the bone
// numbers again and again in increasing order; a bone in pass p whose parent numbered below it
// comes in the same pass, otherwise in the next. Bones whose parents never exist are refused.
std::vector<int> BoneCreationOrder(const std::vector<TGLASkeleton>& bones) {
  // With parents 2, 0 and -1 for bones 0, 1 and 2, bone 2 gets pass 0, bone 0 pass 1 (its parent
  // is numbered above it) and bone 1 also pass 1, giving the order 2, 0, 1.
  std::vector<int> pass(bones.size(), -1), chain;
  for (size_t b = 0; b < bones.size(); ++b) {
    // Follow the parents up to a bone whose pass is known or a root, then fill the chain back.
    int at = int(b);
    while (at >= 0 && pass[size_t(at)] < 0) {
      // A chain longer than the number of bones must have met some bone twice.
      if (chain.size() > bones.size()) FailGhoul2(Format("bone %d lies in a loop of parents", int(b)));
      chain.push_back(at);
      at = bones[size_t(at)].Parent;
    }
    // Walks from the topmost bone down, so a parent's pass is set before its child's is worked
    // out.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const int parent = bones[size_t(*it)].Parent;
      pass[size_t(*it)] = parent < 0 ? 0 : pass[size_t(parent)] + (parent < *it ? 0 : 1);
    }
    chain.clear();
  }
  std::vector<int> order(bones.size());
  for (size_t b = 0; b < order.size(); ++b) order[b] = int(b);
  // The sort has to be stable to keep increasing bone numbers within a pass; otherwise a child
  // could come before a parent of the same pass.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pass[size_t(a)] < pass[size_t(b)]; });
  return order;
}

}  // namespace

void TGLGLAVectorFile::LoadDataFromStream(TStream& stream) {
  TFileGLA file;
  file.LoadFromStream(stream);
  TGLActor* actor = OwnerActor(*this);
  // Without an actor nothing is loaded, though the stream has been read and checked by then.
  if (!actor) return;
  actor->SetReference(aarSkeleton);
  TSkeleton& skeleton = Owner()->Skeleton();
  const int bones = int(file.Skeleton.size());
  {
    // Scoped so that the builder is gone before frames are appended.
    TSkeletonBuilder builder(skeleton);
    for (int b : BoneCreationOrder(file.Skeleton))
      builder.AddBone(b, file.Skeleton[size_t(b)].Parent, file.Skeleton[size_t(b)].Name, "GLA: bone");
  }
  // The parser skips the stored base pose, so none of the file's values go into this frame. It
  // comes ahead of the file's own frames.
  AppendSkeletonFrame(skeleton, sfkQuaternions, bones).SetName("basepose");
  for (int f = 0; f < file.FrameCount; ++f) {
    TSkeletonFrame& frame = AppendSkeletonFrame(skeleton, sfkQuaternions, bones);
    frame.SetName("Frame" + std::to_string(f));
    for (int b = 0; b < bones; ++b) {
      // Entries run bone by bone within each frame: with 3 bones, frame 2 and bone 1 is entry 7.
      const size_t e = size_t(f) * size_t(bones) + size_t(b);
      frame.Quaternion()[b] = file.Rotations[e];
      frame.Position()[b] = file.Positions[e];
    }
  }
  PrepareSkeletalMeshes(*this);
}

}  // namespace kv
