// Screen space for HUD objects and GUI controls: one unit a pixel, origin at a point given in
// viewport pixels from the top-left corner, y up. Both matrices are pushed by the begin and
// popped by the end; the model-view matrix starts from the scene buffer's base projection
// matrix (identity in ordinary rendering, the pick matrix while picking).
#pragma once

namespace kv {

struct TRenderContextInfo;

// Render DPI / 96; exactly 1 at 96 (and when the context gives no DPI).
float ScreenScale(const TRenderContextInfo& rci);

// Pushes both matrices; the origin goes to (d x, d y) pixels from the top-left corner at depth z,
// rotated by `rotation` degrees counter-clockwise, then scaled by (scaleX, scaleY, 1).
void BeginScreenSpace(const TRenderContextInfo& rci, float x, float y, float z, float rotation, float scaleX,
                      float scaleY);
// Pops the projection and model-view matrices; the model-view matrix is current again.
void EndScreenSpace();

// True in passes that write no colour (picking, colour-less passes).
bool IsColorlessPass(const TRenderContextInfo& rci);

}  // namespace kv
