// The player character's loading helpers that stand on their own; the loader itself is
// TMainForm::LoadMainCharacter (player_character.cpp).
#pragma once
#include <cstdint>

namespace kv {

// A speed column as milliseconds per animation frame: rounded to the nearest integer, halves to
// even; values beyond int32 are clamped, not-a-number gives 0.
int32_t AnimationInterval(double speed);

}  // namespace kv
