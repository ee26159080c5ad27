// SMD files: bones, frames and triangles of a model file, animation files added to its skeleton,
// a written file read back, material groups, and refused files.
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/material_library.h"
#include "core/material/texture_image.h"
#include "mesh/actor.h"
#include "mesh/face_group.h"
#include "mesh/skeleton.h"
#include "mesh/skeleton_mesh_object.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/skeletal_test_models.h"

namespace kv {
namespace {

using test::ExpectRefused;
using test::Replaced;
using test::kSMDTwoBoneModel;
using test::kSMDTwoBoneWalk;

void LoadSmd(TGLBaseMesh& mesh, const std::string& text, const std::string& name, bool append = false) {
  TStringStream stream(text);
  if (append) mesh.AppendModelStream(name, stream);
  else mesh.LoadModelStream(name, stream);
}

TSkeletonMeshObject& ObjectSmd(TGLBaseMesh& mesh, int i = 0) {
  return *dynamic_cast<TSkeletonMeshObject*>(mesh.MeshObjects().MeshObjectAt(i));
}

TFGVertexNormalTexIndexList& GroupSmd(TGLBaseMesh& mesh, int g) {
  return *dynamic_cast<TFGVertexNormalTexIndexList*>(ObjectSmd(mesh).FaceGroups().FaceGroupAt(g));
}

TEST(SmdFile, ModelGivesBonesAFrameAndTrianglesGroupedByMaterialRuns) {
  TGLMaterialLibrary library;
  TGLActor actor;
  actor.SetMaterialLibrary(&library);
  actor.SetIgnoreMissingTextures(true);
  LoadSmd(actor, kSMDTwoBoneModel, "model.smd");
  TSkeleton& skeleton = actor.Skeleton();
  ASSERT_NE(skeleton.BoneByName("upper arm"), nullptr);
  EXPECT_EQ(skeleton.BoneByName("upper arm")->Owner(), skeleton.BoneByName("root"));
  ASSERT_EQ(skeleton.Frames().Count(), 1);
  EXPECT_EQ(skeleton.Frames().FrameAt(0)->Name(), "model.smd time 0");
  EXPECT_EQ(skeleton.Frames().FrameAt(0)->Position()[1], (TAffineVector3f{0, 1, 0}));
  EXPECT_EQ(skeleton.Frames().FrameAt(0)->Rotation()[1], (TAffineVector3f{0, 0, 1.5f}));

  TSkeletonMeshObject& object = ObjectSmd(actor);
  // Runs of one material share a group: skin, NULL, then skin again.
  ASSERT_EQ(object.FaceGroups().Count(), 3);
  EXPECT_EQ(GroupSmd(actor, 0).MaterialName(), "skin.bmp");
  EXPECT_EQ(GroupSmd(actor, 0).VertexIndices().Count(), 6);
  EXPECT_EQ(GroupSmd(actor, 1).MaterialName(), "NULL.BMP");
  EXPECT_EQ(GroupSmd(actor, 2).MaterialName(), "skin.bmp");
  // Equal corners are one vertex (normal index = vertex index); equal coordinates one entry.
  EXPECT_EQ(GroupSmd(actor, 0).VertexIndices()[1], GroupSmd(actor, 0).VertexIndices()[3]);
  EXPECT_EQ(GroupSmd(actor, 2).VertexIndices()[0], GroupSmd(actor, 0).VertexIndices()[0]);
  EXPECT_EQ(GroupSmd(actor, 0).NormalIndices()[4], GroupSmd(actor, 0).VertexIndices()[4]);
  EXPECT_EQ(object.Vertices().Count(), 6);
  EXPECT_EQ(object.TexCoords().Count(), 5);
  // Weighted corners: one weight on bone 1 (field 0 not used then), two weights.
  EXPECT_EQ(object.BoneSlotsPerVertex(), 2);
  EXPECT_EQ(object.VertexBoneWeights(2)[0], (TVertexBoneWeight{1, 1}));
  const TVertexBoneWeight* two = object.VertexBoneWeights(GroupSmd(actor, 0).VertexIndices()[5]);
  EXPECT_EQ(two[0], (TVertexBoneWeight{0, 0.25f}));
  EXPECT_EQ(two[1], (TVertexBoneWeight{1, 0.75f}));
  // One material per name: skin.bmp (its file is missing, ignored here) and NULL.BMP without image.
  EXPECT_EQ(library.Materials()->Count(), 2);
  ASSERT_EQ(actor.Animations().Count(), 1);
  EXPECT_EQ(actor.Animations().AnimationAt(0)->Name(), "model");
  EXPECT_EQ(actor.Reference(), aarSkeleton);
}

TEST(SmdFile, AnimationFilesAddFramesAndAnAnimationToTheModel) {
  TGLActor actor;
  LoadSmd(actor, kSMDTwoBoneModel, "model.smd");
  LoadSmd(actor, kSMDTwoBoneWalk, "walk.smd", true);
  TSkeleton& skeleton = actor.Skeleton();
  EXPECT_EQ(skeleton.RootBones().BoneCount(), 3);  // the model's bones are kept
  ASSERT_EQ(skeleton.Frames().Count(), 3);
  const TSkeletonFrame& second = *skeleton.Frames().FrameAt(2);
  ASSERT_EQ(second.Position().Count(), 2);
  EXPECT_EQ(second.Position()[0], (TAffineVector3f{0, 0, 0}));  // bone 0 not named: zero
  EXPECT_EQ(second.Position()[1], (TAffineVector3f{4, 5, 6}));
  ASSERT_EQ(actor.Animations().Count(), 2);
  const TActorAnimation& walk = *actor.Animations().AnimationAt(1);
  EXPECT_EQ(walk.Name(), "walk");
  EXPECT_EQ(walk.StartFrame(), 1);
  EXPECT_EQ(walk.EndFrame(), 2);
  EXPECT_EQ(actor.MeshObjects().Count(), 1);
}

TEST(SmdFile, AWrittenModelReadsBackAsTheSameMesh) {
  TGLActor first;
  LoadSmd(first, kSMDTwoBoneModel, "model.smd");
  TStringStream written("");
  first.SaveModelStream("copy.smd", written);
  EXPECT_NE(written.DataString().find("  1 \"upper arm\"   0\r\n"), std::string::npos) << written.DataString();
  EXPECT_NE(written.DataString().find("  1 0.000000 1.000000 0.000000 0.000000 0.000000 1.500000\r\n"), std::string::npos);

  TGLActor second;
  written.SetPosition(0);
  second.LoadModelStream("copy.smd", written);
  TSkeletonMeshObject &a = ObjectSmd(first), &b = ObjectSmd(second);
  ASSERT_EQ(b.FaceGroups().Count(), a.FaceGroups().Count());
  for (int g = 0; g < a.FaceGroups().Count(); ++g) {
    const TFGVertexNormalTexIndexList &ga = GroupSmd(first, g), &gb = GroupSmd(second, g);
    EXPECT_EQ(gb.MaterialName(), ga.MaterialName());
    ASSERT_EQ(gb.VertexIndices().Count(), ga.VertexIndices().Count());
    for (int c = 0; c < ga.VertexIndices().Count(); ++c) {
      EXPECT_EQ(b.Vertices()[gb.VertexIndices()[c]], a.Vertices()[ga.VertexIndices()[c]]) << g << " " << c;
      EXPECT_EQ(b.Normals()[gb.NormalIndices()[c]], a.Normals()[ga.NormalIndices()[c]]) << g << " " << c;
      EXPECT_EQ(b.TexCoords()[gb.TexCoordIndices()[c]], a.TexCoords()[ga.TexCoordIndices()[c]]) << g << " " << c;
      // Only the first bone of a vertex is written.
      EXPECT_EQ(b.VertexBoneWeights(gb.VertexIndices()[c])[0].BoneID, a.VertexBoneWeights(ga.VertexIndices()[c])[0].BoneID);
    }
  }
  EXPECT_EQ(second.Skeleton().RootBones().BoneCount(), 3);
  EXPECT_EQ(second.Skeleton().BoneByName("upper arm")->Owner(), second.Skeleton().BoneByName("root"));
  EXPECT_EQ(second.Skeleton().Frames().FrameAt(0)->Rotation()[1], (TAffineVector3f{0, 0, 1.5f}));
}

// Corner lines in forms other than blank-separated plain numbers read as their plain form does:

// A mesh without a skeleton (objects of any mode, a face group without a material) is written on
// a root bone with a frame at rest and reads back with the same triangles.
TEST(SmdFile, AMeshWithoutSkeletonIsWrittenOnARootBoneAndReadsBack) {
  TGLFreeForm plain;
  auto* strip = new TMeshObject(&plain.MeshObjects());
  strip->SetMode(moTriangleStrip);
  for (float x : {0.f, 1.f, 2.f, 3.f, 4.f}) strip->Vertices().AppendXYZ(x, float(int(x) % 2), 0);
  auto* grouped = new TMeshObject(&plain.MeshObjects());
  grouped->SetMode(moFaceGroups);
  for (int i = 0; i < 4; ++i) grouped->Vertices().AppendXYZ(float(i % 2), float(i / 2), 5);
  auto* fan = new TFGVertexIndexList(&grouped->FaceGroups());
  fan->SetMode(fgTriangleFan);
  for (int v : {0, 1, 3, 2}) fan->AddIndex(v);
  const std::unique_ptr<TAffineVectorList> triangles = plain.MeshObjects().CollectTriangles();

  TStringStream written("");
  plain.SaveModelStream("copy.smd", written);
  EXPECT_NE(written.DataString().find("nodes\r\n  0 \"root\"  -1\r\nend\r\nskeleton\r\ntime 0\r\n  0 0.000000"),
            std::string::npos) << written.DataString();
  TGLActor copy;
  written.SetPosition(0);
  copy.LoadModelStream("copy.smd", written);
  EXPECT_EQ(copy.Skeleton().RootBones().BoneCount(), 2);  // the list and its bone
  const std::unique_ptr<TAffineVectorList> read = copy.MeshObjects().CollectTriangles();
  ASSERT_EQ(read->Count(), triangles->Count());
  ASSERT_EQ(read->Count(), 3 * 5);
  for (int i = 0; i < read->Count(); ++i) EXPECT_EQ((*read)[i], (*triangles)[i]) << i;
  ASSERT_EQ(ObjectSmd(copy).FaceGroups().Count(), 1);
  EXPECT_EQ(GroupSmd(copy, 0).MaterialName(), "null.bmp");
}
// commas and quotes split fields, "+" and exponents are numbers, and a zero byte ends the fields
// of its line (here it hides a weight list that would move the corner to bone 1).
// The text with each line break made `lineBreak`.
std::string WithBreaks(const std::string& text, const std::string& lineBreak) {
  std::string out;
  for (char c : text) c == '\n' ? out += lineBreak : out += c;
  return out;
}

TEST(SmdFile, CornerLinesInOtherFormsReadAsTheirPlainForm) {
  const std::string model = kSMDTwoBoneModel;
  const std::string weighted = "1  2 1 0  0 0 1  0 0 2 0 0.25 1 0.75";
  const std::string plain = "0  1 0 0  0 0 1  1 0";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"commas", Replaced(model, weighted, "1, 2, 1, 0, 0, 0, 1, 0, 0, 2, 0, 0.25, 1, 0.75")},
      {"quotes", Replaced(model, weighted, "\"1\"  \"2\" 1 0  0 0 1  0 0 \"2\" 0 0.25 1 \"0.75\"")},
      {"signs and exponents", Replaced(model, weighted, "+1  2e0 1.0 0  0 0 +1  0 0 +2 0 2.5E-1 1 75e-2")},
      {"tabs", Replaced(model, weighted, "1\t2\t1\t0\t0\t0\t1\t0\t0\t2\t0\t0.25\t1\t0.75")},
      {"zero byte", Replaced(model, plain, plain + " " + std::string(1, '\0') + " 1 1 1.0")},
      {"fields after the weights", Replaced(model, weighted, weighted + " 7 x")},
      {"CR LF breaks", WithBreaks(model, "\r\n")},
      {"CR breaks and blank lines", WithBreaks(model, "\r \t\r\n\n")},
      {"blanks and control characters ending lines", WithBreaks(model, " \x01\t\n")},
  };
  TGLActor expected;
  LoadSmd(expected, model, "model.smd");
  for (const Case& c : cases) {
    TGLActor actor;
    LoadSmd(actor, c.text, "model.smd");
    const TSkeletonMeshObject &a = ObjectSmd(expected), &b = ObjectSmd(actor);
    ASSERT_EQ(b.Vertices().Count(), a.Vertices().Count()) << c.what;
    ASSERT_EQ(b.TexCoords().Count(), a.TexCoords().Count()) << c.what;
    ASSERT_EQ(b.BoneSlotsPerVertex(), a.BoneSlotsPerVertex()) << c.what;
    for (int i = 0; i < a.Vertices().Count(); ++i) {
      EXPECT_EQ(b.Vertices()[i], a.Vertices()[i]) << c.what << " " << i;
      EXPECT_EQ(b.Normals()[i], a.Normals()[i]) << c.what << " " << i;
      for (int s = 0; s < a.BoneSlotsPerVertex(); ++s)
        EXPECT_EQ(b.VertexBoneWeights(i)[s], a.VertexBoneWeights(i)[s]) << c.what << " " << i << " " << s;
    }
    for (int i = 0; i < a.TexCoords().Count(); ++i) EXPECT_EQ(b.TexCoords()[i], a.TexCoords()[i]) << c.what << " " << i;
  }
}

TEST(SmdFile, BoneLinesInOtherFormsReadAsTheirPlainForm) {
  const std::string model = kSMDTwoBoneModel;
  const std::string line = "  1 0.0 1.0 0.0 0.0 0.0 1.5";
  const std::string others[] = {"1, 0.0, 1.0, 0, 0, 0, 1.5", " \"1\" 0 \"1\" 0 0 0 1.5", " +1 0 1e0 0 0 -0.0 15E-1",
                                "1\t0\t1\t0\t0\t0\t1.5", "1 0.0 1.0 0.0 0.0 0.0 1.5 7 x",
                                "1 0 1 0 0 0 1.5" + std::string(1, '\0') + "x"};
  for (const std::string& other : others) {
    TGLActor actor;
    LoadSmd(actor, Replaced(model, line, other), "model.smd");
    const TSkeletonFrame& frame = *actor.Skeleton().Frames().FrameAt(0);
    EXPECT_EQ(frame.Position()[1], (TAffineVector3f{0, 1, 0})) << other;
    EXPECT_EQ(frame.Rotation()[1], (TAffineVector3f{0, 0, 1.5f})) << other;
  }
}

// A model of many random corner lines, and what each corner should read as: its fields converted
// one by one by the library. Most numbers take the short forms files are written in, the rest
// every other form a number may take; separators, weights, trailing fields and breaks vary too.
struct TRandomCorners {
  std::string Text;
  struct TCorner {
    TAffineVector3f Position, Normal;
    float U = 0, V = 0;
    std::vector<TVertexBoneWeight> Bones;
  };
  std::vector<TCorner> Corners;
};

TRandomCorners RandomCorners(unsigned seed, int triangles) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  auto digits = [&](int n) {
    std::string out;
    while (n-- > 0) out += char('0' + pick(10));
    return out;
  };
  auto number = [&]() -> std::string {
    const std::string sign = pick(3) == 0 ? "-" : "";
    switch (pick(12)) {
      case 0: return sign + digits(1 + pick(12)) + "." + digits(1 + pick(12));  // long or short
      case 1: return sign + digits(1 + pick(3));                                // an integer
      case 2: return sign + digits(1 + pick(2)) + "." + digits(1 + pick(3)) + (pick(2) ? "e-" : "E") + digits(1);
      case 3: return sign + (pick(2) ? "." + digits(1 + pick(4)) : digits(1 + pick(3)) + ".");
      default: return sign + digits(1 + pick(2)) + "." + digits(6);  // as files are written
    }
  };
  auto separator = [&] { return std::string(pick(4) == 0 ? "\t" : pick(3) == 0 ? "  " : " ") + (pick(9) == 0 ? " \t" : ""); };
  auto value = [](const std::string& text) {
    float read = 0;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    EXPECT_EQ(std::from_chars(begin, text.data() + text.size(), read).ec, std::errc()) << text;
    return read;
  };
  TRandomCorners model;
  model.Text = "version 1\nnodes\n0 \"root\" -1\n1 \"arm\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 1 0 0 0 0\nend\ntriangles\n";
  for (int t = 0; t < triangles; ++t) {
    model.Text += "skin.bmp\n";
    for (int k = 0; k < 3; ++k) {
      TRandomCorners::TCorner corner;
      const std::string bone = pick(2) ? "1" : pick(8) ? "0" : "+1";
      std::string line = (pick(10) == 0 ? " " : "") + bone;
      float values[8];
      for (float& v : values) {
        const std::string text = number();
        line += separator() + text;
        v = value(text);
      }
      corner.Position = {values[0], values[1], values[2]};
      corner.Normal = {values[3], values[4], values[5]};
      corner.U = values[6], corner.V = values[7];
      if (pick(3) == 0) {
        const int n = 1 + pick(2);
        line += separator() + std::to_string(n);
        for (int i = 0; i < n; ++i) {
          const int id = pick(2);
          const std::string weight = "0." + digits(6);
          line += separator() + std::to_string(id) + separator() + weight;
          corner.Bones.push_back({id, value(weight)});
        }
        if (pick(5) == 0) line += " 7 x";  // fields after the weights are not read
      } else {
        corner.Bones.push_back({std::stoi(bone), 1});
      }
      model.Text += line + (pick(6) == 0 ? " " : "") + (pick(2) ? "\r\n" : "\n");
      model.Corners.push_back(corner);
    }
  }
  model.Text += "end\n";
  return model;
}

TEST(SmdFile, EveryCornerReadsAsItsFieldsConvertedOneByOne) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const TRandomCorners model = RandomCorners(seed, 300);
    TGLActor actor;
    LoadSmd(actor, model.Text, "random.smd");
    const TSkeletonMeshObject& object = ObjectSmd(actor);
    const TFGVertexNormalTexIndexList& group = GroupSmd(actor, 0);
    ASSERT_EQ(group.VertexIndices().Count(), int(model.Corners.size()));
    for (size_t c = 0; c < model.Corners.size(); ++c) {
      const TRandomCorners::TCorner& corner = model.Corners[c];
      const int v = group.VertexIndices()[int(c)];
      EXPECT_EQ(object.Vertices()[v], corner.Position) << seed << " corner " << c;
      EXPECT_EQ(object.Normals()[group.NormalIndices()[int(c)]], corner.Normal) << seed << " corner " << c;
      EXPECT_EQ(object.TexCoords()[group.TexCoordIndices()[int(c)]], (TAffineVector3f{corner.U, corner.V, 0})) << seed << " corner " << c;
      for (int s = 0; s < object.BoneSlotsPerVertex(); ++s)
        EXPECT_EQ(object.VertexBoneWeights(v)[s], size_t(s) < corner.Bones.size() ? corner.Bones[size_t(s)] : TVertexBoneWeight{})
            << seed << " corner " << c << " slot " << s;
    }
  }
}

// Corners drawn from a few positions, normals, coordinates and bones, so that whole corners, their
// vertex alone, or their coordinates alone repeat in every mix, over runs of two materials. Each
// corner's vertex and coordinates are the first equal ones, numbered as they first appear (a map
// of the fields as written stands in for the reader here); with weighted corners the vertex
// includes every weight. Two triangles (the few corners compared one by one) and two hundred.
TEST(SmdFile, EqualCornersWeldToTheFirstVertexAndCoordinatesAcrossGroups) {
  const std::pair<int, bool> cases[] = {{2, false}, {2, true}, {200, false}, {200, true}};
  for (const auto& [triangles, weighted] : cases) {
    std::mt19937 random(weighted ? 11 : 7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const char* positions[] = {"1.5 0 2", "1.5 0 2.25", "-3 4.125 0", "0 0 0"};
    const char* normals[] = {"0 0 1", "0 1 0"};
    const char* coordinates[] = {"0.25 0.5", "0.75 0.5", "0 0"};
    const char* weights[] = {" 2 0 0.25 1 0.75", " 2 0 0.5 1 0.5", " 1 1 1"};
    std::string text = "version 1\nnodes\n0 \"root\" -1\n1 \"arm\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 1 0 0 0 0\nend\ntriangles\n";
    std::map<std::string, int> vertexOf, texCoordOf;
    std::vector<int> vertices, texCoords, groupCorners;
    std::string material;
    for (int t = 0; t < triangles; ++t) {
      if (t == 0 || pick(8) == 0) material = material == "a.bmp" ? "b.bmp" : "a.bmp", groupCorners.push_back(0);
      text += material + "\n";
      for (int k = 0; k < 3; ++k) {
        const std::string bone = std::to_string(pick(2)), position = positions[pick(4)], normal = normals[pick(2)];
        const std::string uv = coordinates[pick(3)], weight = weighted ? weights[pick(3)] : "";
        text += bone + " " + position + " " + normal + " " + uv + weight + "\n";
        const std::string vertex = (weighted ? weight : bone) + "|" + position + "|" + normal;
        vertices.push_back(vertexOf.emplace(vertex, int(vertexOf.size())).first->second);
        texCoords.push_back(texCoordOf.emplace(uv, int(texCoordOf.size())).first->second);
        ++groupCorners.back();
      }
    }
    text += "end\n";
    TGLActor actor;
    LoadSmd(actor, text, "welded.smd");
    const TSkeletonMeshObject& object = ObjectSmd(actor);
    EXPECT_EQ(object.Vertices().Count(), int(vertexOf.size()));
    EXPECT_EQ(object.Normals().Count(), int(vertexOf.size()));
    EXPECT_EQ(object.TexCoords().Count(), int(texCoordOf.size()));
    EXPECT_EQ(object.BoneSlotsPerVertex(), weighted ? 2 : 1);
    ASSERT_EQ(object.FaceGroups().Count(), int(groupCorners.size()));
    size_t corner = 0;
    for (int g = 0; g < int(groupCorners.size()); ++g) {
      const TFGVertexNormalTexIndexList& group = GroupSmd(actor, g);
      ASSERT_EQ(group.VertexIndices().Count(), groupCorners[size_t(g)]) << "group " << g;
      for (int c = 0; c < groupCorners[size_t(g)]; ++c, ++corner) {
        EXPECT_EQ(group.VertexIndices()[c], vertices[corner]) << triangles << (weighted ? " weighted" : "") << " corner " << corner;
        EXPECT_EQ(group.NormalIndices()[c], vertices[corner]) << triangles << (weighted ? " weighted" : "") << " corner " << corner;
        EXPECT_EQ(group.TexCoordIndices()[c], texCoords[corner]) << triangles << (weighted ? " weighted" : "") << " corner " << corner;
      }
    }
  }
}

// Over a thousand corner lines none of which repeats, then lines repeating earlier ones byte for
// byte, and lines equal to earlier ones in value only: each later corner takes the vertex and
// coordinates of the first equal one, whether its line is looked up among earlier lines or not.
TEST(SmdFile, RepeatedCornerLinesWeldAfterManyDistinctOnes) {
  std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
  std::vector<std::string> lines;
  for (int i = 0; i < 1200; ++i) lines.push_back("0  " + std::to_string(i) + ".500000 0.250000 -1.000000  0.000000 0.000000 1.000000  0.125000 " + std::to_string(i % 7) + ".000000");
  std::vector<int> corners(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) corners[i] = int(i);
  std::mt19937 random(5);
  for (int i = 0; i < 300; ++i) {
    const int first = int(random() % 1200);
    lines.push_back(i % 3 == 0 ? lines[size_t(first)] + " " : lines[size_t(first)]);  // a trailing blank: equal in value only
    corners.push_back(first);
  }
  for (size_t i = 0; i < lines.size(); ++i) text += (i % 3 == 0 ? "skin.bmp\n" : "") + lines[i] + "\n";
  text += "end\n";
  TGLActor actor;
  LoadSmd(actor, text, "repeats.smd");
  const TSkeletonMeshObject& object = ObjectSmd(actor);
  const TFGVertexNormalTexIndexList& group = GroupSmd(actor, 0);
  EXPECT_EQ(object.Vertices().Count(), 1200);
  ASSERT_EQ(group.VertexIndices().Count(), int(corners.size()));
  for (size_t c = 0; c < corners.size(); ++c) {
    const int first = corners[c];
    EXPECT_EQ(group.VertexIndices()[int(c)], first) << c;
    EXPECT_EQ(group.TexCoordIndices()[int(c)], group.TexCoordIndices()[first]) << c;
    EXPECT_EQ(object.Vertices()[first], (TAffineVector3f{float(first) + 0.5f, 0.25f, -1})) << c;
  }
}

// Lines that equal a line a few lines before them but for their last bytes, mixed with exact
// repeats, over LF and CR LF breaks: a line repeating a recent one byte for byte up to its break
// takes its corner, and a line one byte longer or shorter reads as its own numbers.
TEST(SmdFile, LinesDifferingFromRecentOnesAtTheirEndReadApart) {
  const std::string base = "0  1.500000 0.250000 -1.000000  0.000000 0.000000 1.000000  0.125000 ";
  const std::pair<const char*, float> endings[] = {{"0.5", 0.5f}, {"0.55", 0.55f}, {"0.555", 0.555f}, {"0.5 ", 0.5f},
                                                   {"0.50", 0.5f}, {"5", 5}, {"55", 55}};
  std::mt19937 random(3);
  std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
  std::vector<float> expected;
  for (int t = 0; t < 200; ++t) {
    text += "skin.bmp\n";
    for (int k = 0; k < 3; ++k) {
      const auto& [ending, v] = endings[random() % std::size(endings)];
      text += base + ending + (random() % 2 ? "\r\n" : "\n");
      expected.push_back(v);
    }
  }
  TGLActor actor;
  LoadSmd(actor, text + "end\n", "endings.smd");
  const TSkeletonMeshObject& object = ObjectSmd(actor);
  const TFGVertexNormalTexIndexList& group = GroupSmd(actor, 0);
  ASSERT_EQ(group.TexCoordIndices().Count(), int(expected.size()));
  EXPECT_EQ(object.Vertices().Count(), 1);
  EXPECT_EQ(object.TexCoords().Count(), 5);
  for (size_t c = 0; c < expected.size(); ++c)
    EXPECT_EQ(object.TexCoords()[group.TexCoordIndices()[int(c)]], (TAffineVector3f{0.125f, expected[c], 0})) << c;
}

// Material lines equal to the one before but for their last bytes start a group of their own;
// blanks at a line's end are no part of the name.
TEST(SmdFile, MaterialLinesDifferingAtTheirEndStartNewGroups) {
  const char* lines[] = {"a.bmp\n", "a.bmp\r\n", "a.bmpx\n", "a.bmpx\n", "a.bm\n", "a.bmp \n", "a.bmp\n"};
  const std::pair<const char*, int> groups[] = {{"a.bmp", 2}, {"a.bmpx", 2}, {"a.bm", 1}, {"a.bmp", 2}};
  std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
  for (const char* line : lines) text += std::string(line) + "0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 1 0\n0 0 1 0 0 0 1 0 1\n";
  TGLActor actor;
  actor.SetIgnoreMissingTextures(true);
  LoadSmd(actor, text + "end\n", "materials.smd");
  ASSERT_EQ(ObjectSmd(actor).FaceGroups().Count(), int(std::size(groups)));
  for (int g = 0; g < int(std::size(groups)); ++g) {
    EXPECT_EQ(GroupSmd(actor, g).MaterialName(), groups[g].first) << g;
    EXPECT_EQ(GroupSmd(actor, g).VertexIndices().Count(), 3 * groups[g].second) << g;
  }
}

// 200 root bones and 200 frames that list none of them.
std::string ManyBonesNoneListed() {
  std::string text = "version 1\nnodes\n";
  for (int i = 0; i < 200; ++i) text += std::to_string(i) + " b -1\n";
  text += "end\nskeleton\n";
  for (int i = 0; i < 200; ++i) text += "time " + std::to_string(i) + "\n";
  return text + "end\ntriangles\nend\n";
}

TEST(SmdFile, BrokenFilesAreRefusedNamingTheFile) {
  const std::string model = kSMDTwoBoneModel;
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "SMD version 1 required"},
      {"version 2", Replaced(model, "version 1", "version 2"), "SMD version 1 required"},
      {"no nodes", Replaced(model, "nodes", "bones"), "nodes not found"},
      {"animation only", kSMDTwoBoneWalk, "SMD is an animation, load model SMD first."},
      {"no skeleton", Replaced(model, "skeleton", "skelett"), "skeleton not found"},
      {"no time", Replaced(model, "time 0", "tim 0"), "time not found, got: tim 0"},
      {"bone beyond the bones", Replaced(model, "  1 0.0 1.0", "  2000000000 0.0 1.0"), "Invalid number of bones in frame 1"},
      {"ends in a triangle", model.substr(0, model.find("0  2 0 0")), "ends inside a triangle"},
      {"ends in triangles", model.substr(0, model.rfind("end")), "ends inside the triangles section"},
      {"ends at triangles, no line break", model.substr(0, model.find("triangles") + 9), "ends inside the triangles section"},
      {"short vertex line", Replaced(model, "0  0 0 0  0 0 1  0 0", "0  0 0 0  0 0 1  0"), "has 8 fields, 9 needed"},
      {"weights it lacks", Replaced(model, "1 1 1 1 1.0", "1 1 9 1 1.0"), "names 9 weights it does not hold"},
      {"frames listing no bones", ManyBonesNoneListed(), "leaves most of its bones unlisted"},
      {"bone id", Replaced(model, "  0 \"root\" -1", "  x \"root\" -1"), "'x' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    TGLActor actor;
    ExpectRefused([&] { LoadSmd(actor, c.text, "bad.smd"); }, c.what, c.message, "bad.smd");
  }
}

// A bone number far beyond the bone count is found by number without a table that large: the model
// loads in the memory of its few bones.
TEST(SmdFile, ABoneNumberFarBeyondTheBonesSizesNoTable) {
  TGLActor actor;
  actor.SetIgnoreMissingTextures(true);
  LoadSmd(actor, Replaced(kSMDTwoBoneModel, "  1 \"upper arm\"  0\n", "  1 \"upper arm\"  0\n  2000000000 \"tip\" 1\n"),
       "far.smd");
  TSkeleton& skeleton = actor.Skeleton();
  EXPECT_EQ(skeleton.BoneByNumber(2000000000), skeleton.BoneByName("tip"));
  EXPECT_EQ(skeleton.BoneByNumber(1), skeleton.BoneByName("upper arm"));
  EXPECT_EQ(skeleton.BoneByNumber(1999999999), nullptr);
  EXPECT_EQ(skeleton.FindBone(2000000001), nullptr);
  EXPECT_THROW(skeleton.BoneByNumber(2000000001), EListError);
}

TEST(SmdFile, AMissingTextureEndsTheLoadUnlessIgnored) {
  TGLMaterialLibrary library;
  TGLActor actor;
  actor.SetMaterialLibrary(&library);
  EXPECT_THROW(LoadSmd(actor, kSMDTwoBoneModel, "model.smd"), ETexture);
}

}  // namespace
}  // namespace kv
