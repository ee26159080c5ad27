// kvdemogen: writes the demo game's pictures, sounds, generated models and hero character, or a
// stress map for benchmarks.
#include <cstdio>
#include <exception>
#include <string>

#include "character.h"
#include "models.h"
#include "pictures.h"
#include "sounds.h"
#include "stress_map.h"

namespace {

// Runs one generator per call, chosen by the first argument, and hands it the second argument
// unchanged as the folder or map file to write. The exit code tells a calling script what
// happened: 0 when the generator returns, 1 when it throws, 2 when the command line is not
// understood.
int Usage() {
  std::fprintf(stderr,
               "usage: kvdemogen pictures FOLDER   write the demo's pictures into FOLDER\n"
               "       kvdemogen sounds FOLDER     write the demo's sounds into FOLDER\n"
               "       kvdemogen models FOLDER     write the demo's generated models into FOLDER\n"
               "       kvdemogen character FOLDER  write the hero, an MD3 character set, into FOLDER\n"
               "       kvdemogen stress MAPFILE    write the stress map (5,000 primitives, 10 materials,\n"
               "                                   500 OnLoop scripts) as the table MAPFILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name counts as an argument, so 3 means exactly a command and a target:
  // "kvdemogen sounds out" passes.
  if (argc != 3) return Usage();
  const std::string command = argv[1], target = argv[2];
  try {
    if (command == "pictures") {
      kv::demo::WriteDemoPictures(target);
    } else if (command == "sounds") {
      kv::demo::WriteDemoSounds(target);
    } else if (command == "models") {
      kv::demo::WriteDemoModels(target);
    } else if (command == "character") {
      kv::demo::WriteDemoCharacter(target);
    } else if (command == "stress") {
      kv::demo::WriteStressMap(target);
    } else {
      return Usage();
    }
  } catch (const std::exception& error) {
    // Generators report failure by throwing; files written before the throw stay in place.
    std::fprintf(stderr, "kvdemogen: %s\n", error.what());
    return 1;
  }
  return 0;
}
