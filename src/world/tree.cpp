// The procedural tree: growth from the seed, the branch and leaf meshes, drawing and extents.
#include "world/tree.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/material/material_library.h"
#include "core/math/matrix_geometry.h"
#include "core/math/scalar_math.h"
#include "platform/assertion.h"
#include "platform/random_seed.h"

namespace kv {

// Grows a binary tree of branches recursively from a seed into flat vertex and index lists, then
// draws those lists as triangle strips and leaf quads. TGLTree holds the parameters and the noise
// tree, TGLTreeBranches the shared branch mesh, and TGLTreeLeaves the quads; each branch appends
// to both as it grows. Parameter changes only empty the mesh and mark it pending, and it grows
// again when it is next drawn or measured. A new seed regrows it at once with fresh noise. Growth
// must finish before drawing or measuring, because both read the lists as they stand.
KV_REGISTER_CLASS(TGLTree, TGLImmaterialSceneObject)

namespace {

// Rows 0 to 2 made unit length (w 0); a zero row, the frame of a branch shrunk to nothing, stays
// zero rather than turning into not-a-number.
void NormalizeRows(TMatrix& m) {
  for (int i = 0; i < 3; ++i) {
    const float length = VectorMagnitudeXYZ(m[i]);
    m[i] = length > 0 ? TVector4f{m[i].x / length, m[i].y / length, m[i].z / length, 0} : TVector4f{};
  }
}

// Min and max of a vertex list; the origin for an empty one.
void ExtentsOrOrigin(const TAffineVectorList& list, TAffineVector3f& min, TAffineVector3f& max) {
  if (list.Count() == 0) {
    min = max = {0, 0, 0};
    return;
  }
  list.ComputeExtents(min, max);
}

TAffineVector3f Min3(const TAffineVector3f& a, const TAffineVector3f& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
TAffineVector3f Max3(const TAffineVector3f& a, const TAffineVector3f& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// The box of the tree's current mesh, without growing it.
void CurrentMeshExtents(TGLTree& tree, TAffineVector3f& min, TAffineVector3f& max) {
  TAffineVector3f leafMin, leafMax, branchMin, branchMax;
  // An empty list counts as the origin, so the box of a tree without leaves is stretched to
  // include (0, 0, 0).
  ExtentsOrOrigin(tree.Leaves().LeafVertices(), leafMin, leafMax);
  ExtentsOrOrigin(tree.Branches().BranchVertices(), branchMin, branchMax);
  min = Min3(leafMin, branchMin);
  max = Max3(leafMax, branchMax);
}

// The named material of the tree's library; nullptr without library or name.
TGLLibMaterial* TreeMaterial(const TGLTree& tree, const std::string& name) {
  return TGLMaterialLibrary::FindMaterial(tree.MaterialLibrary(), name);
}

// Sets the vertex (and normal) arrays and the routed texture-coordinate array and enables them.
void EnableArrays(const TAffineVectorList& vertices, const TAffineVectorList* normals,
                  const TAffineVectorList& texCoords) {
  // GL keeps the raw addresses of the list storage, so the lists must not change until
  // DisableArrays has run.
  GL->glVertexPointer(3, GL_FLOAT, 0, vertices.List());
  GL->glEnableClientState(GL_VERTEX_ARRAY);
  if (normals) {
    GL->glNormalPointer(GL_FLOAT, 0, normals->List());
    GL->glEnableClientState(GL_NORMAL_ARRAY);
  }
  XGL.glTexCoordPointer(3, GL_FLOAT, 0, texCoords.List());
  XGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

// The flag must match whether EnableArrays was given normals.
void DisableArrays(bool normals) {
  GL->glDisableClientState(GL_VERTEX_ARRAY);
  if (normals) GL->glDisableClientState(GL_NORMAL_ARRAY);
  XGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

}  // namespace

// ---- TGLTreeBranchNoise

TGLTreeBranchNoise::TGLTreeBranchNoise() : value_(float(RandomFloat())) {}

// A node draws its random value when it is first asked for and keeps it. Growing again with other
// parameters therefore reuses the same noise, and only deeper levels draw new values.
TGLTreeBranchNoise& TGLTreeBranchNoise::LeftNoise() {
  if (!leftNode_) leftNode_ = std::make_unique<TGLTreeBranchNoise>();
  return *leftNode_;
}

TGLTreeBranchNoise& TGLTreeBranchNoise::RightNoise() {
  if (!rightNode_) rightNode_ = std::make_unique<TGLTreeBranchNoise>();
  return *rightNode_;
}

// ---- TGLTreeBranch

void TGLTreeBranch::AddRing(TIntegerList& ring, float z, float taper, float textureRow) {
  TGLTree& tree = *branches_->Tree();
  // The ring has one vertex more than it has facets: the last repeats the position of the first,
  // so the texture can run from 0 to 1 without a seam.
  const int facets = tree.BranchFacets(), count = facets + 1;
  if (count <= 0) return;
  const float radius = tree.BranchRadius() * taper;
  const TSingleList &sines = branches_->SinTable(), &cosines = branches_->CosTable();
  // The ring is appended in one step per list and filled in place.
  const int first = branches_->BranchVertices().Count();
  for (TAffineVectorList* list : {&branches_->BranchVertices(), &branches_->BranchNormals(), &branches_->BranchTexCoords()})
    list->SetCount(first + count);
  // The ring keeps vertex indices rather than positions, so that strips can later join it to the
  // rings of other branches.
  ring.SetCount(count);
  TAffineVector3f* vertices = &branches_->BranchVertices()[first];
  TAffineVector3f* normals = &branches_->BranchNormals()[first];
  TAffineVector3f* texCoords = &branches_->BranchTexCoords()[first];
  const TMatrix& m = branchMatrix_;
  for (int i = 0; i < count; ++i) {
    const float c = cosines[i], s = sines[i];
    vertices[i] = VectorTransformAffine({c * radius, s * radius, z}, m);
    // A direction, not renormalised: it keeps the frame's scale.
    normals[i] = {c * m[0].x + s * m[1].x, c * m[0].y + s * m[1].y, c * m[0].z + s * m[1].z};
    texCoords[i] = {facets > 0 ? float(i) / float(facets) : 0, textureRow, 0};
    ring[i] = first + i;
  }
}

void TGLTreeBranch::AddStrip(const TIntegerList& from, const TIntegerList& to) {
  // Both rings must have the same length, which holds because every ring of one growth uses the
  // same facet count. Each call appends 2 * (facets + 1) indices, 14 for 6 facets, and
  // DrawBranches cuts the list into blocks of exactly that size.
  TIntegerList& strips = branches_->StripIndices();
  for (int i = 0; i < from.Count(); ++i) strips.AppendTwo(from[i], to[i]);
}

// Appends this branch's two rings, works out the frames of two children, and for each either
// recurses or adds a leaf. Strips come last. The order of these steps fixes the order of random
// draws and the numbering of leaves, so changing it changes the tree a seed produces.
void TGLTreeBranch::Grow(TGLTreeBranchNoise& noise, const TMatrix& matrix, int level, float twist, float t) {
  KV_ASSERT_MSG(branches_, "Incorrect use of TGLTreeBranch");
  KV_ASSERT_MSG(branches_->Tree(), "Incorrect use of TGLTreeBranches");
  TGLTree& tree = *branches_->Tree();
  const float radius = tree.BranchRadius(), angle = tree.BranchAngle();
  branchMatrix_ = matrix;
  lowerRing_.Clear();
  upperRing_.Clear();
  firstChild_.reset();
  secondChild_.reset();

  // Both nodes are fetched before any recursion, so siblings draw their values one after the
  // other.
  TGLTreeBranchNoise& noiseA = noise.LeftNoise();
  TGLTreeBranchNoise& noiseB = noise.RightNoise();
  // A noise value of 0 gives -0.1 and a value of 1 gives 0.2, each times BranchNoise.
  const float nA = (0.3f * noiseA.Value() - 0.1f) * tree.BranchNoise();
  const float nB = (0.3f * noiseB.Value() - 0.1f) * tree.BranchNoise();
  // Before noise the squares of the two sizes add up to 1, so the children together keep the
  // parent's cross-section. For an angle of 0.2 they are about 0.894 and 0.447.
  const float sA = std::clamp(std::sqrt(1 - angle) + nA, 0.0f, 1.0f);
  const float sB = std::clamp(std::sqrt(angle) + nB, 0.0f, 1.0f);
  // The tube narrows to the thicker child, which continues it most smoothly.
  const float taper = std::max(sA, sB);
  // The children bend to opposite sides, the thinner one further: an angle of 0.2 with a bias of 1
  // gives 18 and -72 degrees.
  const float angleA = angle * 90 * tree.BranchAngleBias();
  const float angleB = -(1 - angle) * 90 * tree.BranchAngleBias();
  const float childTwist = twist + tree.BranchTwist();

  // The rings stop one radius short of each end of the unit-long branch, leaving room for the
  // joints. With radius 0.1 the texture rows are t and t + 0.8, and the children start at t + 1.
  AddRing(lowerRing_, radius, 1, t);
  AddRing(upperRing_, 1 - radius, taper, t + 1 - 2 * radius);

  // Below the root this reads the parent's flag, not the branch's own, so parent_ must be set for
  // every level above 0.
  const bool leader = level == 0 ? onCentralLeader_ : parent_->onCentralLeader_;
  const float twistRadians = DegreesToRadians(childTwist);
  // The bending axis lies across the branch: a twist of 0 gives local Y, and 90 degrees gives
  // local X.
  const TVector4f axis{std::sin(twistRadians), std::cos(twistRadians), 0, 0};
  auto childFrame = [&](float degrees, float size, float noiseTerm) {
    // Matrices apply from left to right: the child is scaled and bent about its own origin, moved
    // along the parent's Z, and only then placed by the parent's frame. Scales therefore multiply
    // down the tree.
    const TMatrix scaled = MatrixMultiply(CreateScaleMatrixAffine({size, size, size}),
                                          CreateRotationMatrix(axis, DegreesToRadians(degrees)));
    const TMatrix moved =
        MatrixMultiply(scaled, CreateTranslationMatrixAffine({0, 0, (1 - noiseTerm) * tree.BranchSize()}));
    return MatrixMultiply(moved, matrix);
  };
  const TMatrix frameA = childFrame(leader ? angleA * tree.CentralLeaderBias() : angleA, sA, nA);
  const TMatrix frameB = childFrame(angleB, sB, nB);

  // The size tested is relative to this branch, not to the trunk. With a depth of 1 the root
  // itself ends in two leaves.
  auto isLeaf = [&](float size) { return level + 1 >= tree.Depth() || size < tree.LeafThreshold(); };
  if (isLeaf(sA)) {
    tree.Leaves().AddLeaf(frameA);
  } else {
    branches_->CountBranch();
    firstChild_ = std::make_unique<TGLTreeBranch>(branches_, this);
    // The flag has to be set before Grow, because the child's own children read it while it grows.
    firstChild_->onCentralLeader_ = leader && sA >= sB;
    firstChild_->Grow(noiseA, frameA, level + 1, childTwist, t + 1);
  }
  if (isLeaf(sB)) {
    tree.Leaves().AddLeaf(frameB);
  } else {
    branches_->CountBranch();
    secondChild_ = std::make_unique<TGLTreeBranch>(branches_, this);
    secondChild_->Grow(noiseB, frameB, level + 1, childTwist, t + 1);
  }

  // The branch's own tube, then the joints to its children.
  AddStrip(upperRing_, lowerRing_);
  // Joints need the children's lower rings, which exist only after they have grown. A child that
  // became a leaf has no ring and gets no joint.
  if (secondChild_) AddStrip(secondChild_->lowerRing_, upperRing_);
  if (firstChild_) AddStrip(firstChild_->lowerRing_, upperRing_);
}

// ---- TGLTreeBranches

TGLTreeBranches::~TGLTreeBranches() = default;

void TGLTreeBranches::ClearBranches() {
  sinTable_.Clear();
  cosTable_.Clear();
  vertices_.Clear();
  normals_.Clear();
  texCoords_.Clear();
  stripIndices_.Clear();
  root_.reset();
  branchCount_ = 0;
}

void TGLTreeBranches::GrowAll() {
  KV_ASSERT_MSG(tree_, "Incorrect use of TGLTreeBranches");
  TGLTree& tree = *tree_;
  // Growing appends: a mesh grown before (a seed read, then Loaded) would be doubled.
  tree.ClearMesh();
  // Resetting the generator here makes noise nodes created during this growth start from the seed,
  // whatever ran before.
  RandSeed = uint32_t(tree.Seed());
  const int facets = tree.BranchFacets();
  ReserveFullTree(tree.Depth(), facets);
  // Without facets (a tree row that selects no shape reads 0) the ring is one point, not 0 / 0.
  const double step = facets > 0 ? 2 * std::numbers::pi / facets : 0;
  // AddRing reads these tables, so they must be complete before the root grows. They hold facets +
  // 1 entries, the last a full turn from the first.
  for (int a = 0; a <= facets; ++a) {
    const double angle = step * a;
    sinTable_.AppendValue(float(std::sin(angle)));
    cosTable_.AppendValue(float(std::cos(angle)));
  }
  ++branchCount_;
  root_ = std::make_unique<TGLTreeBranch>(this, nullptr);
  root_->SetOnCentralLeader(tree.CentralLeader());
  root_->Grow(tree.Noise(), IdentityHmgMatrix, 0, 0, 0);

  TAffineVectorList& leafVertices = tree.Leaves().LeafVertices();
  // The trunk's first ring sits at z = BranchRadius, so this shift puts the base at z = 0. Leaves
  // must move by the same amount to stay attached.
  const TAffineVector3f down{0, 0, -tree.BranchRadius()};
  vertices_.TranslateItems(down);
  leafVertices.TranslateItems(down);
  if (tree.AutoCenter()) {
    TAffineVector3f min, max;
    CurrentMeshExtents(tree, min, max);
    const TAffineVector3f centre{-(min.x + max.x) / 2, -(min.y + max.y) / 2, -(min.z + max.z) / 2};
    vertices_.TranslateItems(centre);
    leafVertices.TranslateItems(centre);
  }
  // A negative x marks the cached extents as stale.
  tree.cachedHalfExtents_.x = -1;
}

void TGLTreeBranches::ReserveFullTree(int depth, int facets) {
  if (facets < 0) return;
  // A full tree of depth 3 has 7 branches with two rings each, 13 strips (7 tubes and 6 joints)
  // and 8 leaves. The clamp bounds the shift, and the max calls below cover depth 0, where the
  // root still grows.
  const int branches = (1 << std::clamp(depth, 0, TGLTree::kMaxDepth)) - 1, ring = facets + 1;
  for (TAffineVectorList* list : {&vertices_, &normals_, &texCoords_}) list->EnsureCapacity(std::max(branches, 1) * 2 * ring);
  stripIndices_.EnsureCapacity(std::max(2 * branches - 1, 1) * 2 * ring);
  tree_->Leaves().Reserve(branches + 1);
}

void TGLTreeBranches::DrawBranches(TRenderContextInfo& rci) {
  // This must equal the number of indices AddStrip appends per strip.
  const int block = 2 * tree_->BranchFacets() + 2;
  if (block <= 0 || stripIndices_.Count() == 0) return;
  TGLLibMaterial* material = TreeMaterial(*tree_, tree_->BranchMaterialName());
  if (material) material->PrepareRender(rci);
  EnableArrays(vertices_, &normals_, texCoords_);
  const auto* indices = reinterpret_cast<const GLuint*>(stripIndices_.List());
  // A material may ask for further passes through FinishRender; without a material the loop runs
  // once.
  do {
    for (int first = 0; first + block <= stripIndices_.Count(); first += block)
      GL->glDrawElements(GL_TRIANGLE_STRIP, block, GL_UNSIGNED_INT, indices + first);
  } while (material && material->FinishRender(rci));
  DisableArrays(true);
}

// ---- TGLTreeLeaves

void TGLTreeLeaves::ClearLeaves() {
  vertices_.Clear();
  normals_.Clear();
  texCoords_.Clear();
  // The count also sets each leaf's roll, so it has to restart for a regrown tree to repeat its
  // leaves.
  leafCount_ = 0;
}

void TGLTreeLeaves::Reserve(int leaves) {
  vertices_.EnsureCapacity(4 * leaves);
  texCoords_.EnsureCapacity(4 * leaves);
  normals_.EnsureCapacity(leaves);
}

void TGLTreeLeaves::AddLeaf(const TMatrix& matrix) {
  ++leafCount_;
  const float s = tree_->LeafSize();
  // The branch's orientation without its scale, rolled a little more per leaf.
  TMatrix leaf = matrix;
  // The position is taken out so that rolling and normalising touch only the orientation; it is
  // put back afterwards.
  leaf[3] = {0, 0, 0, 1};
  // The first leaf rolls by 0.1 and the tenth by 1. A zero Z row offers no axis to roll about, so
  // the step is skipped.
  if (VectorMagnitudeXYZ(leaf[2]) > 0) RollMatrix(leaf, float(leafCount_) / 10);
  NormalizeRows(leaf);
  leaf[3] = matrix[3];
  // The quad lies in the frame's YZ plane, 2s wide and 2s long, starting at the branch end. Its
  // normal is therefore the X row.
  const TAffineVector3f corners[4] = {{0, -s, 0}, {0, s, 0}, {0, s, 2 * s}, {0, -s, 2 * s}};
  for (const TAffineVector3f& corner : corners) vertices_.AppendVector(VectorTransformAffine(corner, leaf));
  normals_.AppendVector4(leaf[0]);
  texCoords_.AppendXY(1, 0);
  texCoords_.AppendXY(0, 0);
  texCoords_.AppendXY(0, 1);
  texCoords_.AppendXY(1, 1);
}

void TGLTreeLeaves::DrawQuads(float normalSign) {
  for (int k = 0; k < leafCount_; ++k) {
    const TAffineVector3f& n = normals_[k];
    // There is one normal per leaf but four vertices, so it is set as the current normal instead
    // of through an array.
    GL->glNormal3f(n.x * normalSign, n.y * normalSign, n.z * normalSign);
    GL->glDrawArrays(GL_QUADS, 4 * k, 4);
  }
}

void TGLTreeLeaves::DrawLeaves(TRenderContextInfo& rci) {
  if (leafCount_ == 0) return;
  TGLLibMaterial* applied = TreeMaterial(*tree_, tree_->LeafMaterialName());
  if (applied) applied->PrepareRender(rci);
  EnableArrays(vertices_, nullptr, texCoords_);
  DrawQuads(1);
  // When both names match, the front material stays applied for the second pass; otherwise it is
  // finished before the other is prepared.
  if (tree_->LeafBackMaterialName() != tree_->LeafMaterialName()) {
    if (applied) applied->FinishRender(rci);
    applied = TreeMaterial(*tree_, tree_->LeafBackMaterialName());
    if (applied) applied->PrepareRender(rci);
  }
  // Reversing the winding makes the same quads count as front faces from behind, with negated
  // normals for lighting. The second flip restores the state.
  if (rci.glStates) rci.glStates->FlipFrontFace();
  DrawQuads(-1);
  if (rci.glStates) rci.glStates->FlipFrontFace();
  DisableArrays(false);
  if (applied) applied->FinishRender(rci);
}

// ---- TGLTree

TGLTree::TGLTree(TComponent* owner)
    : TGLImmaterialSceneObject(owner),
      leaves_(std::make_unique<TGLTreeLeaves>(this)),
      branches_(std::make_unique<TGLTreeBranches>(this)),
      noise_(std::make_unique<TGLTreeBranchNoise>()) {}

TGLTree::~TGLTree() {
  // The library is not owned here; deregistering stops it from notifying a destroyed tree.
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
}

void TGLTree::SetSeed(int32_t seed) {
  if (seed == seed_) return;
  seed_ = seed;
  RegrowFromSeed();
}

void TGLTree::SetMaterialLibrary(TGLMaterialLibrary* library) {
  if (library == materialLibrary_) return;
  if (materialLibrary_) materialLibrary_->RemoveFreeNotification(this);
  materialLibrary_ = library;
  if (materialLibrary_) materialLibrary_->FreeNotification(this);
  InvalidateGeometry();
}

void TGLTree::StoreAndInvalidateName(std::string& field, const std::string& value) {
  if (field == value) return;
  field = value;
  InvalidateGeometry();
}

void TGLTree::ClearMesh() {
  leaves_->ClearLeaves();
  branches_->ClearBranches();
}

void TGLTree::RequestRebuild() {
  if (rebuildPending_) return;
  // Emptying the mesh at once makes MeshExtents regrow it if it is measured before it is drawn.
  // Further changes while a rebuild is pending cost nothing.
  ClearMesh();
  rebuildPending_ = true;
  InvalidateGeometry();
}

void TGLTree::RegrowFromSeed() {
  ClearMesh();
  // The generator must be seeded before the new noise root is created, since its constructor draws
  // a value. Replacing the root discards all earlier noise.
  RandSeed = uint32_t(seed_);
  noise_ = std::make_unique<TGLTreeBranchNoise>();
  GrowNow();
  InvalidateGeometry();
}

void TGLTree::GrowNow() {
  rebuildPending_ = false;
  branches_->GrowAll();
}

void TGLTree::MeshExtents(TAffineVector3f& min, TAffineVector3f& max) {
  if (branches_->BranchVertices().Count() == 0) GrowNow();
  CurrentMeshExtents(*this, min, max);
}

TVector4f TGLTree::HalfExtentsUnscaled() {
  // Real half extents cannot be negative, so x = -1 is free to mean "not computed".
  if (cachedHalfExtents_.x < 0) {
    TAffineVector3f min, max;
    MeshExtents(min, max);
    // The box is symmetric about the origin: a tree reaching from z = 0 to z = 3 gets a half
    // height of 3.
    cachedHalfExtents_ = {std::max(std::fabs(max.x), std::fabs(min.x)), std::max(std::fabs(max.y), std::fabs(min.y)),
                          std::max(std::fabs(max.z), std::fabs(min.z)), 0};
  }
  return cachedHalfExtents_;
}

void TGLTree::StructureChanged() {
  cachedHalfExtents_.x = -1;
  TGLImmaterialSceneObject::StructureChanged();
}

void TGLTree::EmitGeometry(TRenderContextInfo& rci) {
  // Growth put off by RequestRebuild happens here, before either list is drawn.
  if (rebuildPending_) GrowNow();
  branches_->DrawBranches(rci);
  leaves_->DrawLeaves(rci);
}

void TGLTree::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  // A texture uploaded while the display list is compiled would be uploaded into the list.
  for (const std::string* name : {&branchMaterialName_, &leafMaterialName_, &leafBackMaterialName_})
    if (TGLLibMaterial* material = TreeMaterial(*this, *name)) material->PrepareTexture();
  TGLImmaterialSceneObject::DrawContent(rci, drawSelf, drawChildren);
}

void TGLTree::Loaded() {
  TGLImmaterialSceneObject::Loaded();
  // Growing waits until the base class has finished loading; GrowAll clears any mesh that setting
  // the seed made earlier.
  GrowNow();
}

void TGLTree::Notification(TComponent* component, TOperation operation) {
  // Dropping the pointer when the library goes away keeps later material lookups from using it.
  if (operation == opRemove && component == materialLibrary_) SetMaterialLibrary(nullptr);
  TGLImmaterialSceneObject::Notification(component, operation);
}

}  // namespace kv
