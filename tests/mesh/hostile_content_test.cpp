// Model files made to cost far more than their size: a picture named by many materials, an MD5
// animation of empty frames, an MS3D triangle named again and again, a 3DS file of many small
// materials. Each is read within its memory bound (the heap's peak over the read) or refused with
// a message naming the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "mesh/actor.h"
#include "mesh/base_mesh.h"
#include "platform/content_path.h"
#include "platform/memory_peak.h"
#include "platform/streams.h"
#include "support/skeletal_shapes.h"
#include "support/tds_test_writer.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMegabyte = int64_t(1) << 20;

// A 24-bit BMP of `side` x `side` pixels.
std::string Bmp(int side) {
  TBitmap picture(side, side, TPixelFormat::pf24bit);
  for (int y = 0; y < side; ++y) picture.ScanLine(y)[0] = uint8_t(y);
  TMemoryStream stream;
  picture.SaveToStream(stream);
  return stream.Bytes();
}

// An OBJ model of one triangle per material, each material's MTL section naming the picture
// big.bmp beside the model in one of the spellings of that file.
std::string ObjOfMaterials(int materials, const std::string& mtl) {
  std::string obj = "mtllib " + mtl + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int m = 0; m < materials; ++m) obj += "usemtl m" + std::to_string(m) + "\nf 1 2 3\n";
  return obj;
}
std::string MtlOfMaterials(int materials) {
  static const char* const kSpellings[] = {"BIG.bmp", ".\\big.bmp", "x\\..\\Big.BMP"};
  std::string mtl;
  for (int m = 0; m < materials; ++m) mtl += "newmtl m" + std::to_string(m) + "\nmap_Kd " + kSpellings[m % 3] + "\n";
  return mtl;
}

// 3DS: `materials` materials, each named by a face group of one face of one mesh.
std::string TdsOfMaterials(int materials) {
  test::TTestMesh mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.faces = {{0, 1, 2}};
  std::string editor;
  for (int m = 0; m < materials; ++m) {
    const std::string name = "m" + std::to_string(m);
    editor += test::Material(name);
    mesh.materials.push_back({name, {0}});
  }
  return test::Scene(editor + mesh.Write());
}

class HostileContent : public ::testing::Test {
public:
  void SetUp() override {
    if (MemoryPeak().Kind != std::string("heap")) GTEST_SKIP() << "the heap's peak is weighed in sanitized builds only";
    root = fs::path(::testing::TempDir()) / ("hostile_content_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Models");
    SetGameFolder(root.string());
  }
  void TearDown() override {
    SetGameFolder(".");
    fs::remove_all(root);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(root / "Models" / name, std::ios::binary) << bytes;
  }
  // The heap's peak over `work` above what was held before it.
  static int64_t PeakOver(const std::function<void()>& work) {
    ResetMemoryPeak();
    const int64_t before = MemoryPeak().Bytes;
    work();
    return MemoryPeak().Bytes - before;
  }

  fs::path root;
};

struct THostileFile {
  const char* Name;
  std::function<void(HostileContent&)> Write;  // writes the files into Models/
  std::function<void()> Read;                  // reads them as a game would
  int64_t Bound = 0;                           // the heap's peak allowed over the read, or
  const char* Refusal = nullptr;               // what the message it is refused with says,
  const char* Named = nullptr;                 // and the file it names
};

// Twenty times the file's bytes, and some room for what any read of a model takes (a game allows
// 100 MB; the files here are small enough for the readers as they were to pass far beyond this).
int64_t Bound20x(const std::string& bytes) { return 20 * int64_t(bytes.size()) + 16 * kMegabyte; }

// The picture a library material's texture holds.
const TGraphic* PictureOf(TGLLibMaterial& material) {
  auto* image = dynamic_cast<TGLPictureImage*>(material.Material()->Texture()->Image());
  return image ? image->Picture()->Graphic() : nullptr;
}

// Reads Models/<file> of the game folder into `mesh` (appended when `append`), named as a game
// names it.
void ReadInto(TGLBaseMesh& mesh, const std::string& file, bool append = false) {
  TFileStream stream((fs::path(GameContentPaths().Root()) / "Models" / file).string(), fmOpenRead);
  if (append)
    mesh.AppendModelStream("Models\\" + file, stream);
  else
    mesh.LoadModelStream("Models\\" + file, stream);
}

void ReadModel(const std::string& file) {
  TGLMaterialLibrary library;
  TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  ReadInto(form, file);
}

TEST_F(HostileContent, EachFileIsReadWithinItsBoundOrRefusedNamingIt) {
  const int pictureSide = 1024;
  const std::string ms3d = test::shapes::MS3DRepeatedTriangle(8);
  const std::string tds = TdsOfMaterials(20000);
  // One material of the picture costs its decode; 32 of them, within a model and across two
  // models with libraries sharing their pictures, cost the same within a fifth.
  Write("big.bmp", Bmp(pictureSide));
  Write("one.obj", ObjOfMaterials(1, "one.mtl"));
  Write("one.mtl", MtlOfMaterials(1));
  const int64_t oneMaterial = PeakOver([] { ReadModel("one.obj"); });
  ASSERT_GT(oneMaterial, int64_t(pictureSide) * pictureSide * 3);

  const THostileFile files[] = {
      {"a picture named by 32 materials of two models",
       [](HostileContent& t) {
         t.Write("many.obj", ObjOfMaterials(16, "many.mtl"));
         t.Write("many.mtl", MtlOfMaterials(16));
       },
       [] {
         TGLMaterialLibrary first, second;
         second.SetPictures(first.SharedPictures());
         TGLFreeForm a, b;
         a.SetMaterialLibrary(&first);
         b.SetMaterialLibrary(&second);
         ReadInto(a, "many.obj");
         ReadInto(b, "many.obj");
         const TGraphic* shared = PictureOf(*first.Materials()->MaterialAt(0));
         ASSERT_NE(shared, nullptr);
         for (TGLMaterialLibrary* library : {&first, &second})
           for (int m = 0; m < library->Materials()->Count(); ++m)
             EXPECT_EQ(PictureOf(*library->Materials()->MaterialAt(m)), shared) << library->Materials()->MaterialAt(m)->Name();
       },
       oneMaterial * 6 / 5},
      {"an MD5 animation of empty frames",
       [](HostileContent& t) {
         t.Write("flat.md5mesh", test::shapes::MD5FlatJoints(1000));
         t.Write("still.md5anim", test::shapes::MD5EmptyFrames(1000, 4000));
       },
       [] {
         TGLActor actor;
         ReadInto(actor, "flat.md5mesh");
         ReadInto(actor, "still.md5anim", true);
       },
       0, "of 1000 joints leaves most of its joints unlisted", "Models\\still.md5anim"},
      {"an MS3D triangle named 524,280 times", [&](HostileContent& t) { t.Write("again.ms3d", ms3d); },
       [] { ReadModel("again.ms3d"); }, Bound20x(ms3d)},
      {"a 3DS file of 20,000 materials", [&](HostileContent& t) { t.Write("paints.3ds", tds); },
       [] { ReadModel("paints.3ds"); }, Bound20x(tds)},
  };
  for (const THostileFile& file : files) {
    SCOPED_TRACE(file.Name);
    file.Write(*this);
    std::string refusal;
    const int64_t peak = PeakOver([&] {
      try {
        file.Read();
      } catch (const Exception& e) {
        refusal = e.Message();
      }
    });
    if (file.Refusal) {
      EXPECT_NE(refusal.find(file.Refusal), std::string::npos) << refusal;
      EXPECT_NE(refusal.find(file.Named), std::string::npos) << refusal;
    } else {
      EXPECT_EQ(refusal, "");
      EXPECT_LE(peak, file.Bound) << "peak " << peak / kMegabyte << " MB";
    }
  }
}

}  // namespace
}  // namespace kv
