// Feeds arbitrary bytes to the cursor file reader: a refusal must be its error naming the file,
// and an accepted cursor must hold the pixels its size says.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "game/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string name = "Data/fuzz.cur";
  try {
    const kv::TCursorImage cursor = kv::DecodeCursorFile(std::string_view(reinterpret_cast<const char*>(data), size), name);
    if (cursor.Width <= 0 || cursor.Height <= 0 || cursor.Rgba.size() != size_t(cursor.Width) * size_t(cursor.Height) * 4)
      std::abort();
  } catch (const kv::ECursorFileError& e) {
    kv::ExpectErrorNaming(e, name);
  }
  return 0;
}
