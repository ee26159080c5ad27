// Loading model files held in memory for tests: the bytes of a file given a name whose extension
// picks the reader, and little-endian bytes for generated binary fixtures.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "mesh/base_mesh.h"
#include "platform/streams.h"

namespace kv::test {

// Loads `bytes` into `mesh` as the file `name`.
inline void LoadModelBytes(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name) {
  TStringStream stream(bytes);
  mesh.LoadModelStream(name, stream);
}

// The message of the error that loading `bytes` as `name` raises; empty when it loads.
inline std::string LoadFailure(const std::string& bytes, const std::string& name) {
  TGLFreeForm form;
  try {
    LoadModelBytes(form, bytes, name);
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// `text` with the first `from` replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// Each pair's bytes, loaded as `name`, must fail with a message holding the pair's text and the name.
template <size_t N>
void ExpectLoadFailures(const std::pair<std::string, std::string> (&cases)[N], const std::string& name) {
  for (const auto& [bytes, message] : cases) {
    const std::string error = LoadFailure(bytes, name);
    EXPECT_NE(error.find(message), std::string::npos) << message << " / " << error;
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

// Appends values as their little-endian bytes.
class TBytesBuilder {
public:
  TBytesBuilder& I32(int32_t v) { return Raw(&v, 4); }
  TBytesBuilder& F32(float v) { return Raw(&v, 4); }
  TBytesBuilder& Text(const std::string& text) { return Raw(text.data(), text.size()); }
  TBytesBuilder& Zeros(size_t n) {
    bytes_.append(n, '\0');
    return *this;
  }
  TBytesBuilder& Raw(const void* data, size_t n) {
    bytes_.append(static_cast<const char*>(data), n);
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

private:
  std::string bytes_;
};

}  // namespace kv::test
