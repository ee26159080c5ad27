// kvmesh FILE: loads a model file by its extension into an actor (so animated formats report their
// animations) with a material library, the
// file's folder standing for the game folder (files the model names resolve inside it; missing
// textures are ignored), and prints what was read as JSON on stdout. kvmesh --formats: the registered extensions, one per line with their description.
// Exit status 0 on success, 1 when the file cannot be read (the message, naming the file, on stderr),
// 2 for a usage error.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "mesh/actor.h"
#include "mesh/formats/built_in_formats.h"
#include "platform/content_path.h"
#include "model_report.h"

int main(int argc, char** argv) {
  using namespace kv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvmesh FILE | kvmesh --formats\n");
    return 2;
  }
  RegisterBuiltInModelFormats();
  const std::string argument = argv[1];
  if (argument == "--formats") {
    for (const TVectorFileFormat& format : ModelFormatRegistry().Formats())
      std::printf("%s\t%s\n", format.Extension.c_str(), format.Description.c_str());
    return 0;
  }
  try {
    // By its absolute path, the model's folder is the game folder whatever the current folder is.
    const std::filesystem::path model = std::filesystem::absolute(argument);
    SetGameFolder(model.parent_path().string());
    TGLMaterialLibrary library;
    TGLActor mesh;
    mesh.SetMaterialLibrary(&library);
    mesh.SetIgnoreMissingTextures(true);
    mesh.LoadModelFile(model.string());
    std::fputs(ModelReportJson(argument, mesh).c_str(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmesh: %s: %s\n", argument.c_str(), e.what());
    return 1;
  }
}
