// The animation modes of actors as the object detail tables write them ("Loop", "PlayOnce", ...).
#pragma once
#include <optional>
#include <string_view>

#include "mesh/actor.h"

namespace kv {

// The mode a detail table's text names, compared exactly; nullopt for any other text (the actor
// then keeps its mode).
std::optional<TActorAnimationMode> AnimationModeFromText(std::string_view text);
// The word of a mode ("Loop" for aamLoop).
std::string_view AnimationModeText(TActorAnimationMode mode);

}  // namespace kv
