// Little-endian bytes of binary model files, built field by field for tests (calls chain).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace kv::test {

class TBytes {
public:
  TBytes& U16(uint16_t v) { return Raw(&v, 2); }
  TBytes& I32(int32_t v) { return Raw(&v, 4); }
  TBytes& F32(float v) { return Raw(&v, 4); }
  TBytes& I16(int16_t v) { return Raw(&v, 2); }
  TBytes& U8(uint8_t v) { return Raw(&v, 1); }
  TBytes& Name(const std::string& s, size_t width) {
    std::string padded = s;
    padded.resize(width, '\0');
    return Raw(padded.data(), width);
  }
  TBytes& Text(const std::string& s) { return Raw(s.data(), s.size()); }
  TBytes& Zeros(size_t n) {
    data.append(n, '\0');
    return *this;
  }
  TBytes& Raw(const void* p, size_t n) {
    data.append(static_cast<const char*>(p), n);
    return *this;
  }
  void PatchI32(size_t at, int32_t v) { std::memcpy(&data[at], &v, 4); }
  std::string data;
};

}  // namespace kv::test
