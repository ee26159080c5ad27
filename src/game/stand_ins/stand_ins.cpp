// The stand-ins' few working parts.
#include "game/stand_ins/stand_ins.h"

#include <cstdio>

namespace kv {

void AnnounceStandIn(const char* standIn, const char* real) {
  std::fprintf(stderr, "%s stands in for %s, which is not built yet\n", standIn, real);
}

void TStandInMediaPlayer::Play(const std::string& fileName) {
  std::fprintf(stderr, "%s: video playback is not supported\n", fileName.c_str());
  for (int i = 0; i < 2; ++i) {
    Notify = false;
    if (OnNotify) OnNotify(this);
  }
}

}  // namespace kv
