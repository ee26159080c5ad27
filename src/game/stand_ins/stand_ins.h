// Stand-ins for classes other parts of the runtime build and that are not there yet. Each holds
// the place of one class with the little the game start and the scene dump need of it, and says
// once on stderr that it stands in. They go as the real classes arrive.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/material/material.h"
#include "core/scene/scene_object_kinds.h"
#include "platform/component.h"

namespace kv {

// Writes "<standIn> stands in for <real>, which is not built yet" to stderr.
void AnnounceStandIn(const char* standIn, const char* real);

// A class name as a template argument.
template <size_t N>
struct TClassNameText {
  char Text[N];
  constexpr TClassNameText(const char (&text)[N]) { std::copy_n(text, N, Text); }
};

// A class `Name` on `Base` that stands in for the class `Real`.
template <class Base, TClassNameText Name, TClassNameText Real>
class TStandIn : public Base {
public:
  explicit TStandIn(TComponent* owner = nullptr) : Base(owner) {
    static const bool announced = (AnnounceStandIn(Name.Text, Real.Text), true);
    (void)announced;
  }
  static const TClassInfo* StaticClass() {
    static const TClassInfo info{Name.Text, Base::StaticClass(), &detail::CreateInstance<TStandIn>};
    return &info;
  }
  const TClassInfo* ClassType() const override { return StaticClass(); }
};

}  // namespace kv
