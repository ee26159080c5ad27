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

namespace {

// A player needs to hear why the game is silent once, not from every part that finds no sound.
void SaySilentOnce(const std::string& reason) {
  static std::atomic<bool> said{false};
  if (!said.exchange(true)) std::fprintf(stderr, "%s\n", SilentSoundLine(reason).c_str());
}

}  // namespace

void ReportSilentSoundOnce() { SetNoSoundManagerNotice(SaySilentOnce); }

void ReportSilentSound(const std::string& reason) { SaySilentOnce(reason); }

}  // namespace kv
