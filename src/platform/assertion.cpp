#include "platform/assertion.h"

#include <string>
#include <string_view>

namespace kv {

namespace {

// The name of a source file from the source tree's top (src/mesh/face_group.cpp): the folder the
// runtime was built in is the build machine's and means nothing to whoever sees the message. Every
// source is compiled the same way, so the tree's top is what this file's own name has before its
// place in the tree.
std::string_view SourceRelativeName(std::string_view file) {
  constexpr std::string_view self = __FILE__, place = "src/platform/assertion.cpp";
  if (self.size() < place.size() || self.substr(self.size() - place.size()) != place) return file;
  const std::string_view top = self.substr(0, self.size() - place.size());
  if (file.substr(0, top.size()) == top) file.remove_prefix(top.size());
  return file;
}

}  // namespace

void AssertionFailed(const char* message, const char* file, int line) {
  throw EAssertionFailed(std::string(message) + " (" + std::string(SourceRelativeName(file)) + ", line " +
                         std::to_string(line) + ")");
}

}  // namespace kv
