// What the fuzz targets share: the checks that a refused input was refused with our own error
// naming the input, and the input written as a file for readers that open one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/exceptions.h"

namespace kv {

// Where a reader's error names its input: some readers' errors begin with the file's name, the
// others hold it somewhere in the message.
enum class TNamedAt { Start, Anywhere };

// Aborts (a finding for the fuzzer) when a reader's error does not name the input where it should.
inline void ExpectErrorNaming(const Exception& e, const std::string& name, TNamedAt at = TNamedAt::Anywhere) {
  const size_t found = e.Message().find(name);
  if (found == std::string::npos || (at == TNamedAt::Start && found != 0)) {
    std::fprintf(stderr, "error does not name the input '%s': %s\n", name.c_str(), e.Message().c_str());
    std::abort();
  }
}

// Writes the input as the file `path`; false when it cannot be written.
inline bool WriteInputFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace kv
