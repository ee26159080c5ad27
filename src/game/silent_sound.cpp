// The game's notice for emitters without a sound manager.
#include "game/silent_sound.h"

#include <atomic>
#include <cstdio>

#include "sound/sound_emitter.h"

namespace kv {

std::string SilentSoundLine(const std::string& message) {
  std::string line = "sound: ";
  for (char c : message)
    if (c != '\r') line += c == '\n' ? ' ' : c;
  return line + "; the game plays without sound";
}

void ReportSilentSoundOnce() {
  SetNoSoundManagerNotice([](const std::string& message) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) std::fprintf(stderr, "%s\n", SilentSoundLine(message).c_str());
  });
}

}  // namespace kv
