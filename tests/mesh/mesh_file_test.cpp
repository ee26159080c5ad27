// The model-format registry and the glsm mesh file: lookups by extension, the exact archive bytes,
// round trips, and damaged or hostile files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "mesh/base_mesh.h"
#include "mesh/formats/glsm_file.h"
#include "mesh/morph_target.h"
#include "platform/streams.h"
#include "support/model_bytes.h"

namespace kv {
namespace {

// Each byte becomes two upper-case digits with one space between bytes and none at the end, so
// 0x80 then 0x3F gives "80 3F". The loop takes bytes as unsigned char because a signed 0x80 would
// be negative, and its shifted value would index before the digit table.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A format that reads nothing and cannot write.
class TReadOnlyTestFormat : public TVectorFile {
  KV_CLASS(TReadOnlyTestFormat)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream&) override {}
};
KV_CLASS_IMPL(TReadOnlyTestFormat, TVectorFile)

// A format that makes a mesh object, then runs out of memory.
class TOutOfMemoryTestFormat : public TVectorFile {
  KV_CLASS(TOutOfMemoryTestFormat)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream&) override {
    // The constructor adds the object to the owner's list, so the mesh is already partly filled
    // when the exception leaves this method. That gives the loader something to clear away.
    new TMeshObject(&Owner()->MeshObjects());
    throw std::bad_alloc();
  }
};
KV_CLASS_IMPL(TOutOfMemoryTestFormat, TVectorFile)

// A mesh object named "A" with the one vertex (1, 2, 3) and nothing else.
TMeshObject* OneVertexMesh(TMeshObjectList& list) {
  // Passing the list to the constructor puts the object in it. The returned pointer is only for
  // further set-up, and callers do not delete it.
  auto* mesh = new TMeshObject(&list);
  mesh->SetName("A");
  mesh->Vertices().AppendXYZ(1, 2, 3);
  return mesh;
}

TEST(ModelFormatRegistry, FindsClassesByExtensionOrNamesWhatIsMissing) {
  TVectorFileFormatsList& registry = ModelFormatRegistry();
  EXPECT_EQ(registry.ClassForFileName("data\\model.GLSM"), TGLGLSMVectorFile::StaticClass());
  EXPECT_EQ(registry.ClassForFileName("model.glsm"), TGLGLSMVectorFile::StaticClass());
  EXPECT_EQ(registry.ClassForFileName("model.gLsM"), TGLGLSMVectorFile::StaticClass());
  // Both slash and backslash end a directory name. Only what follows the last dot of the file name
  // counts, so neither ".obj", ".x" nor ".tar" is taken for the extension.
  EXPECT_EQ(registry.ClassForFileName("dir.obj/sub.x\\model.tar.glsm"), TGLGLSMVectorFile::StaticClass());
  // Extensions that only begin or end like a registered one, or are as long with other letters.
  for (const char* other : {"gls", "glsmx", "lsm", "glsn", "glsm\xA0", "glsm\x01"})
    EXPECT_EQ(registry.ClassForExtension(other), nullptr) << other;
  // The message quotes the extension as written and then in upper case after "GLFile". In
  // "dir.glsm/model" the dot belongs to the directory, so the extension is empty even though a
  // registered one appears in the path.
  const struct {
    const char* fileName;
    const char* message;
  } unknown[] = {
      {"model", "Unknown file extension (), maybe you forgot to add the support unit to your uses? (GLFile?)"},
      {"x.Foo", "Unknown file extension (Foo), maybe you forgot to add the support unit to your uses? (GLFileFOO?)"},
      {"dir.glsm/model", "Unknown file extension (), maybe you forgot to add the support unit to your uses? (GLFile?)"},
  };
  for (const auto& c : unknown) {
    try {
      registry.ClassForFileName(c.fileName);
      // Reached only if the lookup returns instead of throwing. It records the failure and lets
      // the remaining names run.
      ADD_FAILURE() << c.fileName;
    } catch (const EInvalidVectorFile& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ModelFormatRegistry, ALaterRegistrationOfAnExtensionWins) {
  // The registry is shared by the whole test program and entries are not removed here, so the
  // extensions used must be ones no other test looks up.
  RegisterModelFormat("KvRegistryTest", "first", TGLGLSMVectorFile::StaticClass());
  RegisterModelFormat("kvregistrytest", "second", TReadOnlyTestFormat::StaticClass());
  EXPECT_EQ(ModelFormatRegistry().ClassForExtension("KVREGISTRYTEST"), TReadOnlyTestFormat::StaticClass());
  EXPECT_EQ(ModelFormatRegistry().Formats().back().Extension, "kvregistrytest");
  // The two classes come in the opposite order to the first pair, so the result can only follow
  // from the order of registration, not from a preference for one class.
  RegisterModelFormat("KvT", "first", TReadOnlyTestFormat::StaticClass());
  RegisterModelFormat("kvt", "second", TGLGLSMVectorFile::StaticClass());
  EXPECT_EQ(ModelFormatRegistry().ClassForExtension("kVT"), TGLGLSMVectorFile::StaticClass());
}

TEST(MeshFile, WritesTheExactArchiveBytes) {
  TMeshObjectList list;
  OneVertexMesh(list);
  // An integer here is 02 and one byte, and a string is 06, its length and its characters: 0B is
  // the 11 letters of "TMeshObject". Each vector list gives its version, count and item size, so
  // 0C is three 4-byte floats and appears even when the list is empty. Floats are little-endian:
  // 00 00 80 3F is 1.0.
  const std::string expected =
      "02 00 01 06 0B 54 4D 65 73 68 4F 62 6A 65 63 74 "  // list version 0, begin, "TMeshObject"
      "02 01 06 01 41 "                                   // base record version 1, Name "A"
      "02 00 02 01 02 0C 00 00 80 3F 00 00 00 40 00 00 40 40 02 00 "  // Vertices
      "02 00 02 00 02 0C 02 00 "                          // Normals (empty)
      "09 "                                               // Visible
      "02 02 02 00 02 00 02 0C 02 00 "                    // version 2, TexCoords
      "02 00 02 00 02 08 "                                // LightmapTexCoords
      "02 00 02 00 02 10 02 00 "                          // Colors
      "02 00 01 00 "                                      // FaceGroups (empty list)
      "02 00 02 01 00 02 00 02 02 02 01 "                 // Mode, options size and byte, no extra lists, sets 2 and 1
      "00";                                               // list end
  EXPECT_EQ(Hex(list.SaveArchiveToString()), expected);
}

// Every kind of mesh object and face group, saved, read back and saved again.
TEST(MeshFile, SaveLoadSaveIsIdentical) {
  TMeshObjectList list;
  // Hidden is not the default, so the flag checked on the copy must have come from the archive.
  OneVertexMesh(list)->SetVisible(false);
  auto* mesh = new TMorphableMeshObject(&list);
  mesh->SetName("Morph");
  mesh->SetMode(moFaceGroups);
  mesh->SetRenderingOptions(roGroupByMaterial);
  mesh->SetBinormalTexCoordSet(5);
  for (int i = 0; i < 4; ++i) mesh->Vertices().AppendXYZ(float(i), 1, 2);
  mesh->ExtraTexCoordList(1).AppendPointXYZ(1, 2, 3);
  auto* plain = new TFGVertexIndexList(&mesh->FaceGroups());
  plain->SetMaterialName("Skin");
  plain->SetLightmapIndex(3);
  plain->SetMode(fgTriangleFan);
  for (int i : {0, 1, 2, 3}) plain->AddIndex(i);
  auto* separate = new TFGVertexNormalTexIndexList(&mesh->FaceGroups());
  separate->AddCorner(0, 0, 0);
  auto* own = new TFGIndexTexCoordList(&mesh->FaceGroups());
  own->AddCorner(2, 0.5f, 0.25f);
  auto* target = new TMeshMorphTarget(&mesh->MorphTargets());
  target->SetName("frame0");
  target->Vertices().AppendXYZ(4, 5, 6);
  OneVertexMesh(list);  // a second TMeshObject: its class is written as index 0

  const std::string saved = list.SaveArchiveToString();
  // The first "TMeshObject" takes up bytes 5 to 15, so a search from 20 passes it and would find
  // the name if the third object spelt it out again. "TMorphableMeshObject" does not contain that
  // text.
  EXPECT_EQ(saved.find("TMeshObject", 20), std::string::npos);
  TMeshObjectList copy;
  copy.LoadArchiveFromString(saved);
  EXPECT_EQ(copy.SaveArchiveToString(), saved);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_FALSE(copy[0]->Visible());
  auto* read = dynamic_cast<TMorphableMeshObject*>(copy[1]);
  ASSERT_NE(read, nullptr);
  // Owners do not show in the archive bytes, so the comparison above cannot cover them. Each
  // object read must point to the new list that holds it, not to the source's.
  EXPECT_EQ(read->Owner(), &copy);
  EXPECT_EQ(read->RenderingOptions(), roGroupByMaterial);
  EXPECT_EQ(read->BinormalTexCoordSet(), 5);
  EXPECT_EQ(read->TangentTexCoordSet(), 1);
  auto* group = dynamic_cast<TFGVertexIndexList*>(read->FaceGroups().FaceGroupAt(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Owner(), &read->FaceGroups());
  EXPECT_EQ(group->OwnerMeshObject(), read);
  EXPECT_EQ(group->LightmapIndex(), 3);
  EXPECT_EQ(group->MaterialName(), "Skin");
  // A fan of four indices makes 4 - 2 = 2 triangles. As separate triangles they would make only
  // one, so this also shows that the mode was restored.
  EXPECT_EQ(group->TriangleCount(), 2);
  EXPECT_EQ(read->MorphTargets().TargetAt(0)->Owner(), &read->MorphTargets());
}

TEST(MeshFile, AVersionZeroMeshObjectKeepsItsDefaults) {
  // Base record version 0 (no Visible), mesh object version 0 (no lightmap coordinates, no extras).
  TMeshObjectList list;
  OneVertexMesh(list)->SetVisible(false);
  std::string bytes = list.SaveArchiveToString();
  // The literal is split because "\x01A" would be read as the single escape 0x1A.
  const std::string base1 = std::string("\x02\x01\x06\x01" "A", 5);
  // The explicit length is needed because the new version byte is zero, which would otherwise end
  // the string after one byte.
  bytes.replace(bytes.find(base1), 2, "\x02\x00", 2);
  // Offset 40 is the last byte of Vertices. Normals follows at 41 to 48 without any 08, so the
  // first match is the Visible byte at 49.
  bytes.erase(bytes.find('\x08', 40), 1);  // the Visible byte (false)
  const size_t version2 = bytes.find(std::string("\x02\x02\x02\x00", 4));
  bytes[version2 + 1] = 0;
  const size_t lightmap = bytes.find(std::string("\x02\x00\x02\x00\x02\x08", 6));
  bytes.erase(lightmap, 6);
  // The last byte is the 00 that ends the list and must stay. The six before it are 02 00, 02 02
  // and 02 01.
  bytes.erase(bytes.size() - 7, 6);  // extra count and the two sets
  TMeshObjectList read;
  read.LoadArchiveFromString(bytes);
  EXPECT_TRUE(read[0]->Visible());
  EXPECT_EQ(read[0]->LightmapTexCoords().Count(), 0);
  EXPECT_EQ(read[0]->BinormalTexCoordSet(), 2);
  EXPECT_EQ(read[0]->TangentTexCoordSet(), 1);
}

TEST(MeshFile, ListsCreateOnlyTheirOwnItemClasses) {
  TPersistentObjectList generic;
  generic.AppendItem(new TMeshObject);
  const std::string archive = generic.SaveArchiveToString();
  TPersistentObjectList anyClass;  // the generic list takes any registered persistent class
  anyClass.LoadArchiveFromString(archive);
  EXPECT_EQ(anyClass.Count(), 1);
  // These items were made without an owning list, so the test frees them through the generic lists
  // itself.
  anyClass.ClearAndFreeItems();
  generic.ClearAndFreeItems();
  TFaceGroups groups;
  try {
    groups.LoadArchiveFromString(archive);
    FAIL() << "a mesh object read into a face-group list";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Broken ObjectList archive: TMeshObject is not a TFaceGroup");
  }
  EXPECT_EQ(groups.Count(), 0);
}

TEST(MeshFile, EveryTruncationIsAnError) {
  TMeshObjectList list;
  auto* mesh = OneVertexMesh(list);
  mesh->SetMode(moFaceGroups);
  new TFGVertexIndexList(&mesh->FaceGroups());
  const std::string bytes = list.SaveArchiveToString();
  // The longest prefix lacks only the final list end, so even that one missing byte must be
  // noticed. The face group makes some cuts fall inside a nested list.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMeshObjectList read;
    EXPECT_THROW(read.LoadArchiveFromString(bytes.substr(0, n)), Exception) << n;
  }
}

TEST(FreeFormLoading, ReadsByExtensionFromStreamsAndFiles) {
  TGLFreeForm source;
  OneVertexMesh(source.MeshObjects());
  TStringStream stream;
  source.SaveModelStream("saved.GLSM", stream);
  // Saving leaves the position at the end of the stream, where a load would find nothing to read.
  stream.SetPosition(0);
  TGLFreeForm form;
  form.LoadModelStream("Data\\Model.glsm", stream);
  EXPECT_EQ(form.LastLoadedFilename(), "Data\\Model.glsm");
  ASSERT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(form.MeshObjects()[0]->Vertices()[0], (TAffineVector3f{1, 2, 3}));

  // The process id keeps test programs running at the same time from sharing one file.
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_mesh_file_test.glsm";
  source.SaveModelFile(path);
  TGLFreeForm fromFile;
  fromFile.LoadModelFile(path);
  EXPECT_EQ(fromFile.MeshObjects().SaveArchiveToString(), source.MeshObjects().SaveArchiveToString());
  fromFile.AppendModelFile(path);
  EXPECT_EQ(fromFile.MeshObjects().Count(), 2);
  std::remove(path.c_str());
}

TEST(FreeFormLoading, AnUnknownExtensionLeavesTheMeshAsItWas) {
  TGLFreeForm form;
  OneVertexMesh(form.MeshObjects());
  TStringStream stream("whatever");
  // The extension has to be looked up before the mesh is cleared or the file name recorded, or the
  // checks below would fail.
  EXPECT_THROW(form.LoadModelStream("a.xyz", stream), EInvalidVectorFile);
  EXPECT_EQ(form.MeshObjects().Count(), 1);
  EXPECT_EQ(form.LastLoadedFilename(), "");
}

TEST(FreeFormLoading, BadIndicesAreRefusedNamingTheFileAndNothingIsKept) {
  // Whatever the mesh object's mode: silhouettes read the face groups of every object.
  for (auto [mode, bad] : {std::pair{moFaceGroups, 5}, std::pair{moTriangles, 5}, std::pair{moFaceGroups, -1}}) {
    TGLFreeForm source;
    TMeshObject* mesh = OneVertexMesh(source.MeshObjects());
    mesh->SetMode(mode);
    auto* group = new TFGVertexIndexList(&mesh->FaceGroups());
    // The one vertex has index 0, so only the third entry is wrong, which is why the message says
    // "index 2". The -1 case fails if only the upper bound is checked.
    for (int i : {0, 0, bad}) group->AddIndex(i);
    // Saving accepts the bad index without complaint, so the refusal has to come from the load.
    TStringStream stream(source.MeshObjects().SaveArchiveToString());
    TGLFreeForm form;
    try {
      form.LoadModelStream("broken.glsm", stream);
      ADD_FAILURE() << "index " << bad << " of 1 vertex accepted";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find("index 2 is " + std::to_string(bad)), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("broken.glsm"), std::string::npos) << e.what();
    }
    EXPECT_EQ(form.MeshObjects().Count(), 0);
    EXPECT_EQ(form.LastLoadedFilename(), "");
  }
}

TEST(FreeFormLoading, CoordinatesThatAreNoFiniteNumbersAreRefusedNamingTheFile) {
  // Whichever reader: as the file writes them, or as its transforms make them.
  const std::string chain = "#VRML V1.0 ascii\nSeparator { Transform { scaleFactor 1e30 1e30 1e30 }\n"
                            "Separator { Transform { scaleFactor 1e30 1 1 }\n"
                            "Coordinate3 { point [ 1 1 1, 2 1 1, 1 2 1 ] } IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } } }\n";
  // The largest float is about 3.4e38, so -1e39 reads as -inf. In the chain the x scales multiply
  // to 1e60 and overflow, while y and z stay at 1e30. Vertices are counted from 0 across the mesh:
  // the second corner of the second .tin triangle is 3 + 1 = 4.
  const struct {
    const char *name, *text, *vertex;
  } cases[] = {
      {"huge.tin", "t 0 0 0 1 0 0 0 1 0\nt 0 0 0 -1e39 0 0 0 1 0\n", "vertex 4 is (-inf, 0, 0)"},
      {"chain.wrl", chain.c_str(), "vertex 0 is (inf, 1e+30, 1e+30)"},
      {"huge.obj", "v 0 0 0\nv 0 -1e39 0\nv 0 1 0\nf 1 2 3\n", "vertex 1 is (0, -inf, 0)"},
  };
  for (const auto& c : cases) {
    TGLFreeForm form;
    test::ExpectRefused([&] { test::LoadModelBytes(form, c.text, c.name); }, c.name, c.vertex, c.name);
    EXPECT_EQ(form.MeshObjects().Count(), 0) << c.name;
  }
}

TEST(FreeFormLoading, RunningOutOfMemoryIsAReadErrorNamingTheFile) {
  RegisterModelFormat("kvoutofmemory", "out of memory", TOutOfMemoryTestFormat::StaticClass());
  TGLFreeForm form;
  TStringStream stream("whatever");
  test::ExpectRefused([&] { form.LoadModelStream("huge.kvoutofmemory", stream); }, "bad_alloc", "Out of memory while reading",
                      "huge.kvoutofmemory");
  // The format had already added one object before it threw, so a count of zero means the partial
  // result was dropped.
  EXPECT_EQ(form.MeshObjects().Count(), 0);
}

TEST(FreeFormLoading, WritingThroughAReadOnlyFormatFails) {
  RegisterModelFormat("kvreadonly", "read only", TReadOnlyTestFormat::StaticClass());
  TGLFreeForm form;
  TStringStream stream;
  // The format overrides only loading, so the save ends in the inherited behaviour, which must
  // throw rather than leave an empty stream behind as if it had worked.
  EXPECT_THROW(form.SaveModelStream("x.kvreadonly", stream), Exception);
}

}  // namespace
}  // namespace kv
