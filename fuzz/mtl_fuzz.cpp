// Feeds arbitrary bytes as the material library of an OBJ model, as a game folder holds them: a
// fixed model naming the library and three materials is loaded into a free form with a material
// library (missing textures ignored). A refusal must be our own error naming a file of the folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/material/material_library.h"
#include "fuzz_support.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/built_in_formats.h"
#include "platform/content_path.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path made = "/tmp/kv_mtl_fuzz_" + std::to_string(::getpid());
    std::filesystem::create_directories(made);
    const std::string model = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                              "usemtl a\nf 1/1 2/2 3/3\nusemtl b\nf 1 3 2\nusemtl Default\nf 2 1 3\n";
    if (!kv::WriteInputFile(made / "m.obj", reinterpret_cast<const uint8_t*>(model.data()), model.size())) std::abort();
    kv::RegisterBuiltInModelFormats();
    kv::SetGameFolder(made.string());
    return made;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& folder = Folder();
  if (!kv::WriteInputFile(folder / "m.mtl", data, size)) return 0;
  kv::TGLMaterialLibrary library;
  kv::TGLFreeForm form;
  form.SetMaterialLibrary(&library);
  form.SetIgnoreMissingTextures(true);
  try {
    form.LoadModelFile((folder / "m.obj").string());
  } catch (const kv::Exception& e) {
    kv::ExpectErrorNaming(e, folder.string());  // the model's or the library's path
  }
  return 0;
}
