// The main camera: its settings from Data\MainCamera.zrd, and the third-person follow, wheel zoom
// and mouse-up floor of "Third Person Dynamic" projects.
#pragma once
#include <string>

#include "core/scene/camera.h"

namespace kv {

class TGLBaseSceneObject;

// The camera style of a table's CameraStyle text ("Perspective", "Orthogonal", "Ortho2D", "Custom",
// "InfinitePerspective"); false, leaving `style` as it is, for other texts.
bool CameraStyleOfText(const std::string& text, TGLCameraStyle& style);

// The follow values copied from the camera table.
struct TCameraFollow {
  double DistanceToActor = 0;      // the follow pulls the camera in while it is farther than this
  double AdjustDistanceSpeed = 0;  // the distance factor of one pull
  double Height = 0;               // the camera's aim above the player's y
  double AdjustHeightSpeed = 0;    // the y step of one tick towards that aim
  bool MouseMove = false;          // a left drag orbits the camera
};

// The project type in which the camera follows, zooms and orbits.
inline constexpr const char* kThirdPersonDynamic = "Third Person Dynamic";

// One follow step, the same whatever the frame time: the distance to the target scaled by
// AdjustDistanceSpeed while it exceeds DistanceToActor, then the camera's y moved by
// AdjustHeightSpeed towards the player's y + Height (up first, then down with the new y).
void FollowPlayer(TGLCamera& camera, const TGLBaseSceneObject& player, const TCameraFollow& follow);
// The distance factor of a wheel turn: 1.1 ^ (wheelDelta / 320) at a distance of at least 1
// (a notch of 120 gives about 1.0364), else 1.1 (which pushes a camera stuck on its target out).
float WheelZoomFactor(float targetDistance, int wheelDelta);
// A mouse-up pushes a camera closer than 1 to its target out by this factor.
inline constexpr float kMouseUpZoomFactor = 1.2f;

}  // namespace kv
