// Loading model files held in memory for tests: the bytes of a file given a name whose extension
// picks the reader, and tables of bytes that must be refused.
#pragma once
#include <string>
#include <utility>

#include "mesh/base_mesh.h"
#include "platform/streams.h"
#include "support/expect_refused.h"
#include "support/load_model_bytes.h"
#include "support/test_bytes.h"

namespace kv::test {

// Loads `bytes` as `name` into a throwaway free form.
inline void LoadModelFailing(const std::string& bytes, const std::string& name) {
  TGLFreeForm form;
  LoadModelBytes(form, bytes, name);
}

// Each pair's bytes, loaded as `name`, must fail with a message holding the pair's text and the name.
template <size_t N>
void ExpectLoadFailures(const std::pair<std::string, std::string> (&cases)[N], const std::string& name) {
  for (const auto& failing : cases)  // a pair, not a structured binding: lambdas capture it in every compiler
    ExpectRefused([&] { LoadModelFailing(failing.first, name); }, failing.second, failing.second, name);
}

}  // namespace kv::test
