// kvmesh FILE: loads a model file by its extension into an actor (so animated formats report their
// animations) with a material library, the
// file's folder standing for the game folder (files the model names resolve inside it; missing
// textures are ignored), and prints what was read as JSON on stdout. kvmesh --formats: the registered extensions, one per line with their description.
// Exit status 0 on success, 1 when the file cannot be read (the message, naming the file, on stderr),
// 2 for a usage error.
#include <cstdio>
#include <exception>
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
    const size_t slash = argument.find_last_of('/');
    SetGameFolder(slash == std::string::npos ? "." : argument.substr(0, slash + 1));
    TGLMaterialLibrary library;
    TGLActor mesh;
    mesh.SetMaterialLibrary(&library);
    mesh.SetIgnoreMissingTextures(true);
    mesh.LoadModelFile(argument);
    std::fputs(ModelReportJson(argument, mesh).c_str(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmesh: %s: %s\n", argument.c_str(), e.what());
    return 1;
  }
}
