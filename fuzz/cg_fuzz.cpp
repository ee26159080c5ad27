// Feeds arbitrary program texts to the Cg translator, as a game's Cg material hands it a file's
// text: the first byte picks the stage ('v' vertex, anything else fragment), the rest is the source.
// A refusal must be the translator's compile error; the cache is emptied after every input so that
// the run's memory stays that of one program.
#include <string_view>

#include "platform/cg_translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const kv::TCgProgramKind kind = data[0] == 'v' ? kv::TCgProgramKind::Vertex : kv::TCgProgramKind::Fragment;
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    kv::TranslateCgProgram(kind, source, "main", {});
  } catch (const kv::ECgCompileError&) {
  }
  kv::ClearCgTranslationCache();
  return 0;
}
