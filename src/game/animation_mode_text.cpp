// Animation mode texts of the detail tables.
#include "game/animation_mode_text.h"

#include <utility>

namespace kv {

namespace {
// One table serves both directions between words and modes, each by a linear scan, so a new row
// extends both lookups at once.
constexpr std::pair<std::string_view, TActorAnimationMode> kModes[] = {
    {"None", aamNone},
    {"PlayOnce", aamPlayOnce},
    {"Loop", aamLoop},
    {"BounceForward", aamBounceForward},
    {"BounceBackward", aamBounceBackward},
    {"LoopBackward", aamLoopBackward},
    {"External", aamExternal}};
}  // namespace

std::optional<TActorAnimationMode> AnimationModeFromText(std::string_view text) {
  for (const auto& [name, mode] : kModes)
    if (text == name) return mode;
  return std::nullopt;
}

std::string_view AnimationModeText(TActorAnimationMode mode) {
  for (const auto& [name, value] : kModes)
    if (value == mode) return name;
  // A mode that has no row gives an empty view, not an error.
  return {};
}

}  // namespace kv
