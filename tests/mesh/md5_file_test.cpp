// MD5 meshes and animations: the bind pose and skinned vertices of a two-joint model, the bone
// positions its animation gives at its first, middle and last frames, and refused files.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mesh/actor.h"
#include "mesh/face_group.h"
#include "mesh/skeleton.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/skeletal_test_models.h"
#include "support/expect_vector_near.h"

namespace kv {
namespace {

using test::ExpectRefused;
using test::ExpectNear;
using test::Replaced;
using test::kMD5TwoJointMesh;
using test::kMD5TwoJointWalk;

void LoadMd5(TGLBaseMesh& mesh, const std::string& text, const std::string& name) {
  TStringStream stream(text);
  mesh.LoadModelStream(name, stream);
}

void AppendMd5(TGLBaseMesh& mesh, const std::string& text, const std::string& name) {
  TStringStream stream(text);
  mesh.AppendModelStream(name, stream);
}

TAffineVector3f Translation(const TMatrix& m) { return {m[3].x, m[3].y, m[3].z}; }

TEST(Md5File, MeshGivesTheBindPoseBonesAndSkinnedVertices) {
  TGLActor actor;
  LoadMd5(actor, kMD5TwoJointMesh, "hero.md5mesh");
  EXPECT_EQ(actor.Reference(), aarSkeleton);
  TSkeleton& skeleton = actor.Skeleton();
  ASSERT_EQ(skeleton.Frames().Count(), 1);
  ASSERT_EQ(skeleton.RootBones().Count(), 1);
  const TSkeletonBone* arm = skeleton.BoneByName("arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->BoneNumber(), 1);
  EXPECT_EQ(arm->Owner(), skeleton.RootBones().BoneAt(0));
  ExpectNear(Translation(arm->GlobalMatrix()), {10, 0, 0}, "arm");

  auto* object = dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->Vertices().Count(), 3);
  ExpectNear(object->Vertices()[0], {0, 0, 0}, "vertex 0");
  ExpectNear(object->Vertices()[1], {10, 0, 0}, "vertex 1");
  ExpectNear(object->Vertices()[2], {10, 0, 5}, "vertex 2");
  EXPECT_EQ(object->BoneSlotsPerVertex(), 1);
  EXPECT_EQ(object->VertexBoneWeights(2)[0], (TVertexBoneWeight{1, 1}));
  ExpectNear(object->TexCoords()[1], {1, 0.75f, 0}, "texture coordinate 1");
  auto* group = dynamic_cast<TFGVertexIndexList*>(object->FaceGroups().FaceGroupAt(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->MaterialName(), "");
  ASSERT_EQ(group->VertexIndices().Count(), 3);
  EXPECT_EQ(group->VertexIndices()[2], 2);
  EXPECT_EQ(object->Normals().Count(), 3);
}

TEST(Md5File, AnimationFramesPoseTheBonesAtFirstMiddleAndLastFrame) {
  TGLActor actor;
  LoadMd5(actor, kMD5TwoJointMesh, "hero.md5mesh");
  AppendMd5(actor, kMD5TwoJointWalk, "anims\\walk.md5anim");
  TSkeleton& skeleton = actor.Skeleton();
  ASSERT_EQ(skeleton.Frames().Count(), 4);  // the bind pose, then the three frames
  ASSERT_EQ(actor.Animations().Count(), 1);
  const TActorAnimation& walk = *actor.Animations().AnimationAt(0);
  EXPECT_EQ(walk.Name(), "walk");
  EXPECT_EQ(walk.Reference(), aarSkeleton);
  EXPECT_EQ(walk.StartFrame(), 1);
  EXPECT_EQ(walk.EndFrame(), 3);
  // Half a turn has w = 0: the real part is recomputed from the imaginary one.
  const TQuaternion4f q = skeleton.Frames().FrameAt(2)->Quaternion()[0];
  EXPECT_NEAR(q.y, 1, 1e-6);
  EXPECT_NEAR(q.w, 0, 1e-6);

  struct Case {
    int frame;
    TAffineVector3f root, arm, vertex2;
  } cases[] = {
      {1, {0, 0, 0}, {10, 0, 0}, {10, 0, 5}},
      {2, {0, 0, 0}, {-10, 0, 0}, {-10, 0, -5}},  // half a turn about y
      {3, {1, 3, 2}, {5, 3, 2}, {5, 3, 7}},       // file (1, 2, 3) is stored (1, 3, 2); the arm at x 4
  };
  auto* object = dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  for (const Case& c : cases) {
    skeleton.SetCurrentFrame(*skeleton.Frames().FrameAt(c.frame));
    skeleton.DeformMeshes(false);
    const std::string what = "frame " + std::to_string(c.frame);
    ExpectNear(Translation(skeleton.BoneByName("root")->GlobalMatrix()), c.root, what + " root");
    ExpectNear(Translation(skeleton.BoneByName("arm")->GlobalMatrix()), c.arm, what + " arm");
    ExpectNear(object->Vertices()[2], c.vertex2, what + " vertex 2");
  }

  // A second animation file appends its frames after the first one's.
  AppendMd5(actor, kMD5TwoJointWalk, "run.md5anim");
  EXPECT_EQ(skeleton.Frames().Count(), 7);
  ASSERT_EQ(actor.Animations().Count(), 2);
  EXPECT_EQ(actor.Animations().AnimationAt(1)->Name(), "run");
  EXPECT_EQ(actor.Animations().AnimationAt(1)->StartFrame(), 4);
  EXPECT_EQ(actor.Animations().AnimationAt(1)->EndFrame(), 6);
}

TEST(Md5File, JointsInObjectSpaceBecomeRelativeToTheirParent) {
  // The root turned half way round our y (file z); the arm stored where that turn puts it.
  std::string mesh = kMD5TwoJointMesh;
  mesh.replace(mesh.find("\"root\"\t-1 ( 0 0 0 ) ( 0 0 0 )"), 29, "\"root\"\t-1 ( 0 0 0 ) ( 0 0 1 )");
  mesh.replace(mesh.find("\"arm\"\t0 ( 10 0 0 ) ( 0 0 0 )"), 28, "\"arm\"\t0 ( -10 0 0 ) ( 0 0 1 )");
  TGLActor actor;
  LoadMd5(actor, mesh, "turned.md5mesh");
  const TSkeletonFrame& bind = *actor.Skeleton().Frames().FrameAt(0);
  ExpectNear(bind.Position()[1], {10, 0, 0}, "arm relative position");
  const TQuaternion4f q = bind.Quaternion()[1];
  EXPECT_NEAR(std::fabs(q.w), 1, 1e-5) << "the arm's own turn is the parent's";
  ExpectNear(Translation(actor.Skeleton().BoneByName("arm")->GlobalMatrix()), {-10, 0, 0}, "arm");
}

TEST(Md5File, VerticesWithoutWeightsStayAtTheOrigin) {
  std::string mesh = kMD5TwoJointMesh;
  for (const char* vert : {"vert 0 ( 0 0 ) 0 1", "vert 1 ( 1 0.25 ) 1 1", "vert 2 ( 0 1 ) 2 1"}) {
    const size_t at = mesh.find(vert);
    mesh[at + std::string(vert).size() - 1] = '0';
  }
  TGLActor actor;
  LoadMd5(actor, mesh, "bare.md5mesh");
  auto* object = dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  EXPECT_EQ(object->BoneSlotsPerVertex(), 0);
  EXPECT_EQ(object->WeightedVertexCount(), 3);
  ExpectNear(object->Vertices()[2], {0, 0, 0}, "vertex 2");
}

// Parentheses are taken out of a line before it splits: written against a number, they change
// nothing; inside a word or a quoted name, they join what stood around them.
TEST(Md5File, ParenthesesAreTakenOutWhereverTheyStand) {
  std::string mesh = Replaced(kMD5TwoJointMesh, "weight 2 1 1 ( 0 5 0 )", "weight 2 1 1 (0 5 0)");
  mesh = Replaced(mesh, "vert 1 ( 1 0.25 ) 1 1", "vert 1 (1 0.2(5)) 1 1");
  mesh = Replaced(mesh, "\"arm\"", "\"a(r)m\"");
  TGLActor actor;
  LoadMd5(actor, mesh, "hero.md5mesh");
  ASSERT_NE(actor.Skeleton().BoneByName("arm"), nullptr);
  auto* object = dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  ASSERT_NE(object, nullptr);
  ExpectNear(object->Vertices()[2], {10, 0, 5}, "vertex 2");
  ExpectNear(object->TexCoords()[1], {1, 0.75f, 0}, "texture coordinate 1");
}

// Numbers in every form a field may take read to the float nearest them: the long decimals of
// exported files, whole numbers, and forms only the general conversion takes (an exponent, no
// whole digits, more digits than fit a double exactly).
TEST(Md5File, NumbersOfEveryFormReadToTheNearestFloat) {
  const struct {
    const char* text;
    float value;
  } cases[] = {{"0.7386021614", 0.7386021614f}, {"-31.9750022888", -31.9750022888f}, {"12345678", 12345678.0f},
               {"-7", -7.0f}, {"1.5e2", 150.0f}, {".5", 0.5f}, {"9007199.254740993", 9007199.254740993f},
               {"-0.0000000001", -0.0000000001f}, {"123456789.5", 123456789.5f}};
  for (const auto& c : cases) {
    TGLActor actor;
    LoadMd5(actor, Replaced(kMD5TwoJointMesh, "vert 1 ( 1 0.25 ) 1 1", "vert 1 ( " + std::string(c.text) + " 0.25 ) 1 1"), "hero.md5mesh");
    auto* object = dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->TexCoords()[1].x, c.value) << c.text;
  }
}

// Decimals of one to nine whole digits and every fraction length up to seventeen digits in all,
// of either sign, in one mesh: each reads to the float from_chars gives (the digits of a decimal
// are read sixteen bytes at a time whatever their count, the rest by the general conversion).
TEST(Md5File, DecimalsOfEveryLengthReadToTheNearestFloat) {
  std::mt19937 random(11);
  auto digits = [&](int n) {
    std::string out;
    while (n-- > 0) out += char('0' + random() % 10);
    return out;
  };
  std::vector<std::string> numbers;
  for (int whole = 1; whole <= 9; ++whole)
    for (int fraction = 1; whole + fraction <= 17; ++fraction)
      for (int k = 0; k < 4; ++k) numbers.push_back((k % 2 ? "-" : "") + digits(whole) + "." + digits(fraction));
  std::string text = "MD5Version 10\nnumJoints 1\nnumMeshes 1\njoints {\n\"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\nmesh {\n";
  text += "numverts " + std::to_string(numbers.size()) + "\n";
  for (size_t i = 0; i < numbers.size(); ++i) text += "vert " + std::to_string(i) + " ( " + numbers[i] + " 0.5 ) 0 1\n";
  text += "numtris 1\ntri 0 0 1 2\nnumweights 1\nweight 0 0 1 ( 0 0 0 )\n}\n";
  TGLActor actor;
  LoadMd5(actor, text, "lengths.md5mesh");
  const auto& object = *dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  for (size_t i = 0; i < numbers.size(); ++i) {
    float expected = 0;
    ASSERT_EQ(std::from_chars(numbers[i].data(), numbers[i].data() + numbers[i].size(), expected).ec, std::errc());
    EXPECT_EQ(object.TexCoords()[int(i)].x, expected) << numbers[i];
  }
}

// Vertex, triangle and weight lines as exporters write them are read in place; every other layout
// of the same fields reads to the very same mesh.
TEST(Md5File, MeshLinesReadAlikeWhateverTheirLayout) {
  const struct {
    const char* what;
    const char* line;
    const char* layout;
  } cases[] = {
      {"keyword case", "vert 1 ( 1 0.25 ) 1 1", "VERT 1 ( 1 0.25 ) 1 1"},
      {"trailing comment", "vert 1 ( 1 0.25 ) 1 1", "vert 1 ( 1 0.25 ) 1 1 // seam, (left) \"x\""},
      {"parentheses against numbers", "vert 1 ( 1 0.25 ) 1 1", "vert 1 (1 0.25) 1 1"},
      {"no parentheses", "weight 2 1 1 ( 0 5 0 )", "weight 2 1 1 0 5 0"},
      {"tabs", "weight 2 1 1 ( 0 5 0 )", "weight\t2\t1\t1\t(\t0\t5\t0\t)"},
      {"numbers for the general conversion", "weight 2 1 1 ( 0 5 0 )", "weight 2 1 1.0e0 ( 0 5.000000000000000000001 0 )"},
      {"nine-digit integers", "tri 0 0 1 2", "tri 000000000 000000000 000000001 000000002"},
      {"control character", "tri 0 0 1 2", "tri 0 0 1\v2"},
  };
  const std::string canonical = kMD5TwoJointMesh;
  auto objectOf = [](const TGLActor& actor) {
    return dynamic_cast<const TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  };
  TGLActor expected;
  LoadMd5(expected, canonical, "hero.md5mesh");
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& c : cases) texts.emplace_back(c.what, Replaced(canonical, c.line, c.layout));
  std::string crlf;
  for (char c : canonical) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  texts.emplace_back("CR LF", crlf);
  for (const auto& [what, text] : texts) {
    TGLActor actor;
    LoadMd5(actor, text, "hero.md5mesh");
    const TSkeletonMeshObject* want = objectOf(expected);
    const TSkeletonMeshObject* got = objectOf(actor);
    ASSERT_NE(got, nullptr) << what;
    ASSERT_EQ(got->Vertices().Count(), want->Vertices().Count()) << what;
    for (int i = 0; i < want->Vertices().Count(); ++i) {
      EXPECT_EQ(got->Vertices()[i], want->Vertices()[i]) << what << ", vertex " << i;
      EXPECT_EQ(got->TexCoords()[i], want->TexCoords()[i]) << what << ", texture coordinate " << i;
    }
    const auto* wantGroup = dynamic_cast<const TFGVertexIndexList*>(want->FaceGroups().FaceGroupAt(0));
    const auto* gotGroup = dynamic_cast<const TFGVertexIndexList*>(got->FaceGroups().FaceGroupAt(0));
    ASSERT_NE(gotGroup, nullptr) << what;
    ASSERT_EQ(gotGroup->VertexIndices().Count(), wantGroup->VertexIndices().Count()) << what;
    for (int i = 0; i < wantGroup->VertexIndices().Count(); ++i)
      EXPECT_EQ(gotGroup->VertexIndices()[i], wantGroup->VertexIndices()[i]) << what << ", corner " << i;
  }
}

// A vertex line restated takes the place of the first: a weight count the file later replaces
// sizes nothing (it once gave every vertex that many bone slots, a two-kilobyte file gigabytes).
TEST(Md5File, ARestatedVertexLineReplacesTheFirst) {
  TGLActor actor;
  LoadMd5(actor, Replaced(kMD5TwoJointMesh, "vert 1 ( 1 0.25 ) 1 1", "vert 1 ( 1 0.25 ) 1 900000\n\tvert 1 ( 1 0.25 ) 1 1"),
       "hero.md5mesh");
  auto* object = dynamic_cast<TSkeletonMeshObject*>(actor.MeshObjects().MeshObjectAt(0));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->BoneSlotsPerVertex(), 1);
  EXPECT_EQ(object->VertexBoneWeights(1)[0], (TVertexBoneWeight{1, 1}));
}

TEST(Md5File, SurplusMeshBlocksAreSkipped) {
  std::string mesh = kMD5TwoJointMesh;
  mesh += "mesh {\n\tnumverts 1\n\tvert 0 ( 0 0 ) 0 1\n}\n";
  TGLActor actor;
  LoadMd5(actor, mesh, "hero.md5mesh");
  EXPECT_EQ(actor.MeshObjects().Count(), 1);
}

TEST(Md5File, BrokenFilesAreRefusedNamingTheFile) {
  const std::string mesh = kMD5TwoJointMesh;
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "Invalid or missing md5Version number."},
      {"version 11", Replaced(mesh, "MD5Version 10", "MD5Version 11"), "Invalid or missing md5Version number."},
      {"ends in joints", mesh.substr(0, mesh.find("\"arm\"")), "ends inside a joints block"},
      {"ends in mesh", mesh.substr(0, mesh.find("numtris")), "ends inside a mesh block"},
      {"vertex index", Replaced(mesh, "vert 2 ( 0 1 )", "vert 3 ( 0 1 )"), "vertex index 3 outside 0..2"},
      {"triangle index", Replaced(mesh, "tri 0 0 1 2", "tri 1 0 1 2"), "triangle index 1 outside 0..0"},
      {"triangle vertex overflow", Replaced(mesh, "tri 0 0 1 2", "tri 0 0 1 4294967295"), "'4294967295' is not a valid integer"},
      {"triangle vertex", Replaced(mesh, "tri 0 0 1 2", "tri 0 0 1 7"), "names vertex 7"},
      {"weight index", Replaced(mesh, "weight 2 1 1", "weight 9 1 1"), "weight index 9 outside 0..2"},
      {"weight joint", Replaced(mesh, "weight 2 1 1", "weight 2 999 1"), "names joint 999"},
      {"weight range", Replaced(mesh, "vert 2 ( 0 1 ) 2 1", "vert 2 ( 0 1 ) 2 5"), "uses weights 2..6 of 3"},
      {"weight range past the int limit", Replaced(mesh, "vert 2 ( 0 1 ) 2 1", "vert 2 ( 0 1 ) 1434746761 885206813"),
       "uses weights 1434746761..2319953573 of 3"},
      {"huge vertex count", Replaced(mesh, "numverts 3", "numverts 2000000000"), "vertex count 2000000000 does not fit"},
      {"negative weights", Replaced(mesh, "numweights 3", "numweights -1"), "weight count -1 does not fit"},
      {"too many joints", Replaced(mesh, "numJoints 2", "numJoints 1"), "more joints than the 1 announced"},
      {"parent after child", Replaced(mesh, "\"arm\"\t0", "\"arm\"\t5"), "joint 1 names parent 5"},
      {"short joint", Replaced(mesh, "( 10 0 0 ) ( 0 0 0 )", "( 10 0 0 )"), "fields, 8 needed"},
      {"animation first", kMD5TwoJointWalk, "The md5mesh file must be loaded before md5anim files!"},
  };
  for (const Case& c : cases) {
    TGLActor actor;
    const std::string name = std::string("bad.") + (c.text == kMD5TwoJointWalk ? "md5anim" : "md5mesh");
    ExpectRefused([&] { LoadMd5(actor, c.text, name); }, c.what, c.message, name);
  }
}

}  // namespace
}  // namespace kv
