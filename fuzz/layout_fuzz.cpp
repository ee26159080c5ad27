// Feeds arbitrary bytes to the GUI layout file reader through a file, as the game loads it: a
// refusal must be our read error naming the file.
#include <unistd.h>

#include <string>

#include "fuzz_support.h"
#include "gui/gui_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kv_layout_fuzz_" + std::to_string(::getpid()) + ".layout";
  if (!kv::WriteInputFile(path, data, size)) return 0;
  kv::TGLGuiLayout layout;
  try {
    layout.LoadFromFile(path);
  } catch (const kv::EReadError& e) {
    kv::ExpectErrorNaming(e, path, kv::TNamedAt::Start);
  }
  return 0;
}
