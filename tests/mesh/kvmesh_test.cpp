// kvmesh on generated glsm files: the JSON figures of a good file, the refusal of a damaged one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>
#include <fstream>
#include <string>

#include "mesh/base_mesh.h"
#include "run_command.h"
#include "support/tds_test_writer.h"

namespace kv {
namespace {

// Runs kvmesh on `file`; returns its exit status, with stdout and stderr together in `out`.
int RunKvmesh(const std::string& file, std::string& out) {
  // The single quotes keep a path with spaces as one shell word, so `file` must not itself hold a
  // single quote.
  return RunCommand(std::string(KVMESH_EXE) + " '" + file + "' 2>&1", out);
}

// Two objects: a fan polygon of 4 corners with a material, and a plain triangle list.
std::string WriteModel(const std::string& name) {
  TGLFreeForm form;
  auto* fan = new TMeshObject(&form.MeshObjects());
  // The quotes in the name are there to be escaped: the report has to print them as \" to stay
  // valid JSON.
  fan->SetName("Lid \"top\"");
  fan->SetMode(moFaceGroups);
  // Since y is twice x, the corners are (0, 0, -1), (1, 2, -1), (1, 2, -1) and (0, 0, -1). Two
  // pairs coincide and the fan covers no area, yet its vertices and triangles still count in the
  // figures.
  for (float x : {0.f, 1.f, 1.f, 0.f}) fan->Vertices().AppendXYZ(x, x * 2, -1);
  auto* group = new TFGVertexIndexList(&fan->FaceGroups());
  group->SetMode(fgTriangleFan);
  group->SetMaterialName("Wood");
  // A fan of n indices makes n - 2 triangles, so these four give two.
  for (int i : {0, 1, 2, 3}) group->AddIndex(i);
  auto* list = new TMeshObject(&form.MeshObjects());
  // This object gets neither a mode nor face groups: its three vertices in order are its one
  // triangle. Its x of -2 and its z of 3 push the bounds past those of the fan.
  for (float z : {0.f, 1.f, 3.f}) list->Vertices().AppendXYZ(-2, 0, z);
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;  // test processes run side by side
  form.SaveModelFile(path);
  return path;
}

TEST(Kvmesh, PrintsTheFiguresOfAGeneratedFile) {
  const std::string path = WriteModel("kvmesh_model.glsm");
  std::string out;
  ASSERT_EQ(RunKvmesh(path, out), 0) << out;
  // The figures are totals over both objects: 2 + 1 triangles, 4 + 3 vertices, and bounds that
  // take -2 and 3 from the list, -1 and the y of 2 from the fan. The comma after a count is part
  // of the match, so that 2 does not also match 20.
  for (const char* expected : {"\"faces\": 2,", "\"triangles\": 3,", "\"vertices\": 7,", "\"meshObjects\": 2,",
                               "\"materials\": 1,", "\"bboxMin\": [-2, 0, -1]", "\"bboxMax\": [1, 2, 3]",
                               "\"name\": \"Lid \\\"top\\\"\"", "\"mode\": \"triangleFan\"", "\"material\": \"Wood\""})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  std::remove(path.c_str());
}

TEST(Kvmesh, RefusesADamagedFileNamingIt) {
  const std::string path = WriteModel("kvmesh_damaged.glsm");
  std::string bytes;
  {
    // The inner block closes the input stream before the same path is truncated and rewritten.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Only the first half of the bytes goes back. The stream is a temporary, closed at the end of
  // the statement, so the shortened file is on disk before kvmesh opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size() / 2));
  std::string out;
  EXPECT_EQ(RunKvmesh(path, out), 1);
  EXPECT_NE(out.find(path), std::string::npos) << out;
  std::remove(path.c_str());
}

TEST(Kvmesh, WritesAModelInAnotherFormatAndRefusesOneThatOnlyReads) {
  const std::string in = ::testing::TempDir() + std::to_string(getpid()) + "_kvmesh_pyramid.obj";
  // The base quad splits into two triangles and the four sides add one each, which gives the six
  // expected of the STL file. The apex at z = -4 sets the lower bound.
  std::ofstream(in) << "v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 0\nv 1 1 -4\nf 1 2 3 4\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n";
  // The ending picks the format: the .md2 name leads to the TGLMD2VectorFile named in the refusal
  // below.
  const std::string stl = in + ".stl", md2 = in + ".md2";
  std::string out;
  ASSERT_EQ(RunCommand(std::string(KVMESH_EXE) + " --write '" + stl + "' '" + in + "' 2>&1", out), 0) << out;
  EXPECT_EQ(out, "");
  // A successful write prints nothing, so the result is judged by reading the new file back.
  ASSERT_EQ(RunKvmesh(stl, out), 0) << out;
  for (const char* expected : {"\"triangles\": 6,", "\"bboxMin\": [0, 0, -4]", "\"bboxMax\": [2, 3, 0]"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  EXPECT_EQ(RunCommand(std::string(KVMESH_EXE) + " --write '" + md2 + "' '" + in + "' 2>&1", out), 1);
  EXPECT_NE(out.find(md2 + ": TGLMD2VectorFile cannot write model files"), std::string::npos) << out;
  // The refusal must come without leaving an output file behind, which is also why only two files
  // are removed below.
  EXPECT_FALSE(std::ifstream(md2).good());
  std::remove(in.c_str());
  std::remove(stl.c_str());
}

TEST(Kvmesh, GivesTheSameFiguresWhicheverFolderItStartsIn) {
  const std::string root = ::testing::TempDir() + std::to_string(getpid()) + "_kvmesh_folders";
  std::filesystem::create_directories(root + "/models");
  std::ofstream(root + "/models/box.obj") << "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n";
  std::ofstream(root + "/models/box.mtl") << "newmtl Red\nKd 1 0 0\nmap_Kd red.bmp\n";
  // A 1 x 1 picture, 24 bits a pixel: the material is textured only when its file was found.
  const unsigned char bmp[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 255, 0};
  std::ofstream(root + "/models/red.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  std::vector<std::string> reports;
  // The same model is named relative to a parent folder, by its bare name and by its full path.
  // Only in the second run is the current folder the one holding box.mtl and red.bmp, so the
  // others find them only by way of the model's own folder.
  for (const auto& [folder, file] : std::vector<std::pair<std::string, std::string>>{
           {root, "models/box.obj"}, {root + "/models", "box.obj"}, {"/", root + "/models/box.obj"}}) {
    std::string out;
    // The cd affects only the command's own shell, not the test process. KVMESH_EXE has to be an
    // absolute path, as it is run from three different folders.
    ASSERT_EQ(RunCommand("cd '" + folder + "' && " + KVMESH_EXE + " '" + file + "' 2>&1", out), 0) << out;
    reports.push_back(out.substr(out.find("\"class\"")));  // all but the file name as given
  }
  // Equality alone would also hold if all three runs missed the texture, so the first report is
  // checked for having found it.
  EXPECT_NE(reports[0].find("\"texturedMaterials\": 1,"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(reports[0], reports[2]);
  std::filesystem::remove_all(root);
}

TEST(Kvmesh, HelpIsNoFileNameAndOtherOptionsAreRefused) {
  std::string out;
  // Standard error is thrown away here, so the help text must arrive on standard output.
  EXPECT_EQ(RunCommand(std::string(KVMESH_EXE) + " --help 2>/dev/null", out), 0);
  EXPECT_TRUE(out.starts_with("usage: kvmesh FILE")) << out;
  // A wrong option exits with 2, apart from the 1 given for a file that is refused.
  EXPECT_EQ(RunCommand(std::string(KVMESH_EXE) + " --bogus 2>&1", out), 2);
  EXPECT_TRUE(out.starts_with("kvmesh: unknown option --bogus\nusage: kvmesh FILE")) << out;
}

// A 3DS material naming a texture that is not there is enabled, but not counted as textured; the
// figures count what a load left out.
// Corners beyond the floats or not numbers, written or made by transforms, are refused naming the
// file, or left out: bounds are printed as numbers or not at all.
TEST(Kvmesh, NeverPrintsBoundsThatAreNotNumbers) {
  // The inputs reach bad numbers by different ways: nan as written, 1e39 beyond the largest float
  // (about 3.4e38), and two nested scales of 1e30 that multiply to 1e60 although each fits a
  // float.
  const std::pair<const char*, const char*> files[] = {
      {"corners.tin", "t 0 0 0 1 0 0 0 1 0\nt nan 0 0 1 nan 0 0 1 nan\nt 1e39 0 0 0 -1e39 0 0 0 1\n"},
      {"numbers.tin", "t nan nan nan nan nan nan nan nan nan\n"},
      {"chain.wrl",
       "#VRML V1.0 ascii\nSeparator { Transform { scaleFactor 1e30 1e30 1e30 } Separator {\n"
       "Transform { scaleFactor 1e30 1e30 1e30 rotation 0 0 1 1 } Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
       "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } } }\n"},
      {"points.wrl", "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 3e38 0 0, 0 nan 0 ] }\n"
                     "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n"},
  };
  for (const auto& [name, text] : files) {
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_kvmesh_" + name;
    std::ofstream(path) << text;
    std::string out;
    const int status = RunKvmesh(path, out);
    // Both outcomes are allowed: a load whose bounds are clean numbers, or exit status 1 with the
    // path in the message.
    if (status == 0) {
      // The search is confined to the bounds, as the letters of "nan" or "inf" may occur
      // elsewhere, for instance in a path. If "bboxMin" is missing, `from` is npos and the
      // assertion fails.
      const size_t from = out.find("\"bboxMin\""), to = out.find("\"animations\"");
      ASSERT_LT(from, to) << name << "\n" << out;
      const std::string bounds = out.substr(from, to - from);
      for (const char* word : {"inf", "nan", "INF", "NAN"}) EXPECT_EQ(bounds.find(word), std::string::npos) << name << "\n" << out;
    } else {
      EXPECT_EQ(status, 1) << name;
      EXPECT_NE(out.find(path), std::string::npos) << name << "\n" << out;
    }
    std::remove(path.c_str());
  }
}

TEST(Kvmesh, CountsFoundTexturesAndWhatALoadLeftOut) {
  const std::string root = ::testing::TempDir() + std::to_string(getpid()) + "_kvmesh_counts";
  std::filesystem::create_directories(root);
  test::TTestMesh cube = test::UnitCube();
  cube.materials = {{"Painted", {0, 1}}};
  std::ofstream(root + "/cube.3ds", std::ios::binary)
      << test::Scene(test::Material("Painted", {200, 100, 50}, 0, "missing.bmp") + cube.Write());
  // Points 1, 2, 3 and 5 all lie on the x axis, so the first face is dropped as a polygon without
  // area. The face 1 2 4 is the one triangle, and the l and p lines are the two skipped records.
  std::ofstream(root + "/drawing.obj") << "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 3 0 0\nf 1 2 3 5\nf 1 2 4\nl 1 4\np 2\n";
  // The length of 6 is given because the text holds zero bytes, at which a plain C string would
  // end. The first two bytes are the little-endian UTF-16 byte order mark.
  std::ofstream(root + "/wide.obj", std::ios::binary) << std::string("\xff\xfe#\0 \0", 6);
  const struct {
    std::string file;
    int status;
    std::vector<std::string> expected;
  } cases[] = {
      {"cube.3ds", 0, {"\"materials\": 1,", "\"texturedMaterials\": 0,"}},
      {"drawing.obj", 0, {"\"triangles\": 1,", "\"droppedPolygons\": 1,", "\"skippedRecords\": 2,"}},
      {"wide.obj", 1, {"wide.obj: the file is UTF-16 text (little-endian); model files are 8-bit text"}},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunKvmesh(root + "/" + c.file, out), c.status) << out;
    for (const std::string& expected : c.expected) EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kv
