// A class name as a template argument, so that one class template can make many named classes.
#pragma once
#include <algorithm>
#include <cstddef>

namespace kv {

template <size_t N>
struct TClassNameText {
  char Text[N];
  constexpr TClassNameText(const char (&text)[N]) { std::copy_n(text, N, Text); }
};

}  // namespace kv
