// MD3 models: surfaces, frames, decoded positions and normals, corner order, tags, bad files, and
// the animation configuration of MD3 characters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "mesh/actor.h"
#include "mesh/formats/md3_animation_config.h"
#include "mesh/formats/md3_file.h"
#include "mesh/morph_target.h"
#include "platform/streams.h"
#include "support/md3_test_writer.h"
#include "support/load_model_bytes.h"

namespace kv {
namespace {

using test::TMD3TestModel;
using test::TMD3TestSurface;
using test::TMD3TestTag;
using test::WriteMD3;

// One triangle, three vertices, `frames` frames; vertex 0 of frame f sits at x = 64 * f.
TMD3TestSurface Triangle(const std::string& name, int frames) {
  // Positions hold 64 units per model unit, so {64 * f, -128, 32} reads back as (f, -2, 0.5).
  // Positions and Normals each grow by three entries a frame, while the triangle and its texture
  // coordinates are stored once. With `frames` 0 the triangle stays but has no vertices to refer
  // to.
  TMD3TestSurface s;
  s.Name = name;
  s.FrameCount = frames;
  s.Triangles = {{0, 1, 2}};
  s.TexCoords = {{0.25f, 0.75f}, {1, 0}, {0, 1}};
  for (int f = 0; f < frames; ++f) {
    s.Positions.push_back({int16_t(64 * f), -128, 32});
    s.Positions.push_back({64, 0, 0});
    s.Positions.push_back({0, 64, 0});
    s.Normals.insert(s.Normals.end(), {{0, 0}, {64, 0}, {64, 64}});
  }
  return s;
}

void LoadMd3(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name = "model.md3") {
  // The name matters only to tests of failing loads, which look for it in the error text.
  test::LoadModelBytes(mesh, bytes, name);
}

TMorphableMeshObject& ObjectMd3(TGLBaseMesh& mesh, int i) {
  // Object i must exist and be a TMorphableMeshObject, because the cast result is dereferenced at
  // once.
  return *dynamic_cast<TMorphableMeshObject*>(mesh.MeshObjects()[i]);
}

void ExpectNearMd3(const TAffineVector3f& a, const TAffineVector3f& b) {
  // The tolerance is absolute and per component; expected normals come from sines and cosines, so
  // exact equality would be too strict.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-6f) << "component " << k;
}

TEST(Md3File, SurfacesBecomeMorphableObjectsWithOneTargetPerFrame) {
  TMD3TestModel model;
  model.FrameCount = 2;
  // The spaces around "body" are deliberate: the object, its targets, its face group and its
  // material must all come out with the trimmed name.
  model.Surfaces = {Triangle(" body ", 2), Triangle("head", 2)};
  TGLMaterialLibrary library;
  TGLFreeForm form;
  // The library has to be attached before the load, since the load is what puts the materials
  // "body" and "head" into it.
  form.SetMaterialLibrary(&library);
  LoadMd3(form, WriteMD3(model));

  ASSERT_EQ(form.MeshObjects().Count(), 2);
  TMorphableMeshObject& body = ObjectMd3(form, 0);
  EXPECT_EQ(body.Name(), "body");
  EXPECT_EQ(body.Mode(), moFaceGroups);
  // Frames are made on first use from the file's bytes, which outlive the load's stream.
  EXPECT_EQ(body.MorphTargetCount(), 2);
  // Frame 1 is asked for after LoadMd3 has returned. Its first vertex is stored as (64, -128, 32),
  // which divided by 64 gives (1, -2, 0.5).
  body.MorphTo(1);
  ExpectNearMd3(body.Vertices()[0], {1, -2, 0.5f});
  // Going back to frame 0 matters for the checks below, which expect the object's own vertices and
  // normals to be those of that frame.
  body.MorphTo(0);
  ASSERT_EQ(body.MorphTargets().Count(), 2);
  EXPECT_EQ(body.MorphTargets().TargetAt(1)->Name(), "body[1]");
  ExpectNearMd3(body.MorphTargets().TargetAt(0)->Vertices()[0], {0, -2, 0.5f});
  ExpectNearMd3(body.MorphTargets().TargetAt(1)->Vertices()[0], {1, -2, 0.5f});
  // The object shows frame 0.
  ExpectNearMd3(body.Vertices()[0], {0, -2, 0.5f});
  ExpectNearMd3(body.Normals()[0], {0, 0, 1});
  // A normal is stored as two angles in steps of 2 pi / 255. Step 64 is about 1.577 radians,
  // slightly more than a quarter turn, so its cosine is about -0.006 and the expected values
  // cannot be rounded to 0 and 1.
  const float a = 64 * float(2 * M_PI) / 255;
  // The stored pair is {64, 0}: the first angle tilts away from +z and the second turns around z.
  // With the second at 0, y stays 0.
  ExpectNearMd3(body.Normals()[1], {std::sin(a), 0, std::cos(a)});
  ExpectNearMd3(body.Normals()[2], {std::cos(a) * std::sin(a), std::sin(a) * std::sin(a), std::cos(a)});

  auto* group = dynamic_cast<TFGIndexTexCoordList*>(body.FaceGroups().FaceGroupAt(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->MaterialName(), "body");
  ASSERT_EQ(group->VertexIndices().Count(), 3);
  // The file's corners 0, 1, 2 are expected as 0, 2, 1: the first corner stays and the other two
  // swap, which reverses the winding.
  EXPECT_EQ(group->VertexIndices()[0], 0);
  EXPECT_EQ(group->VertexIndices()[1], 2);
  EXPECT_EQ(group->VertexIndices()[2], 1);
  // The second texture coordinate is flipped to 1 - v, so (0.25, 0.75) becomes (0.25, 0.25). The
  // next corner is vertex 2 after the swap, and its (0, 1) becomes (0, 0).
  ExpectNearMd3(group->TexCoords()[0], {0.25f, 0.25f, 0});
  ExpectNearMd3(group->TexCoords()[1], {0, 0, 0});

  TGLLibMaterial* material = library.Materials()->FindByName("body");
  ASSERT_NE(material, nullptr);
  EXPECT_FALSE(material->Material()->Texture()->Disabled());
  EXPECT_NE(library.Materials()->FindByName("head"), nullptr);
}

TEST(Md3File, FrameCountsGiveTheTargetsEverySurfaceHolds) {
  TGLFreeForm form;
  TMD3TestModel none;
  none.FrameCount = 0;
  LoadMd3(form, WriteMD3(none));
  EXPECT_EQ(form.MeshObjects().Count(), 0);

  // Without frames a surface has no vertices: it loads when it has no triangles either, and
  // triangles referring to vertices it lacks are refused.
  TMD3TestModel noFrames;
  noFrames.FrameCount = 0;
  noFrames.Surfaces = {TMD3TestSurface{"a", 0, {}, {}, {}, {}}};
  LoadMd3(form, WriteMD3(noFrames));
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(ObjectMd3(form, 0).MorphTargets().Count(), 0);
  EXPECT_EQ(ObjectMd3(form, 0).FaceGroups().Count(), 1);
  // Triangle with 0 frames still emits the triangle {0, 1, 2}, so its indices point past an empty
  // vertex list.
  noFrames.Surfaces = {Triangle("a", 0)};
  EXPECT_THROW(LoadMd3(form, WriteMD3(noFrames)), EReadError);

  // A surface holding fewer frames than the header declares is read for the frames it has.
  TMD3TestModel shortSurface;
  shortSurface.FrameCount = 3;
  shortSurface.Surfaces = {Triangle("a", 2), Triangle("b", 3)};
  LoadMd3(form, WriteMD3(shortSurface));
  EXPECT_EQ(ObjectMd3(form, 0).MorphTargets().Count(), 2);
  EXPECT_EQ(ObjectMd3(form, 1).MorphTargets().Count(), 3);
  // Surface b has three frames but a only two, and the mesh as a whole reports the two that both
  // can show.
  EXPECT_EQ(form.MeshObjects().MorphTargetCount(), 2);
}

TEST(Md3File, EveryTruncationAndBadFieldFailsNamingTheFile) {
  TMD3TestModel model;
  model.FrameCount = 2;
  model.Tags = {{{"tag_head"}}, {{"tag_head"}}};
  model.Surfaces = {Triangle("a", 2), Triangle("b", 2)};
  const std::string good = WriteMD3(model);
  // Each length below 120 is tried, which covers the 108-byte header and the start of the frame
  // records; beyond that, steps of 7 keep the number of loads down.
  for (size_t n = 0; n < good.size(); n += (n < 120 ? 1 : 7)) {
    TGLFreeForm form;
    try {
      LoadMd3(form, good.substr(0, n), "cut.md3");
      ADD_FAILURE() << "a prefix of " << n << " bytes loaded";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("cut.md3"), std::string::npos) << e.what();
      // A failed load must not leave surfaces behind that were read before the cut.
      EXPECT_EQ(form.MeshObjects().Count(), 0);
    }
  }
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
    const char* message;
  };
  // The first surface follows the 108-byte header, two frame records of 56 bytes and one tag of
  // 112 bytes in each of two frames: 108 + 112 + 224 = 444. Its own header takes another 108
  // bytes, so surface + 108 is the first triangle index, where 3 is one past the last vertex.
  const size_t surface = 108 + 2 * 56 + 2 * 112;
  const Case cases[] = {
      {"version", 4, 14, "Incorrect MD3 version number"},
      {"frame count", 76, 1 << 30, "frame count"},
      {"negative tag count", 80, -1, "negative"},
      {"surface count", 84, 1000, "surface count"},
      {"vertex count", surface + 80, 1 << 28, "vertex count"},
      {"triangles offset", surface + 88, -4, "outside the file"},
      {"end offset", surface + 104, 0, "outside the file"},
      {"triangle index", surface + 108, 3, "triangle vertex index 3"},
  };
  for (const Case& c : cases) {
    // Each case patches a fresh copy, so exactly one field is wrong and the message can be tied to
    // it.
    std::string bad = good;
    std::memcpy(&bad[c.offset], &c.value, 4);
    TGLFreeForm form;
    try {
      LoadMd3(form, bad, "bad.md3");
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.md3"), std::string::npos) << e.what();
    }
  }
  std::string wrongId = good;
  wrongId[3] = '2';
  TGLFreeForm form;
  // A wrong file id raises EAssertionFailed, not the EReadError that other tests here expect for
  // bad contents.
  EXPECT_THROW(LoadMd3(form, wrongId), EAssertionFailed);
}

TEST(Md3File, SurfacesSharingOneBlockAreRefusedRatherThanConvertedOncePerSurface) {
  // Thirty surface headers in a row, all pointing at the data of one surface of 200 frames at the
  // end: the mesh would grow thirty-fold while the file grows by a header a surface.
  TMD3TestModel model;
  model.FrameCount = 200;
  model.Surfaces = {Triangle("a", 200)};
  const std::string one = WriteMD3(model);
  // The model has no tags, so its surface header starts right after the 200 frame records, at 108
  // + 11200 = 11308.
  const size_t first = 108 + 200 * 56, header = 108;
  const int count = 30;
  std::string shared = one.substr(0, first);
  std::memcpy(&shared[84], &count, 4);
  for (int k = 0; k < count; ++k) {
    std::string surface = one.substr(first, header);
    for (size_t field : {88, 96, 100}) {
      int32_t offset;
      std::memcpy(&offset, &surface[field], 4);
      // Offsets count from the start of their own surface header. Header k has count - 1 - k more
      // headers between it and the data, so header 0 adds 29 * 108 = 3132 and the last adds
      // nothing.
      offset += int32_t((count - 1 - k) * header);
      std::memcpy(&surface[field], &offset, 4);
    }
    // An end offset of just the header length makes the reader find the next surface directly
    // behind this header instead of behind the data.
    const int32_t end = int32_t(header);
    std::memcpy(&surface[104], &end, 4);
    shared += surface;
  }
  shared += one.substr(first + header);
  TGLFreeForm form;
  try {
    LoadMd3(form, shared, "shared.md3");
    ADD_FAILURE() << "surfaces sharing one block were accepted";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("shared.md3"), std::string::npos) << e.what();
    // Checking this text shows that the overlap was the reason for the refusal, and not an offset
    // that the rebuilt headers got wrong.
    EXPECT_NE(std::string(e.what()).find("vertex block overlaps another surface's"), std::string::npos) << e.what();
  }
  EXPECT_EQ(form.MeshObjects().Count(), 0);
  // The same file with its one surface loads.
  TGLFreeForm single;
  LoadMd3(single, one);
  EXPECT_EQ(single.MeshObjects().Count(), 1);
}

TEST(Md3TagList, TagsAreFoundByTrimmedCaseInsensitiveName) {
  TMD3TestModel model;
  model.FrameCount = 2;
  TMD3TestTag torso{"tag_torso", {1, 2, 3}, {0, 1, 0, -1, 0, 0, 0, 0, 1}};
  TMD3TestTag head{" tag_head ", {0, 0, 5}};
  TMD3TestTag head1{"tag_head", {0, 0, 7}};
  // The head tag sits at z = 5 in frame 0 and z = 7 in frame 1, so a lookup that ignored the frame
  // would return the wrong origin.
  model.Tags = {{torso, head}, {torso, head1}};
  model.Surfaces = {Triangle("a", 2)};
  TMD3TagList tags;
  EXPECT_EQ(tags.TagsPerFrame(), 0);
  TStringStream stream(WriteMD3(model));
  tags.ReadTagsFromStream(stream);
  EXPECT_EQ(tags.TagsPerFrame(), 2);
  EXPECT_EQ(tags.TagFrames(), 2);

  // The tag's nine axis values fill the first three rows with w = 0, and its origin becomes the
  // fourth row with w = 1.
  const TMatrix m = tags.TagMatrix("TAG_Torso", 0);
  EXPECT_EQ(m[0], (TVector4f{0, 1, 0, 0}));
  EXPECT_EQ(m[1], (TVector4f{-1, 0, 0, 0}));
  EXPECT_EQ(m[2], (TVector4f{0, 0, 1, 0}));
  EXPECT_EQ(m[3], (TVector4f{1, 2, 3, 1}));
  EXPECT_EQ(tags.TagMatrix("  Tag_Head", 1)[3], (TVector4f{0, 0, 7, 1}));
  const TMatrix identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // An unknown tag name yields the identity matrix instead of an error.
  EXPECT_EQ(tags.TagMatrix("tag_weapon", 0), identity);
  // Frames outside the file's tag frames have no tag.
  EXPECT_EQ(tags.TagMatrix("tag_head", 2), identity);
  EXPECT_EQ(tags.TagMatrix("tag_head", -1), identity);

  // A bad file leaves the list as it was.
  std::string cut = WriteMD3(model).substr(0, 300);
  TStringStream bad(cut);
  // The tags start at 108 + 2 * 56 = 220 and take 112 bytes each, so 300 bytes end inside the
  // first one: the header is whole but the tag data is not.
  EXPECT_THROW(tags.ReadTagsFromStream(bad), EReadError);
  EXPECT_EQ(tags.TagMatrix("tag_head", 1)[3], (TVector4f{0, 0, 7, 1}));
  EXPECT_THROW(tags.ReadTagsFromFile("/nonexistent/lower.md3"), EFOpenError);
  tags.ReadTagsFromFile("");
  EXPECT_EQ(tags.TagsPerFrame(), 2);
}

std::vector<std::string> NamesMd3(const TActorAnimations& animations) {
  std::vector<std::string> out;
  for (int i = 0; i < animations.Count(); ++i) {
    const TActorAnimation* a = animations.AnimationAt(i);
    // Both frame numbers are inclusive, so a range of 30 frames from 0 prints as "0-29".
    out.push_back(a->Name() + " " + std::to_string(a->StartFrame()) + "-" + std::to_string(a->EndFrame()));
  }
  return out;
}

TEST(Md3AnimationConfig, LinesBecomeFrameRangesOfTheirPart) {
  const std::vector<std::string> spaced = {
      "// animation config file", "sex m", "", "headoffset 0 0 0",
      "0   30  0  25   // BOTH_DEATH1", "90 40 0 20 // TORSO_GESTURE", "153 8 8 20 // LEGS_WALKCR"};
  const std::vector<std::string> tabbed = {"0\t30\t0\t25\t//\tBOTH_DEATH1", "90\t40\t0\t20\t//\tTORSO_GESTURE",
                                           "153\t8\t8\t20\t//\tLEGS_WALKCR"};
  struct Case {
    const std::vector<std::string>* lines;
    const char* part;
    std::vector<std::string> expected;
  };
  // The first number is the start and the second the frame count. Legs lines are shifted so that
  // the first of them starts where the torso starts: 153 becomes 90, and 8 frames end at 97. Torso
  // lines therefore count even when only LEGS is asked for.
  const Case cases[] = {
      {&spaced, "LEGS", {"LEGS_WALKCR 90-97"}},
      {&spaced, "TORSO", {"TORSO_GESTURE 90-129"}},
      {&spaced, "BOTH", {"BOTH_DEATH1 0-29"}},
      {&tabbed, "LEGS", {"LEGS_WALKCR 90-97"}},
      {&tabbed, "BOTH", {"BOTH_DEATH1 0-29"}},
  };
  for (const Case& c : cases) {
    TActorAnimations animations;
    ParseQ3AnimationConfig(animations, *c.lines, c.part);
    EXPECT_EQ(NamesMd3(animations), c.expected) << c.part;
    if (animations.Count()) {
      EXPECT_EQ(animations.AnimationAt(0)->Reference(), aarMorph);
    }
  }
}

TEST(Md3AnimationConfig, MalformedLinesAddNothing) {
  TActorAnimations animations;
  // Rejected are a leading space, a negative start, a missing number, a non-digit, a start too
  // large for a 32-bit int and a missing name. Commas, a quoted name and a name directly after the
  // slashes are accepted, hence BOTH_Q 1-2 and BOTH_F 0-1.
  ParseQ3AnimationConfig(animations,
                         {" 0 30 0 25 // BOTH_A", "-1 30 0 25 // BOTH_B", "0 30 0 // BOTH_C", "0 3x 0 25 // BOTH_D",
                          "99999999999 1 0 25 // BOTH_E", "1 2 3 4 //", "1,2,3,4,\"BOTH_Q\"", "0 2 0 25 //BOTH_F"},
                         "BOTH");
  EXPECT_EQ(NamesMd3(animations), (std::vector<std::string>{"BOTH_Q 1-2", "BOTH_F 0-1"}));

  // A legs name in lower case does not match the part but still sets the legs start.
  TActorAnimations legs;
  // The lower-case line fixes the shift at 153 - 90 = 63, so LEGS_RUN starts at 161 - 63 = 98 and
  // ends at 98 + 12 - 1 = 109. Had that line been ignored, LEGS_RUN would have started at 90.
  ParseQ3AnimationConfig(legs, {"90 40 0 20 // TORSO_GESTURE", "153 8 8 20 // legs_walkcr", "161 12 12 20 // LEGS_RUN"},
                         "LEGS");
  EXPECT_EQ(NamesMd3(legs), (std::vector<std::string>{"LEGS_RUN 98-109"}));
  EXPECT_THROW(ReadQ3AnimationConfig(legs, "/nonexistent/animation.cfg", "LEGS"), EFOpenError);
}

}  // namespace
}  // namespace kv
