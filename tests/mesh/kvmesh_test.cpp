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

namespace kv {
namespace {

// Runs kvmesh on `file`; returns its exit status, with stdout and stderr together in `out`.
int RunKvmesh(const std::string& file, std::string& out) {
  return RunCommand(std::string(KVMESH_EXE) + " '" + file + "' 2>&1", out);
}

// Two objects: a fan polygon of 4 corners with a material, and a plain triangle list.
std::string WriteModel(const std::string& name) {
  TGLFreeForm form;
  auto* fan = new TMeshObject(&form.MeshObjects());
  fan->SetName("Lid \"top\"");
  fan->SetMode(moFaceGroups);
  for (float x : {0.f, 1.f, 1.f, 0.f}) fan->Vertices().AppendXYZ(x, x * 2, -1);
  auto* group = new TFGVertexIndexList(&fan->FaceGroups());
  group->SetMode(fgTriangleFan);
  group->SetMaterialName("Wood");
  for (int i : {0, 1, 2, 3}) group->AddIndex(i);
  auto* list = new TMeshObject(&form.MeshObjects());
  for (float z : {0.f, 1.f, 3.f}) list->Vertices().AppendXYZ(-2, 0, z);
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;  // test processes run side by side
  form.SaveModelFile(path);
  return path;
}

TEST(Kvmesh, PrintsTheFiguresOfAGeneratedFile) {
  const std::string path = WriteModel("kvmesh_model.glsm");
  std::string out;
  ASSERT_EQ(RunKvmesh(path, out), 0) << out;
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
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size() / 2));
  std::string out;
  EXPECT_EQ(RunKvmesh(path, out), 1);
  EXPECT_NE(out.find(path), std::string::npos) << out;
  std::remove(path.c_str());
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
  for (const auto& [folder, file] : std::vector<std::pair<std::string, std::string>>{
           {root, "models/box.obj"}, {root + "/models", "box.obj"}, {"/", root + "/models/box.obj"}}) {
    std::string out;
    ASSERT_EQ(RunCommand("cd '" + folder + "' && " + KVMESH_EXE + " '" + file + "' 2>&1", out), 0) << out;
    reports.push_back(out.substr(out.find("\"class\"")));  // all but the file name as given
  }
  EXPECT_NE(reports[0].find("\"texturedMaterials\": 1,"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(reports[0], reports[2]);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kv
