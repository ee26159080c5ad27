// Little-endian bytes of binary model files, built field by field for tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace kv::test {

class TBytes {
public:
  void U16(uint16_t v) { Raw(&v, 2); }
  void I32(int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void I16(int16_t v) { Raw(&v, 2); }
  void U8(uint8_t v) { Raw(&v, 1); }
  void Name(const std::string& s, size_t width) {
    std::string padded = s;
    padded.resize(width, '\0');
    Raw(padded.data(), width);
  }
  void Raw(const void* p, size_t n) { data.append(static_cast<const char*>(p), n); }
  void PatchI32(size_t at, int32_t v) { std::memcpy(&data[at], &v, 4); }
  std::string data;
};

}  // namespace kv::test
