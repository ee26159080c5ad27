// A game without a sound device plays silent: its sound emitters find no active sound manager, and
// instead of a box per emitter (which would wait for a click no automated run can give) the game
// says once on stderr why nothing sounds.
#pragma once
#include <string>

namespace kv {

// The stderr line for the emitters' no-manager message.
std::string SilentSoundLine(const std::string& message);
// From now on, emitters without an active sound manager stay silent and the first of them writes
// SilentSoundLine to stderr; later ones write nothing.
void ReportSilentSoundOnce();

}  // namespace kv
