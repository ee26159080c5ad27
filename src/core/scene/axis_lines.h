// The three local axes drawn as stippled lines: the marker of a node, and the axes a scene object
// shows on request.
#pragma once
#include <cstdint>

namespace kv {

struct TRenderContextInfo;

// Draws the local axes from -halfLength to halfLength, the negative half of each in the dark and
// the positive half in the bright red, green or blue; lighting off, line stipple `pattern` on,
// blending (source alpha, one minus source alpha) unless the context ignores blending requests.
// Every attribute it changes is restored.
void DrawAxisLines(TRenderContextInfo& rci, uint16_t pattern, float halfLength);

}  // namespace kv
