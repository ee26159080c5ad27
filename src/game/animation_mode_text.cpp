// Animation mode texts of the detail tables.
#include "game/animation_mode_text.h"

#include <utility>

namespace kv {

std::optional<TActorAnimationMode> AnimationModeFromText(std::string_view text) {
  static constexpr std::pair<std::string_view, TActorAnimationMode> kModes[] = {
      {"None", aamNone},
      {"PlayOnce", aamPlayOnce},
      {"Loop", aamLoop},
      {"BounceForward", aamBounceForward},
      {"BounceBackward", aamBounceBackward},
      {"LoopBackward", aamLoopBackward},
      {"External", aamExternal}};
  for (const auto& [name, mode] : kModes)
    if (text == name) return mode;
  return std::nullopt;
}

}  // namespace kv
