// A game without a sound device plays silent: its sound emitters find no active sound manager, and
// instead of a box per emitter (which would wait for a click no automated run can give) the game
// says once on stderr why nothing sounds.
#pragma once
#include <string>

namespace kv {

// The stderr line for the emitters' no-manager message.
std::string SilentSoundLine(const std::string& message);
// From now on, emitters without an active sound manager stay silent and the first of them writes
// SilentSoundLine to stderr, unless ReportSilentSound wrote its line before; later ones write nothing.
void ReportSilentSoundOnce();
// Writes SilentSoundLine(reason) to stderr for a game whose sound output could not start, unless a
// silent-sound line was written already; the emitters then add none.
void ReportSilentSound(const std::string& reason);

}  // namespace kv
