// Kind tags: a node of a class hierarchy carries its class's kind as an enumerator, so a test of
// kind is a compare (or a switch) and a downcast is checked without RTTI.
#pragma once
#include <type_traits>

#include "platform/exceptions.h"

namespace kv {

// The kinds a class and its subclasses carry: one enumerator, or a range that holds the kinds of
// its tagged subclasses. `TClass` is the class that declares the range: a subclass without a range
// of its own cannot be tested for by mistake (it would inherit its parent's).
template <typename TKind, typename TClass>
struct TKindRange {
  using Owner = TClass;
  constexpr TKindRange(TKind only) : First(only), Last(only) {}
  constexpr TKindRange(TKind first, TKind last) : First(first), Last(last) {}
  constexpr bool Contains(TKind k) const { return First <= k && k <= Last; }
  TKind First, Last;
};

template <typename T>
concept KindTagged = std::is_same_v<typename std::remove_cvref_t<decltype(T::Kinds)>::Owner, T>;

namespace kind_detail {
template <typename T, typename S>
using TCast = std::conditional_t<std::is_const_v<S>, const T, T>;
}  // namespace kind_detail

// Whether `node` is a T; none is none.
template <KindTagged T, typename S>
bool Is(const S* node) {
  return node && T::Kinds.Contains(node->KindTag());
}
// `node` as a T, or none when it is none or of another kind.
template <KindTagged T, typename S>
kind_detail::TCast<T, S>* TryAs(S* node) {
  return Is<T>(node) ? static_cast<kind_detail::TCast<T, S>*>(node) : nullptr;
}
// `node` as a T; a node of another kind (or none) is a fault of the caller: EAssertionFailed.
template <KindTagged T, typename S>
kind_detail::TCast<T, S>& As(S* node) {
  if (!Is<T>(node)) throw EAssertionFailed("Kind tag: the node is not of the kind expected");
  return *static_cast<kind_detail::TCast<T, S>*>(node);
}

}  // namespace kv
