// MD2 models: corners, texture coordinates, frames decoded on first use, animations named from the
// frame names, bad files, and the shared model files.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mesh/actor.h"
#include "mesh/formats/md2_file.h"
#include "mesh/morph_target.h"
#include "platform/streams.h"
#include "support/md2_test_writer.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using test::WriteMD2;

void LoadMd2(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name = "model.md2") {
  test::LoadModelBytes(mesh, bytes, name);
}

TMorphableMeshObject& ObjectMd2(TGLBaseMesh& mesh) { return *dynamic_cast<TMorphableMeshObject*>(mesh.MeshObjects()[0]); }

std::vector<std::string> Animations(const TGLActor& actor) {
  std::vector<std::string> out;
  for (int i = 0; i < actor.Animations().Count(); ++i) {
    const TActorAnimation* a = actor.Animations().AnimationAt(i);
    out.push_back(a->Name() + " " + std::to_string(a->StartFrame()) + "-" + std::to_string(a->EndFrame()));
  }
  return out;
}

TEST(Md2File, AnimationNamesDropTheFrameNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"stand01", "stand"}, {"run1", "run"}, {" pain ", "pain"}, {"jump", "jump"}, {"b", "b"}, {"7", ""},
      {"attack123", "attack1"}, {"", ""}};
  for (const auto& [frame, animation] : cases) EXPECT_EQ(MD2AnimationName(frame), animation) << frame;
}

TEST(Md2File, AnAnimationStartsAtTheFirstFrameOfItsNameWhateverTheCase) {
  TGLActor actor;
  LoadMd2(actor, WriteMD2({"stand01", "stand02", "run1", "Stand03", "jump", "run2"}));
  EXPECT_EQ(Animations(actor), (std::vector<std::string>{"stand 0-1", "run 2-3", "jump 4-5"}));
  // Every frame an animation of its own: each one found once, in order.
  std::vector<std::string> names;
  for (int f = 0; f < 3000; ++f) names.push_back("a" + std::to_string(f) + "x");
  TGLActor many;
  LoadMd2(many, WriteMD2(names));
  const std::vector<std::string> found = Animations(many);
  ASSERT_EQ(found.size(), 3000u);
  EXPECT_EQ(found[0], "a0x 0-0");
  EXPECT_EQ(found[2999], "a2999x 2999-2999");
}

TEST(Md2File, OneMorphableObjectWithReversedCornersAndAFramePerTarget) {
  TGLActor actor;
  LoadMd2(actor, WriteMD2({"stand01", "stand02", "run1", "run2", "Stand03", "pain"}));
  ASSERT_EQ(actor.MeshObjects().Count(), 1);
  TMorphableMeshObject& object = ObjectMd2(actor);
  EXPECT_EQ(object.Mode(), moFaceGroups);
  EXPECT_EQ(object.MorphTargetCount(), 6);
  auto* group = dynamic_cast<TFGIndexTexCoordList*>(object.FaceGroups().FaceGroupAt(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->MaterialName(), "");
  ASSERT_EQ(group->VertexIndices().Count(), 3);
  EXPECT_EQ(group->VertexIndices()[0], 2);
  EXPECT_EQ(group->VertexIndices()[1], 1);
  EXPECT_EQ(group->VertexIndices()[2], 0);
  // Corner c has texture coordinate 3: (16 / 64, -(16 / 32)); corner a coordinate 0.
  EXPECT_EQ(group->TexCoords()[0], (TAffineVector3f{0.25f, -0.5f, 0}));
  EXPECT_EQ(group->TexCoords()[1], (TAffineVector3f{0.5f, -0.25f, 0}));
  EXPECT_EQ(group->TexCoords()[2], (TAffineVector3f{0, 0, 0}));
  // Frame 0 is shown: (x * 2 + 1, y + 0, z - 1).
  EXPECT_EQ(object.Vertices()[0], (TAffineVector3f{1, 0, -1}));
  EXPECT_EQ(object.Vertices()[1], (TAffineVector3f{3, 0, -1}));
  ASSERT_EQ(object.Normals().Count(), 3);
  EXPECT_EQ(object.Normals()[0], (TAffineVector3f{0, 0, -1}));  // (2, 1, 0) winds clockwise seen from +z

  // The animations: a name keeps its first frame, and the one before it ends where the next entry starts.
  EXPECT_EQ(Animations(actor), (std::vector<std::string>{"stand 0-1", "run 2-4", "pain 5-5"}));
  actor.PlayAnimationNamed("run", false);
  actor.SetCurrentFrame(3);
  actor.MeshObjects().MorphTo(3);
  EXPECT_EQ(object.Vertices()[0], (TAffineVector3f{7, 0, -1}));

  // Frames decoded on first use read as decoded at once.
  TFileMD2 file;
  TStringStream stream(WriteMD2({"stand01", "stand02", "run1", "run2", "Stand03", "pain"}));
  file.LoadFromStream(stream);
  const TMeshMorphTargetList& targets = object.MorphTargets();
  for (int f = 0; f < 6; ++f) {
    TAffineVector3f positions[3];
    file.DecodeFrame(f, positions);
    EXPECT_EQ(targets.TargetAt(f)->Name(), "Frame" + std::to_string(f));
    ASSERT_EQ(targets.TargetAt(f)->Vertices().Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(targets.TargetAt(f)->Vertices()[i], positions[i]) << f << " " << i;
    EXPECT_EQ(targets.TargetAt(f)->Normals().Count(), 3);
  }
}

TEST(Md2File, ZeroFramesGiveAnObjectWithoutTargetsAndNoAnimations) {
  TGLActor actor;
  LoadMd2(actor, WriteMD2({"stand01"}));
  ASSERT_EQ(actor.Animations().Count(), 1);
  LoadMd2(actor, WriteMD2({}, {}));
  ASSERT_EQ(actor.MeshObjects().Count(), 1);
  EXPECT_EQ(ObjectMd2(actor).MorphTargetCount(), 0);
  EXPECT_EQ(ObjectMd2(actor).FaceGroups().Count(), 1);
  EXPECT_EQ(actor.Animations().Count(), 0);
  // Without frames there are no vertices: triangles referring to them are refused.
  EXPECT_THROW(LoadMd2(actor, WriteMD2({})), EReadError);
}

TEST(Md2File, TruncatedAndInconsistentFilesFailNamingTheFile) {
  const std::string good = WriteMD2({"a1", "a2"});
  for (size_t n = 0; n < good.size(); ++n) {
    TGLFreeForm form;
    try {
      LoadMd2(form, good.substr(0, n), "cut.md2");
      ADD_FAILURE() << "a prefix of " << n << " bytes loaded";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find("cut.md2"), std::string::npos) << e.what();
    }
  }
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
    const char* message;
  };
  const size_t triangles = 68 + 64 + 16;
  const Case cases[] = {
      {"frame size", 16, 40, "frame size 40 cannot hold 3 vertices"},
      {"skin count", 20, 1 << 26, "skin count"},
      {"negative vertex count", 24, -1, "cannot hold -1 vertices"},
      {"texture coordinate count", 28, -3, "negative texture coordinate count"},
      {"triangle count", 32, 1000, "triangle count"},
      {"frame count", 40, 3, "frame count"},
      {"vertex index", triangles, 0x00000003, "vertex index 3"},
      {"texture index", triangles + 6, 0x00000004, "texture coordinate index 4"},
      {"negative vertex index", triangles + 2, 0x0000FFFF, "vertex index -1"},
      // The frames of 40 + 3 x 4 bytes end the file: a scale or origin that is no number, or one
      // that puts the farthest vertex beyond a float's range.
      {"scale NaN", good.size() - 2 * 52, 0x7FC00000, "frame 0: scale nan from origin"},
      {"scale too large", good.size() - 52 + 4, 0x7E000000, "frame 1: scale 4.25353e+37 from origin"},
      {"origin infinite", good.size() - 52 + 20, int32_t(0xFF800000), "frame 1: scale"},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    const bool index = c.offset >= triangles && c.offset < triangles + 12;  // the one triangle's two-byte indices
    std::memcpy(&bad[c.offset], &c.value, index ? 2 : 4);
    TGLFreeForm form;
    try {
      LoadMd2(form, bad, "bad.md2");
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.md2"), std::string::npos) << e.what();
    }
  }
}

TEST(Md2File, SharedModelsGiveTheirFramesAndAnimationGroups) {
  const std::filesystem::path folder = std::filesystem::path(KV_SHARED_DIR) / "testdata" / "models" / "MD2";
  if (!std::filesystem::exists(folder / "faerie.md2")) GTEST_SKIP() << "no shared model files";
  // faerie's frames pain101 .. pain304 make pain1, pain2 and pain3.
  for (auto [name, animations] : {std::pair{"faerie.md2", 20}, std::pair{"sydney.md2", 16}}) {
    TGLActor actor;
    actor.LoadModelFile((folder / name).string());
    EXPECT_EQ(actor.MeshObjects().MorphTargetCount(), 198) << name;
    EXPECT_EQ(actor.Animations().Count(), animations) << name;
    EXPECT_EQ(actor.Animations().AnimationAt(0)->Name(), "stand") << name;
    EXPECT_EQ(actor.Animations().AnimationAt(0)->StartFrame(), 0) << name;
    EXPECT_EQ(actor.EndFrame(), 197) << name;
  }
}

// A frame's normals as the reader made them when it made every frame at load: generated from the
// decoded positions and the triangles' corners.
std::unique_ptr<TAffineVectorList> EagerNormals(const TFileMD2& file, int frame) {
  TBaseMeshObject eager;
  eager.Vertices().SetCount(file.VertexTotal);
  file.DecodeFrame(frame, eager.Vertices().List());
  TIntegerList corners;
  corners.SetCount(3 * file.TriangleTotal);
  file.DecodeCornerVertices(corners.List());
  eager.GenerateNormals(corners, moTriangles, nullptr);
  auto normals = std::make_unique<TAffineVectorList>();
  normals->Assign(&eager.Normals());
  return normals;
}

void ExpectSameBitsMd2(const TAffineVectorList& got, const TAffineVectorList& want, const std::string& path) {
  ASSERT_EQ(got.Count(), want.Count()) << path;
  EXPECT_EQ(std::memcmp(got.List(), want.List(), size_t(want.Count()) * sizeof(TAffineVector3f)), 0) << path;
}

TEST(Md2File, NormalsMadeOnFirstReadEqualTheEagerOnesOnEveryPath) {
  const std::filesystem::path path =
      std::filesystem::path(KV_SHARED_DIR) / "testdata" / "models" / "MD2" / "faerie.md2";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared model files";
  TFileMD2 file;
  {
    TFileStream stream(path.string(), fmOpenRead);
    file.LoadFromStream(stream);
  }
  const auto eager0 = EagerNormals(file, 0), eager7 = EagerNormals(file, 7);
  const TAffineVectorList &frame0 = *eager0, &frame7 = *eager7;
  TIntegerList corners;
  corners.SetCount(3 * file.TriangleTotal);
  file.DecodeCornerVertices(corners.List());
  auto load = [&](TGLActor& actor) {
    actor.LoadModelFile(path.string());
    return &ObjectMd2(actor);
  };

  {  // drawing and queries: the object's own list; the scaled vertices do not change the normals
    TGLActor actor;
    actor.AutoScaling().SetPoint(2, 3, 4);
    const TMorphableMeshObject& object = *load(actor);
    ExpectSameBitsMd2(object.Normals(), frame0, "Normals");
  }
  {  // ray casts and the octree: the triangles' corners
    TGLActor actor;
    load(actor);
    TAffineVectorList normals, want;
    actor.MeshObjects().CollectTriangles(nullptr, &normals);
    for (int i = 0; i < corners.Count(); ++i) want.AppendVector(frame0[corners[i]]);
    ExpectSameBitsMd2(normals, want, "CollectTriangles");
  }
  {  // an archive: the object and every frame; then a centred model, which moves every frame
    TGLActor actor;
    load(actor)->MorphTo(7);
    TMeshObjectList copy;
    copy.LoadArchiveFromString(actor.MeshObjects().SaveArchiveToString());
    auto& copied = dynamic_cast<TMorphableMeshObject&>(*copy[0]);
    ExpectSameBitsMd2(copied.Normals(), frame7, "archive");
    for (int f = 0; f < file.FrameTotal; f += 49)
      ExpectSameBitsMd2(copied.MorphTargets().TargetAt(f)->Normals(), *EagerNormals(file, f), "archive frame");
    TGLActor centred;
    centred.SetAutoCentering(macCenterX | macCenterY | macCenterZ);
    ExpectSameBitsMd2(load(centred)->Normals(), frame0, "centred");
  }
  {  // the actor's blend between two frames
    TGLActor actor;
    TMorphableMeshObject& object = *load(actor);
    object.Lerp(0, 7, 0.25f);
    TAffineVectorList want;
    want.InterpolateLists(frame0, frame7, 0.25f);
    want.NormalizeItems();
    ExpectSameBitsMd2(object.Normals(), want, "Lerp");
  }
}

}  // namespace
}  // namespace kv
