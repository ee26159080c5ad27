// 3DS model conversion: meshes with split vertices and smoothing-group normals, face groups by
// material, library materials, and the key-framer's nodes and motions.
#include "mesh/formats/file_3ds.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <unordered_map>

#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/math/matrix_geometry.h"
#include "mesh/actor_animation.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/file_3ds_name_index.h"
#include "mesh/formats/file_3ds_objects.h"
#include "mesh/formats/file_3ds_records.h"
#include "platform/content_path.h"
#include "platform/text_utils.h"

// The corner helpers of the vertex split run three times per face: inlined, their shared state
// stays in registers.
#define KV_3DS_INLINE __attribute__((always_inline))

namespace kv {

KV_CLASS_IMPL(TGL3DSVectorFile, TVectorFile)

namespace {

// The inverse of an affine frame (axes in rows 0 to 2, origin in row 3): the axes' inverse from their
// cofactors and the origin taken back through it. The identity when the axes are degenerate (the
// general 4x4 inversion's rule; its determinant is the axes' one).
TMatrix AffineInverse(const std::array<float, 12>& l) {
  const float a = l[0], b = l[1], c = l[2], d = l[3], e = l[4], f = l[5], g = l[6], h = l[7], i = l[8];
  const float c00 = e * i - h * f, c01 = -(d * i - g * f), c02 = d * h - g * e;
  const float det = a * c00 + b * c01 + c * c02;
  if (std::fabs(det) < cTinyDeterminant) return IdentityHmgMatrix;
  const float k = 1.0f / det;
  TMatrix m{{{c00 * k, -(b * i - h * c) * k, (b * f - e * c) * k, 0},
             {c01 * k, (a * i - g * c) * k, -(a * f - d * c) * k, 0},
             {c02 * k, -(a * h - g * b) * k, (a * e - d * b) * k, 0},
             {0, 0, 0, 1}}};
  for (int col = 0; col < 3; ++col) m[3][col] = -(l[9] * m[0][col] + l[10] * m[1][col] + l[11] * m[2][col]);
  return m;
}

}  // namespace

TMatrix MeshLocalInverse3DS(const std::array<float, 12>& l) {
  TMatrix m = AffineInverse(l);
  // A mirrored frame: its third axis points against the one its first two make.
  TMatrix t = m;
  MatrixOrthonormalizeInPlace(t);
  MatrixScaleInPlace(t, std::sqrt(m[0].x * m[0].x + m[0].y * m[0].y + m[0].z * m[0].z));
  t[3] = m[3];
  bool mirrored = true;
  for (int c = 0; c < 3; ++c) mirrored = mirrored && std::fabs(m[2][c]) < std::fabs(m[2][c] - t[2][c]);
  if (mirrored) m = MatrixMultiply(m, CreateRotationMatrixY(-3.1415927f));
  return m;
}

namespace {

// One conversion: the file, the owner and what the load has made so far.
class T3DSLoad {
  // The load's own lists come from one block inside the load (and from the heap past it): a small
  // file's load allocates them nothing. Lists that grow mesh by mesh grow by half at least, so
  // what they leave behind stays within a multiple of the largest.
  template <class T>
  using TList = std::pmr::vector<T>;
  template <class T>
  static void GrowTo(TList<T>& list, size_t n) {
    if (n > list.capacity()) list.reserve(std::max(n, list.capacity() + list.capacity() / 2));
  }

public:
  T3DSLoad(TGL3DSVectorFile& reader, TFile3DS& file) : reader_(reader), file_(file), mesh_(*reader.Owner()) {}

  void Run() {
    const bool invert = reader_.NormalsOrientation() != mnoDefault;
    settings_ = file_.Settings();
    frames_ = std::max(settings_.AnimLength, 0);
    TMeshObjectList& objects = mesh_.MeshObjects();
    byName_.Reserve(size_t(objects.Count() + file_.MeshCount() + file_.MeshMotionCount()));
    for (int i = 0; i < objects.Count(); ++i) byName_.Add(objects[i]->Name(), objects[i]);
    // One mesh record serves every mesh in turn; what the motions need later is kept aside.
    const int meshCount = file_.MeshCount();
    meshes_.reserve(size_t(meshCount));
    for (int i = 0; i < meshCount; ++i) {
      file_.ReadMesh(i, meshWork_);
      meshes_.push_back({ConvertMesh(meshWork_, invert), meshWork_.LocMatrix});
    }
    // The motions are read into the load's own records, whose tracks the objects take: every taker
    // but a motion's last gets a copy. So the takers are all known before the first take: the
    // objects made for motions no mesh has, then the meshes (each takes the first motion of its
    // name in any case).
    const int motionCount = file_.MeshMotionCount();
    meshMotions_.resize(size_t(motionCount));
    TList<int> takers(size_t(motionCount), 0, &arena_);
    T3DSNameIndex<int> motionByName(true);  // name in any case -> first motion
    TList<std::pair<TGLFile3DSMeshObject*, int>> nodeTakes(&arena_), meshTakes(&arena_);  // (object, motion)
    motionByName.Reserve(size_t(motionCount));
    nodeTakes.reserve(size_t(motionCount));
    meshTakes.reserve(meshes_.size());
    moved_.reserve(size_t(motionCount) + meshes_.size() + size_t(file_.OmniMotionCount() + file_.SpotMotionCount() +
                                                                  file_.CameraMotionCount()));
    for (int j = 0; j < motionCount; ++j) {
      TKFMesh3DS& motion = meshMotions_[size_t(j)];
      file_.ReadMeshMotion(j, motion);
      motionByName.Add(motion.Name, j);
      if (byName_.Find(motion.Name, nullptr)) continue;
      nodeTakes.emplace_back(NewObject(motion.Name), j);
      ++takers[size_t(j)];
    }
    for (const TMeshPlace& source : meshes_) {
      // The first object of the mesh's name: most often the mesh's own, whose class is known.
      const std::string& name = source.Object->Name();
      TMeshObject* const first = byName_.Find(name, nullptr);
      auto* object = first == source.Object ? source.Object : dynamic_cast<TGLFile3DSMeshObject*>(first);
      const int j = object ? motionByName.Find(name, -1) : -1;
      if (j >= 0) ++takers[size_t(j)];
      meshTakes.emplace_back(object, j);
    }
    for (auto [object, j] : nodeTakes) TakeMeshMotion(*object, j, takers);
    for (size_t i = 0; i < meshes_.size(); ++i) {
      auto [object, j] = meshTakes[i];
      if (!object) continue;
      object->InitialData().ModelMatrix = MeshLocalInverse3DS(meshes_[i].LocMatrix);
      if (j >= 0) TakeMeshMotion(*object, j, takers);
    }
    AddLightsAndCameras();
    // Parents are linked once every node has its object. The keys are carried, not applied: every
    // object keeps the data it was made with (a mesh its stored vertices).
    TList<std::pair<TGLFile3DSDummyObject*, TGLFile3DSDummyObject*>> links(&arena_);
    links.reserve(moved_.size());
    for (auto [object, motion] : moved_)
      if (!motion->Parent.empty())
        if (auto* parent = dynamic_cast<TGLFile3DSDummyObject*>(byName_.Find(motion->Parent, nullptr)))
          links.emplace_back(object, parent);
    TGLFile3DSDummyObject::LinkParents(links);
    if (TActorAnimations* animations = reader_.Animations(); animations && !moved_.empty()) AddAnimation(*animations);
  }

private:
  TGLFile3DSMeshObject* NewObject(const std::string& name) {
    auto* object = new TGLFile3DSMeshObject(&mesh_.MeshObjects());
    object->SetName(name);
    object->SetFrameCount(frames_);
    object->SetMode(moFaceGroups);
    byName_.Add(object->Name(), object);
    return object;
  }

  void TakeMotion(TGLFile3DSDummyObject& object, TKFNode3DS& motion) {
    object.TakeMotion(motion);
    moved_.emplace_back(&object, &motion);
  }

  // Mesh motion j to the object: the record's tracks to its last taker, a copy to the others.
  void TakeMeshMotion(TGLFile3DSDummyObject& object, int j, TList<int>& takers) {
    TKFMesh3DS& motion = meshMotions_[size_t(j)];
    if (--takers[size_t(j)] == 0) return TakeMotion(object, motion);
    TKFMesh3DS copy = motion;
    object.TakeMotion(copy);
    moved_.emplace_back(&object, &motion);
  }

  // The light's or camera's motion i read into the load's records (sized once, so they stay put)
  // and taken by the object.
  template <class T>
  void TakeNodeMotion(TGLFile3DSDummyObject& object, TList<T>& records, int i, void (TFile3DS::*read)(int, T&)) {
    T& motion = records[size_t(i)];
    (file_.*read)(i, motion);
    TakeMotion(object, motion);
  }

  // One object per light and camera, each with the motion of the same index when there is one
  // (lights and cameras are paired with their motions by position, not by name).
  void AddLightsAndCameras() {
    auto add = [&](TGLFile3DSDummyObject* object) {
      object->SetFrameCount(frames_);
      return object;
    };
    TMeshObjectList& objects = mesh_.MeshObjects();
    omniMotions_.resize(size_t(std::min(file_.OmniLightCount(), file_.OmniMotionCount())));
    spotMotions_.resize(size_t(std::min(file_.SpotLightCount(), file_.SpotMotionCount())));
    cameraMotions_.resize(size_t(std::min(file_.CameraCount(), file_.CameraMotionCount())));
    for (int i = 0; i < file_.OmniLightCount(); ++i) {
      auto* light = static_cast<TGLFile3DSOmniLightObject*>(add(new TGLFile3DSOmniLightObject(&objects)));
      light->TakeLightRecord(&mesh_, file_.OmniLight(i));
      if (i < file_.OmniMotionCount()) TakeNodeMotion(*light, omniMotions_, i, &TFile3DS::ReadOmniMotion);
    }
    for (int i = 0; i < file_.SpotLightCount(); ++i) {
      auto* light = static_cast<TGLFile3DSSpotLightObject*>(add(new TGLFile3DSSpotLightObject(&objects)));
      light->TakeLightRecord(&mesh_, file_.SpotLight(i));
      if (i < file_.SpotMotionCount()) TakeNodeMotion(*light, spotMotions_, i, &TFile3DS::ReadSpotMotion);
    }
    for (int i = 0; i < file_.CameraCount(); ++i) {
      auto* camera = static_cast<TGLFile3DSCameraObject*>(add(new TGLFile3DSCameraObject(&objects)));
      camera->TakeCameraRecord(&mesh_, file_.Camera(i));
      if (i < file_.CameraMotionCount()) TakeNodeMotion(*camera, cameraMotions_, i, &TFile3DS::ReadCameraMotion);
    }
  }

  // The key-framer's frames as one animation.
  void AddAnimation(TActorAnimations& animations) {
    const T3DSKeyFramerSettings& settings = settings_;
    animations.Clear();
    TActorAnimation* animation = animations.AddAnimation();
    animation->SetName("Animation");
    animation->SetReference(aarMorph);
    const int last = std::max(mesh_.MeshObjects().MorphTargetCount() - 1, 0);
    animation->SetStartFrame(settings.SegmentUsed ? std::clamp(settings.SegmentStart, 0, last) : 0);
    animation->SetEndFrame(settings.SegmentUsed ? std::clamp(settings.SegmentEnd, 0, last) : last);
  }

  // The mesh's object, made here.
  TGLFile3DSMeshObject* ConvertMesh(const TMesh3DS& source, bool invert) {
    TGLFile3DSMeshObject* object = NewObject(source.Name);
    usesLightmap_ = false;
    const size_t faceCount = source.Faces.size();
    // The corners go straight into the face group that takes every face in order, when there is
    // one (a mesh without materials, or with one material on all its faces); otherwise they are
    // gathered into each material's group below.
    TFGVertexIndexList* whole = nullptr;
    const bool oneGroup =
        source.MatArray.empty() || (source.MatArray.size() == 1 && TakesEveryFace(source.MatArray[0], faceCount));
    if (oneGroup) {
      whole = new TFGVertexIndexList(&object->FaceGroups());
      whole->VertexIndices().SetCountForOverwrite(int(faceCount) * 3);
    } else {
      GrowTo(corners_, faceCount * 3);
      corners_.resize(faceCount * 3);
    }
    int* const cornersOut = whole ? whole->VertexIndices().List() : corners_.data();
    const int* corners = BuildVertices(source, invert, *object, cornersOut);
    if (source.MatArray.empty()) {
      // The meshes without materials share one default library material per load.
      if (TGLMaterialLibrary* library = mesh_.MaterialLibrary()) {
        if (defaultMaterial_.empty()) {
          defaultMaterial_ = library->Materials()->NewMaterial()->Name();
        }
        whole->SetMaterialName(defaultMaterial_);
      }
    }
    for (const TObjMat3DS& materialGroup : source.MatArray) {
      auto* group = whole ? whole : new TFGVertexIndexList(&object->FaceGroups());
      const TMaterial3DS& material = MaterialNamed(materialGroup.Name);
      group->SetMaterialName(LibMaterialFor(materialGroup.Name, material));
      group->SetLightmapIndex(LightmapIndexFor(material));
      if (whole) continue;
      TIntegerList& indices = group->VertexIndices();
      indices.SetCountForOverwrite(int(materialGroup.Faces.size()) * 3);
      int32_t* out = indices.List();
      for (uint16_t f : materialGroup.Faces) {
        if (f >= faceCount) {
          indices.SetCount(int(out - indices.List()));  // only the corners written stay
          throw E3DSError(Format("mesh \"%s\": material \"%s\" names face %u of %u", source.Name.c_str(),
                                 materialGroup.Name.c_str(), unsigned(f), unsigned(faceCount)));
        }
        const int* corner = corners + 3 * size_t(f);
        out[0] = corner[0], out[1] = corner[1], out[2] = corner[2];  // not a call per face
        out += 3;
      }
    }
    if (usesLightmap_) {
      const TAffineVectorList& tex = object->TexCoords();
      object->LightmapTexCoords().SetCapacity(tex.Count());
      for (int i = 0; i < tex.Count(); ++i) object->LightmapTexCoords().AppendTexPoint({tex[i].x, tex[i].y});
    }
    return object;
  }

  // Whether the group lists every face of the mesh once, in order (compared without an early exit,
  // so that the loop goes several faces at a time).
  static bool TakesEveryFace(const TObjMat3DS& group, size_t faceCount) {
    if (group.Faces.size() != faceCount) return false;
    const uint16_t* faces = group.Faces.data();
    unsigned differ = 0;
    for (size_t f = 0; f < faceCount; ++f) differ |= unsigned(faces[f] ^ uint16_t(f));
    return differ == 0;
  }

  // Vertices, texture coordinates and normals: a vertex is shared by the faces whose smoothing masks
  // have the same lowest bit and copied for the others (and for every face without smoothing).
  // Writes the faces' corners (three per face) as indexes of the split vertices to `corners`, which
  // has room for them, and returns it.
  // Each corner adds at most one vertex: the object's lists are sized for that, written in place
  // and cut to the count used (see below). The work lists are kept from mesh to mesh.
  const int* BuildVertices(const TMesh3DS& source, bool invert, TMeshObject& object, int* corners) {
    const size_t faceCount = source.Faces.size();
    const int given = int(source.Vertices.size()), most = given + int(faceCount * 3);
    TAffineVectorList &positions = object.Vertices(), &normals = object.Normals(), &tex = object.TexCoords();
    const bool mapped = !source.TexCoords.empty();
    for (TAffineVectorList* list : {&positions, &normals, &tex}) {
      if (list == &tex && !mapped) break;
      list->Clear();
      list->SetCountForOverwrite(most);
    }
    TSplit split{positions.List(), normals.List(), mapped ? tex.List() : nullptr, nullptr, nullptr, nullptr, nullptr,
                 corners, given};
    std::copy(source.Vertices.begin(), source.Vertices.end(), split.pos);
    std::fill_n(split.nor, given, TAffineVector3f{0, 0, 0});  // a vertex no face uses keeps a zero normal
    if (mapped) {  // vertices beyond the mapping keep (0, 0)
      const int mappedCount = std::min(given, int(source.TexCoords.size()));
      const std::array<float, 2>* from = source.TexCoords.data();
      for (int k = 0; k < mappedCount; ++k) split.uv[k] = {from[k][0], from[k][1], 0};
      std::fill(split.uv + mappedCount, split.uv + given, TAffineVector3f{0, 0, 0});
    }
    const bool smoothing = !source.SmoothGroups.empty();
    if (smoothing && source.SmoothGroups.size() < faceCount)
      throw E3DSError(Format("mesh \"%s\": %u smoothing groups for %u faces", source.Name.c_str(),
                             unsigned(source.SmoothGroups.size()), unsigned(faceCount)));
    split.used = Unmarked(used_, size_t(given));
    if (smoothing) {
      // The vertices of faces without smoothing, given their face's unit normal as they are made;
      // the others (sums over a smoothing group, or unused) are made unit at the end.
      split.flat = Unmarked(flat_, size_t(most));
      // Per stored vertex, the vertices that carry it for each smoothing bit met so far: a short
      // list each (most vertices meet one bit, so the rows grow with the vertices rather than the
      // corners). A row per corner at most; the list only grows, from mesh to mesh.
      GrowTo(rowHead_, size_t(given));
      rowHead_.assign(size_t(given), -1);
      split.rowHead = rowHead_.data();
      if (rows_.size() < faceCount * 3) GrowTo(rows_, faceCount * 3), rows_.resize(faceCount * 3);
      split.rows = rows_.data();
    }
    const float sign = invert ? -1.0f : 1.0f;
    const uint32_t* groups = source.SmoothGroups.data();
    const int count = smoothing ? (mapped ? Split<true, true>(source, groups, sign, split)
                                          : Split<true, false>(source, groups, sign, split))
                                : (mapped ? Split<false, true>(source, groups, sign, split)
                                          : Split<false, false>(source, groups, sign, split));
    // The unused tail goes back unless it is small: a shrinking realloc per list costs more than
    // a few hundred bytes held.
    constexpr size_t kKeptSpareBytes = 1024;
    for (TAffineVectorList* list : {&positions, &normals, &tex}) {
      if (list == &tex && !mapped) break;
      list->SetCount(count);
      if (size_t(most - count) * sizeof(TAffineVector3f) > kKeptSpareBytes) list->SetCapacity(count);
    }
    return corners;
  }

  // A smoothing bit met at a stored vertex, the vertex that carries it and the next row of that
  // stored vertex (-1 at the end).
  struct TSmoothRow {
    int bit, vertex, next;
  };
  // A vertex's mark: a type of its own, not a character type, whose stores the compiler must take
  // to change any memory (the positions and normals being written included).
  enum TMark : uint8_t { kUnmarked, kMarked };
  // The lists the vertex split writes, none of which overlaps another.
  struct TSplit {
    TAffineVector3f *__restrict pos, *__restrict nor, *__restrict uv;
    TMark *__restrict used, *__restrict flat;  // flat: with smoothing groups only
    int *__restrict rowHead;
    TSmoothRow* __restrict rows;
    int* __restrict corners;
    int given;
  };

  // The first n marks of the list, unmarked (filled as bytes: a fill of the mark type goes mark by
  // mark). The list only grows, from mesh to mesh.
  static TMark* Unmarked(TList<TMark>& marks, size_t n) {
    if (marks.size() < n) GrowTo(marks, n), marks.resize(n);
    if (n > 0) std::memset(marks.data(), kUnmarked, n);  // a list never grown has no block
    return marks.data();
  }

  // The largest vertex index the faces name (their flags left out), two faces at a time: the 16-bit
  // words are compared as signed ones with their top bit turned over.
  static int LargestCorner(const TFace3DS* faces, size_t faceCount) {
    static_assert(sizeof(TFace3DS) == 8);
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    const __m128i corners = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);  // V1, V2, V3 of each face
    __m128i top = flip;  // 0, turned over
    size_t f = 0;
    for (; f + 2 <= faceCount; f += 2) {
      const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(faces + f));
      top = _mm_max_epi16(top, _mm_xor_si128(_mm_and_si128(two, corners), flip));
    }
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(top, flip));
    int largest = *std::max_element(lanes, lanes + 8);
    if (f < faceCount) largest = std::max({largest, int(faces[f].V1), int(faces[f].V2), int(faces[f].V3)});
    return largest;
  }

  // The normals of up to four faces, one lane each: q x p (p x q when inverted), with p and q the
  // edges from the second corner, and the same made unit (as VectorNormalizeAffine does). Without
  // smoothing groups the unit ones are kept as four floats (x, y, z, 0) each, as a new vertex takes
  // them; with smoothing groups each kind as three lists, and the normals also as rows
  // (x, y, z, -0.0), as a smoothing group's sum takes them.
  struct TFaceNormals {
    alignas(16) float nx[4], ny[4], nz[4], ux[4], uy[4], uz[4];
    alignas(16) float u[4][4], n[4][4];
  };
  static void OneFaceNormal(const TAffineVector3f* pos, const TFace3DS& face, float sign, TFaceNormals& out, size_t i) {
    const TAffineVector3f &a = pos[face.V1], &b = pos[face.V2], &c = pos[face.V3];
    const float px = a.x - b.x, py = a.y - b.y, pz = a.z - b.z;
    const float qx = c.x - b.x, qy = c.y - b.y, qz = c.z - b.z;
    const float nx = sign * (qy * pz - qz * py), ny = sign * (qz * px - qx * pz), nz = sign * (qx * py - qy * px);
    const float k = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
    out.nx[i] = nx, out.ny[i] = ny, out.nz[i] = nz;
    out.ux[i] = nx * k, out.uy[i] = ny * k, out.uz[i] = nz * k;
    _mm_store_ps(out.u[i], _mm_setr_ps(out.ux[i], out.uy[i], out.uz[i], 0));
    _mm_store_ps(out.n[i], _mm_setr_ps(nx, ny, nz, -0.0f));
  }
  // As above for four faces at once, with the same operations in the same order in each lane (so
  // the same bits); the unit ones as four-float rows when the mesh has no smoothing groups (so every
  // face's normal goes to new vertices), else each kind as three lists. Each position is loaded as
  // four floats: the lists hold a vertex per corner past the stored ones, so the fourth float of the
  // last stored vertex is inside them.
  template <bool kSmoothing>
  static void FourFaceNormals(const TAffineVector3f* pos, const TFace3DS* faces, float sign, TFaceNormals& out) {
    auto load = [pos](uint16_t v) { return _mm_loadu_ps(&pos[v].x); };
    __m128 ax = load(faces[0].V1), ay = load(faces[1].V1), az = load(faces[2].V1), aw = load(faces[3].V1);
    __m128 bx = load(faces[0].V2), by = load(faces[1].V2), bz = load(faces[2].V2), bw = load(faces[3].V2);
    __m128 cx = load(faces[0].V3), cy = load(faces[1].V3), cz = load(faces[2].V3), cw = load(faces[3].V3);
    _MM_TRANSPOSE4_PS(ax, ay, az, aw);
    _MM_TRANSPOSE4_PS(bx, by, bz, bw);
    _MM_TRANSPOSE4_PS(cx, cy, cz, cw);
    const __m128 px = _mm_sub_ps(ax, bx), py = _mm_sub_ps(ay, by), pz = _mm_sub_ps(az, bz);
    const __m128 qx = _mm_sub_ps(cx, bx), qy = _mm_sub_ps(cy, by), qz = _mm_sub_ps(cz, bz);
    const __m128 s = _mm_set1_ps(sign);
    const __m128 nx = _mm_mul_ps(s, _mm_sub_ps(_mm_mul_ps(qy, pz), _mm_mul_ps(qz, py)));
    const __m128 ny = _mm_mul_ps(s, _mm_sub_ps(_mm_mul_ps(qz, px), _mm_mul_ps(qx, pz)));
    const __m128 nz = _mm_mul_ps(s, _mm_sub_ps(_mm_mul_ps(qx, py), _mm_mul_ps(qy, px)));
    const __m128 squares = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz));
    const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(squares));
    const __m128 ux = _mm_mul_ps(nx, k), uy = _mm_mul_ps(ny, k), uz = _mm_mul_ps(nz, k);
    if constexpr (kSmoothing) {
      _mm_store_ps(out.nx, nx), _mm_store_ps(out.ny, ny), _mm_store_ps(out.nz, nz);
      _mm_store_ps(out.ux, ux), _mm_store_ps(out.uy, uy), _mm_store_ps(out.uz, uz);
      StoreRows(nx, ny, nz, out.n, _mm_set1_ps(-0.0f));
    } else {
      StoreRows(ux, uy, uz, out.u);
    }
  }
  // Lanes i of x, y and z as rows[i] = (x, y, z, w).
  static void StoreRows(__m128 x, __m128 y, __m128 z, float (&rows)[4][4], __m128 w = _mm_setzero_ps()) {
    _MM_TRANSPOSE4_PS(x, y, z, w);
    _mm_store_ps(rows[0], x), _mm_store_ps(rows[1], y), _mm_store_ps(rows[2], z), _mm_store_ps(rows[3], w);
  }

  // The normals of the vertices not marked flat made unit (as VectorNormalizeAffine does, the same
  // operations in the same order in each lane, so the same bits), four vertices at a time: their
  // twelve floats are three registers, whose squares are gathered by component, and whose
  // products take each vertex's factor where its three floats lie.
  static void NormalizeUnflat(TAffineVector3f* nor, const TMark* flat, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      uint32_t marks;
      std::memcpy(&marks, flat + i, 4);
      if (marks == 0x01010101u) continue;
      float* const at = &nor[i].x;
      // r0 = x0 y0 z0 x1, r1 = y1 z1 x2 y2, r2 = z2 x3 y3 z3.
      const __m128 r0 = _mm_loadu_ps(at), r1 = _mm_loadu_ps(at + 4), r2 = _mm_loadu_ps(at + 8);
      const __m128 s0 = _mm_mul_ps(r0, r0), s1 = _mm_mul_ps(r1, r1), s2 = _mm_mul_ps(r2, r2);
      const __m128 m = _mm_shuffle_ps(s0, s1, _MM_SHUFFLE(0, 1, 1, 2));  // z0 y0 z1 y1
      const __m128 n = _mm_shuffle_ps(s1, s2, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3
      const __m128 xx = _mm_shuffle_ps(s0, n, _MM_SHUFFLE(2, 0, 3, 0));
      const __m128 yy = _mm_shuffle_ps(m, n, _MM_SHUFFLE(3, 1, 3, 1));
      const __m128 zz = _mm_shuffle_ps(m, s2, _MM_SHUFFLE(3, 0, 2, 0));
      const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(xx, yy), zz)));
      // Flat vertices keep their floats.
      const __m128i keep = _mm_cmpgt_epi32(
          _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(marks)), _mm_setzero_si128()), _mm_setzero_si128()),
          _mm_setzero_si128());
      auto put = [](float* to, __m128 row, __m128 factor, __m128i lane) {
        const __m128 mask = _mm_castsi128_ps(lane);
        _mm_storeu_ps(to, _mm_or_ps(_mm_and_ps(mask, row), _mm_andnot_ps(mask, _mm_mul_ps(row, factor))));
      };
      put(at, r0, _mm_shuffle_ps(k, k, _MM_SHUFFLE(1, 0, 0, 0)), _mm_shuffle_epi32(keep, _MM_SHUFFLE(1, 0, 0, 0)));
      put(at + 4, r1, _mm_shuffle_ps(k, k, _MM_SHUFFLE(2, 2, 1, 1)), _mm_shuffle_epi32(keep, _MM_SHUFFLE(2, 2, 1, 1)));
      put(at + 8, r2, _mm_shuffle_ps(k, k, _MM_SHUFFLE(3, 3, 3, 2)), _mm_shuffle_epi32(keep, _MM_SHUFFLE(3, 3, 3, 2)));
    }
    for (; i < count; ++i)
      if (!flat[i]) nor[i] = VectorNormalizeAffine(nor[i]);
  }

  // The split proper, for meshes with or without smoothing groups and mapping: the vertex count made.
  // Without smoothing groups every used vertex is given its face's unit normal as it is made, so
  // only the unused ones are made unit at the end (as the mixed case does).
  // Out of line, so that the loop has the registers to itself.
  template <bool kSmoothing, bool kMapped>
  __attribute__((noinline)) static int Split(const TMesh3DS& source, const uint32_t* groups, float sign,
                                             const TSplit& split) {
    TAffineVector3f* __restrict const pos = split.pos;
    TAffineVector3f* __restrict const nor = split.nor;
    TAffineVector3f* __restrict const uv = split.uv;
    TMark* __restrict const used = split.used;
    TMark* __restrict const flat = split.flat;
    int* __restrict const rowHead = split.rowHead;
    TSmoothRow* __restrict const rows = split.rows;
    const int given = split.given;
    int count = given, rowCount = 0;
    // Vectors go component by component: as 12-byte records they pass through the stack.
    auto put = [](TAffineVector3f& to, float x, float y, float z) KV_3DS_INLINE { to.x = x, to.y = y, to.z = z; };
    // A new vertex. Without smoothing groups (where most corners make one) it is written as whole
    // four-float vectors, `row` the normal: the fourth float lands on the next vertex, which is not
    // made yet, and inside the lists (sized for a vertex per corner, while the first corner never
    // makes one). Loads likewise read one float past a vertex, inside the lists.
    auto duplicate = [&](int v, float nx, float ny, float nz, __m128 row) KV_3DS_INLINE {
      if constexpr (kSmoothing) {
        put(pos[count], pos[v].x, pos[v].y, pos[v].z);
        put(nor[count], nx, ny, nz);
        if constexpr (kMapped) put(uv[count], uv[v].x, uv[v].y, uv[v].z);
      } else {
        _mm_storeu_ps(&pos[count].x, _mm_loadu_ps(&pos[v].x));
        _mm_storeu_ps(&nor[count].x, row);
        if constexpr (kMapped) _mm_storeu_ps(&uv[count].x, _mm_loadu_ps(&uv[v].x));
      }
      return count++;
    };
    // A corner of a face without smoothing: its vertex's first use keeps it, later ones copy it.
    auto flatCorner = [&](int v, float nx, float ny, float nz, __m128 row) KV_3DS_INLINE {
      if (used[v]) {
        const int copy = duplicate(v, nx, ny, nz, row);
        if constexpr (kSmoothing) flat[copy] = kMarked;
        return copy;
      }
      used[v] = kMarked;
      put(nor[v], nx, ny, nz);
      if constexpr (kSmoothing) flat[v] = kMarked;
      return v;
    };
    // A corner of a smoothed face: shared with the faces of the same lowest smoothing bit. The normal
    // is added to the group's sum as four floats, `row` (nx, ny, nz, -0.0): adding -0.0 leaves the
    // next vertex's x the same bits, and that float is inside the lists (see `duplicate`).
    auto smoothCorner = [&](int v, float nx, float ny, float nz, __m128 row, int bit) KV_3DS_INLINE {
      if (!used[v]) {
        used[v] = kMarked;
        put(nor[v], nx, ny, nz);
        rows[rowCount] = {bit, v, rowHead[v]};
        rowHead[v] = rowCount++;
        return v;
      }
      for (int r = rowHead[v]; r >= 0; r = rows[r].next)
        if (rows[r].bit == bit) {
          float* const sum = &nor[rows[r].vertex].x;
          _mm_storeu_ps(sum, _mm_add_ps(_mm_loadu_ps(sum), row));
          return rows[r].vertex;
        }
      const int copy = duplicate(v, nx, ny, nz, __m128{});
      rows[rowCount] = {bit, copy, rowHead[v]};
      rowHead[v] = rowCount++;
      return copy;
    };
    const TFace3DS* const faces = source.Faces.data();
    const size_t faceCount = source.Faces.size();
    int* __restrict out = split.corners;
    TFaceNormals normals;
    if (LargestCorner(faces, faceCount) >= given)
      for (size_t f = 0; f < faceCount; ++f)
        if (const TFace3DS& face = faces[f]; std::max({face.V1, face.V2, face.V3}) >= given) {
          const int v1 = face.V1, v2 = face.V2, v3 = face.V3;
          throw E3DSError(Format("mesh \"%s\": face %u uses vertex %u of %u", source.Name.c_str(), unsigned(f),
                                 unsigned(v1 >= given ? v1 : v2 >= given ? v2 : v3), unsigned(given)));
        }
    for (size_t block = 0; block < faceCount; block += 4) {
      const size_t n = std::min<size_t>(4, faceCount - block);
      // The corners below add vertices past the stored ones only, so the block's normals come first.
      if (n == 4) FourFaceNormals<kSmoothing>(pos, faces + block, sign, normals);
      else
        for (size_t i = 0; i < n; ++i) OneFaceNormal(pos, faces[block + i], sign, normals, i);
      for (size_t i = 0; i < n; ++i, out += 3) {
        const size_t f = block + i;
        const int v1 = faces[f].V1, v2 = faces[f].V2, v3 = faces[f].V3;
        const uint32_t s = kSmoothing ? groups[f] : 0;
        // Corners go beyond 16 bits when a mesh splits many vertices.
        if (!s) {
          const float ux = kSmoothing ? normals.ux[i] : normals.u[i][0], uy = kSmoothing ? normals.uy[i] : normals.u[i][1],
                      uz = kSmoothing ? normals.uz[i] : normals.u[i][2];
          const __m128 u = kSmoothing ? __m128{} : _mm_load_ps(normals.u[i]);
          out[0] = flatCorner(v1, ux, uy, uz, u), out[1] = flatCorner(v2, ux, uy, uz, u),
          out[2] = flatCorner(v3, ux, uy, uz, u);
        } else {
          const float nx = normals.nx[i], ny = normals.ny[i], nz = normals.nz[i];
          const __m128 row = _mm_load_ps(normals.n[i]);
          const int bit = std::countr_zero(s);
          out[0] = smoothCorner(v1, nx, ny, nz, row, bit), out[1] = smoothCorner(v2, nx, ny, nz, row, bit),
          out[2] = smoothCorner(v3, nx, ny, nz, row, bit);
        }
      }
    }
    if constexpr (kSmoothing) {
      NormalizeUnflat(nor, flat, count);
    } else {
      for (int i = 0; i < given; ++i)
        if (!used[i]) nor[i] = VectorNormalizeAffine(nor[i]);
    }
    return count;
  }

  // ---- materials

  const TMaterial3DS& MaterialNamed(const std::string& name) {
    const TMaterial3DS* material = file_.MaterialByName(name);
    if (!material) throw E3DSError(Format("a mesh uses the material \"%s\", which the file does not define", name.c_str()));
    return *material;
  }

  // Loads a map's image into a library material's texture and enables it. False when the texture
  // failed and missing textures are ignored; otherwise a failure raises ETexture with `label`.
  bool LoadMap(TGLLibMaterial& target, const std::string& fileName, const char* label, const TGLMaterialLibrary& library) {
    try {
      // A name leaving the game folder, a missing file and a picture that cannot be read are all
      // a texture that cannot be had.
      const std::optional<std::string> path = MapFile(fileName, library);
      if (!path && mesh_.IgnoreMissingTextures()) return false;
      if (!path) throw ETexture("Could not open file: " + fileName);
      target.Material()->Texture()->Image()->LoadFromFile(*path);
      target.Material()->Texture()->SetDisabled(false);
      target.Material()->Texture()->SetTextureMode(tmModulate);
      return true;
    } catch (const Exception& e) {
      if (mesh_.IgnoreMissingTextures()) return false;
      throw ETexture(std::string(label) + e.Message() + " in" + "\n\r" + library.TexturePaths());
    }
  }

  // A map's file: beside the model, else in the library's texture folders (game paths), any case.
  std::optional<std::string> MapFile(const std::string& fileName, const TGLMaterialLibrary& library) {
    if (std::optional<std::string> path = reader_.ResolveRelatedFile(fileName, &listings_)) return path;
    for (const std::string& folder : library.TexturePathList())
      if (std::optional<std::string> path = library.ContentPaths().TryResolve(folder + fileName, &listings_)) return path;
    return std::nullopt;
  }

  // A new material of the library named apart from the others (also while the library loads).
  TGLLibMaterial& NewLibMaterial(TGLMaterialLibrary& library, const std::string& name) {
    TGLLibMaterials& materials = *library.Materials();
    return *materials.NewMaterial(materials.MakeUniqueName(name));
  }

  // An extra material carrying one map as an alpha-from-intensity texture; its name, or "" on failure.
  std::string MapMaterial(TGLMaterialLibrary& library, const std::string& fileName, const char* label) {
    TGLLibMaterial& extra = NewLibMaterial(library, fileName);
    extra.Material()->Texture()->SetImageAlpha(tiaAlphaFromIntensity);
    return LoadMap(extra, fileName, label, library) ? extra.Name() : std::string();
  }

  std::string LibMaterialFor(const std::string& name, const TMaterial3DS& m) {
    TGLMaterialLibrary* library = mesh_.MaterialLibrary();
    if (!library) return {};
    if (library->Materials()->FindByName(name)) return name;
    TGLLibMaterial& lib = NewLibMaterial(*library, name);
    TGLMaterial& material = *lib.Material();
    material.Texture()->SetDisabled(false);
    TGLFaceProperties& front = *material.FrontProperties();
    front.Ambient()->SetColorVector({m.Ambient.x, m.Ambient.y, m.Ambient.z, 1});
    front.Diffuse()->SetColorVector({m.Diffuse.x, m.Diffuse.y, m.Diffuse.z, 1 - std::fabs(m.Transparency)});
    const float k = m.ShinStrength;
    front.Specular()->SetColorVector({m.Specular.x * k, m.Specular.y * k, m.Specular.z * k, k});
    front.SetShininess(std::max(0, int(std::lround(m.Shininess * 128))));
    if (m.Transparency != 0) material.SetBlendingMode(bmTransparency);
    if (!Trim(m.Texture.Map->Name).empty()) LoadMap(lib, m.Texture.Map->Name, "Error!loading main texture\r\r", *library);
    if (!Trim(m.Opacity.Map->Name).empty()) {
      const std::string opacity = MapMaterial(*library, m.Opacity.Map->Name, "Error!loading opacity texture\r\r");
      if (!opacity.empty()) lib.SetTexture2Name(opacity);
      material.Texture()->SetDisabled(false);
    }
    if (!Trim(m.Bump.Map->Name).empty()) {
      MapMaterial(*library, m.Bump.Map->Name, "Error!loading bump map texture\r\r");
      material.Texture()->SetDisabled(false);
    }
    return name;
  }

  int LightmapIndexFor(const TMaterial3DS& m) {
    TGLMaterialLibrary* library = mesh_.LightmapLibrary();
    const std::string& map = m.IllumMap.Map->Name;
    if (!library || Trim(map).empty()) return -1;
    usesLightmap_ = true;
    if (const auto known = lightmapIndex_.find(map); known != lightmapIndex_.end()) return known->second;
    TGLLibMaterial* lightmap = library->Materials()->FindByName(map);
    if (!lightmap) {
      lightmap = &NewLibMaterial(*library, map);
      LoadMap(*lightmap, map, "Error loading light map texture\r\r", *library);
    }
    return lightmapIndex_[map] = library->Materials()->IndexOf(lightmap);
  }

  static constexpr size_t kArenaBytes = 16384;
  alignas(std::max_align_t) std::byte arenaBlock_[kArenaBytes];
  std::pmr::monotonic_buffer_resource arena_{arenaBlock_, kArenaBytes};

  TGL3DSVectorFile& reader_;
  TFile3DS& file_;
  TGLBaseMesh& mesh_;
  T3DSKeyFramerSettings settings_;  // the key-framer's, read once
  int frames_ = 0;
  bool usesLightmap_ = false;
  TContentFolderListings listings_;  // the folders the maps are looked up in, listed once per load
  std::string defaultMaterial_;  // the library material of the meshes without materials
  std::unordered_map<std::string, int> lightmapIndex_;      // each self-illumination map's lightmap
  T3DSNameIndex<TMeshObject*> byName_{false};  // the first mesh object of each name
  TList<std::pair<TGLFile3DSDummyObject*, const TKFNode3DS*>> moved_{&arena_};  // the objects given a motion
  // The motions read for the objects, sized once per load (moved_ points into them).
  TList<TKFMesh3DS> meshMotions_{&arena_};
  TList<TKFOmni3DS> omniMotions_{&arena_};
  TList<TKFSpot3DS> spotMotions_{&arena_};
  TList<TKFCamera3DS> cameraMotions_{&arena_};
  // Work lists of BuildVertices, kept from mesh to mesh.
  TList<int> corners_{&arena_}, rowHead_{&arena_};
  TList<TMark> used_{&arena_}, flat_{&arena_};
  TList<TSmoothRow> rows_{&arena_};
  // Every mesh is read into this one record in turn; its object (which holds its name) and frame
  // are kept for the motions.
  TMesh3DS meshWork_;
  struct TMeshPlace {
    TGLFile3DSMeshObject* Object;
    std::array<float, 12> LocMatrix;
  };
  TList<TMeshPlace> meshes_{&arena_};
};

}  // namespace

void TGL3DSVectorFile::LoadDataFromStream(TStream& stream) {
  TFile3DS file;
  file.LoadFromStream(stream);
  T3DSLoad(*this, file).Run();
}

}  // namespace kv
