// The stand-ins' few working parts.
#include "game/stand_ins/stand_ins.h"

#include <cstdio>

namespace kv {

void AnnounceStandIn(const char* standIn, const char* real) {
  std::fprintf(stderr, "%s stands in for %s, which is not built yet\n", standIn, real);
}

}  // namespace kv
