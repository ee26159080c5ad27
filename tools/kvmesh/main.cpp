// kvmesh FILE: loads a model file by its extension into a free form and prints what was read as
// JSON on stdout. kvmesh --formats: the registered extensions, one per line with their description.
// Exit status 0 on success, 1 when the file cannot be read (the message, naming the file, on stderr),
// 2 for a usage error.
#include <cstdio>
#include <exception>
#include <string>

#include "mesh/base_mesh.h"
#include "model_report.h"

int main(int argc, char** argv) {
  using namespace kv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvmesh FILE | kvmesh --formats\n");
    return 2;
  }
  const std::string argument = argv[1];
  if (argument == "--formats") {
    for (const TVectorFileFormat& format : ModelFormatRegistry().Formats())
      std::printf("%s\t%s\n", format.Extension.c_str(), format.Description.c_str());
    return 0;
  }
  try {
    TGLFreeForm mesh;
    mesh.LoadModelFile(argument);
    std::fputs(ModelReportJson(argument, mesh).c_str(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvmesh: %s: %s\n", argument.c_str(), e.what());
    return 1;
  }
}
