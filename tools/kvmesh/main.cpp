// kvmesh FILE: loads a model file by its extension into an actor (so animated formats report their
// animations) with a material library, the file's folder standing for the game folder (files the
// model names resolve inside it; missing textures are ignored), and prints what was read as JSON on
// stdout. kvmesh --formats: the registered extensions, one per line with their description.
// kvmesh --write OUT IN: loads IN into a free form the same way and saves its mesh objects to OUT in
// the format of OUT's extension, which must be one that writes (docs/kvmesh.md).
// Exit status 0 on success, 1 when a file cannot be read or written (the message, naming the file,
// on stderr), 2 for a usage error. kvmesh --help: the usage on stdout.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "mesh/actor.h"
#include "mesh/formats/built_in_formats.h"
#include "platform/content_path.h"
#include "platform/memory_reuse.h"
#include "model_report.h"

namespace {

using namespace kv;

// Loads `fileName` into `mesh` as the reports and conversions read it: the file's folder stands for
// the game folder, with a material library, missing textures ignored.
void LoadModel(TGLBaseMesh& mesh, TGLMaterialLibrary& library, const std::string& fileName) {
  // By its absolute path, the model's folder is the game folder whatever the current folder is.
  const std::filesystem::path model = std::filesystem::absolute(fileName);
  SetGameFolder(model.parent_path().string());
  mesh.SetMaterialLibrary(&library);
  mesh.SetIgnoreMissingTextures(true);
  mesh.LoadModelFile(model.string());
}

// Reads `in` and writes its mesh objects to `out`; the output format is checked before reading.
int WriteModel(const std::string& out, const std::string& in) {
  TGLMaterialLibrary library;
  TGLFreeForm mesh;
  try {
    const TClassInfo* format = ModelFormatRegistry().ClassForFileName(out);
    const std::unique_ptr<TObject> probe(format->Create(&mesh));
    if (!(static_cast<TVectorFile*>(probe.get())->SupportedAccess() & dfcWrite))
      throw EInvalidVectorFile(std::string(format->Name) + " cannot write model files");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmesh: %s: %s\n", out.c_str(), e.what());
    return 1;
  }
  try {
    LoadModel(mesh, library, in);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmesh: %s: %s\n", in.c_str(), e.what());
    return 1;
  }
  try {
    mesh.SaveModelFile(out);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmesh: %s: %s\n", out.c_str(), e.what());
    return 1;
  }
}

constexpr const char* kUsage = "usage: kvmesh FILE | kvmesh --formats | kvmesh --write OUT IN | kvmesh --help\n";

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemoryForReuse();
  RegisterBuiltInModelFormats();
  if (argc == 4 && std::string(argv[1]) == "--write") return WriteModel(argv[2], argv[3]);
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string argument = argv[1];
  if (argument == "--help" || argument == "-h") {
    std::fputs(kUsage, stdout);
    std::fputs("  FILE             prints what the model file holds, as JSON\n"
               "  --formats        lists the model formats read, one extension and description a line\n"
               "  --write OUT IN   reads IN and writes its mesh objects to OUT, in the format of its extension\n",
               stdout);
    return 0;
  }
  // Any other option is a mistake, not a file name.
  if (argument.starts_with("-") && argument != "--formats") {
    std::fprintf(stderr, "kvmesh: unknown option %s\n%s", argument.c_str(), kUsage);
    return 2;
  }
  if (argument == "--formats") {
    for (const TVectorFileFormat& format : ModelFormatRegistry().Formats())
      std::printf("%s\t%s\n", format.Extension.c_str(), format.Description.c_str());
    return 0;
  }
  try {
    TGLMaterialLibrary library;
    TGLActor mesh;
    LoadModel(mesh, library, argument);
    std::fputs(ModelReportJson(argument, mesh).c_str(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmesh: %s: %s\n", argument.c_str(), e.what());
    return 1;
  }
}
