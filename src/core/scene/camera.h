// TGLCamera: the node through which a scene buffer sees its scene. It computes the projection
// (perspective, orthogonal, 2D, custom or infinite perspective) from its focal length, depth of
// view and the viewport, and the view transform from its own axes or towards a target object.
// The matrices are computed here without OpenGL; the buffer multiplies them in.
#pragma once
#include <functional>

#include "core/scene/base_scene_object.h"

namespace kv {

enum TGLCameraStyle : unsigned char { csPerspective, csOrthogonal, csOrtho2D, csCustom, csInfinitePerspective };

// A viewport in pixels.
struct TRectangle {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Projection of csCustom: sets the projection itself and may change the viewport radius.
using TOnCustomPerspective =
    std::function<void(const TRectangle& viewport, int width, int height, int dpi, float& viewPortRadius)>;

class TGLCamera : public TGLBaseSceneObject {
  KV_CLASS(TGLCamera)
public:
  explicit TGLCamera(TComponent* owner = nullptr);
  ~TGLCamera() override;

  float FocalLength() const { return focalLength_; }
  // 0 or less becomes 1; a change marks the transform changed (unless loading).
  void SetFocalLength(float value);
  float DepthOfView() const { return depthOfView_; }
  void SetDepthOfView(float value);
  float NearPlaneBias() const { return nearPlaneBias_; }
  // 0 or less becomes 1.
  void SetNearPlaneBias(float value);
  float SceneScale() const { return sceneScale_; }
  // 0 becomes 1.
  void SetSceneScale(float value);
  TGLCameraStyle CameraStyle() const { return cameraStyle_; }
  void SetCameraStyle(TGLCameraStyle style);
  TGLBaseSceneObject* TargetObject() const { return targetObject_; }
  void SetTargetObject(TGLBaseSceneObject* target);
  TOnCustomPerspective OnCustomPerspective;

  // Near-plane distance of the last perspective set-up (-1 after a 2D one).
  float NearPlane() const { return nearPlane_; }
  // Half the near window's diagonal over the near distance, for culling.
  float ViewPortRadius() const { return viewPortRadius_; }
  // World view direction of the last view set-up.
  const TVector4f& LastDirection() const { return lastDirection_; }

  // Towards the target, else the absolute direction.
  TVector4f AbsoluteViewDirection();
  // Distance to the target; 1 without one.
  float TargetDistance();
  // Moves the camera along the line to the target: the distance times ratio.
  void ScaleDistanceToTarget(float ratio);
  // Circles the target (OrbitAround); nothing without one.
  void OrbitTarget(float pitchDelta, float turnDelta);
  // Field of view (degrees) across `dimension` pixels; 0 when FocalLength is 0.
  float FieldOfViewFor(float dimension) const;
  void SetFieldOfViewFor(float angle, float dimension);

  // The projection matrix of the camera for this viewport (and the near plane and radius it
  // implies); identity when width or height is 0 or less or for csCustom (whose event runs).
  TMatrix PerspectiveMatrix(const TRectangle& viewport, int width, int height, int dpi);
  // The look-at transform of the camera; clears the geometry-stale flag.
  TMatrix ViewMatrix();
  // Multiply the current GL matrix by PerspectiveMatrix / ViewMatrix.
  void ApplyPerspective(const TRectangle& viewport, int width, int height, int dpi);
  void ApplyView();

  bool IntersectRay(const TVector4f&, const TVector4f&, TVector4f* = nullptr, TVector4f* = nullptr) override {
    return false;
  }
  void Notification(TComponent* component, TOperation operation) override;

private:
  float focalLength_ = 50, depthOfView_ = 100, nearPlane_ = 0, nearPlaneBias_ = 1, viewPortRadius_ = 0;
  TGLBaseSceneObject* targetObject_ = nullptr;
  TVector4f lastDirection_{0, 0, -1, 0};
  TGLCameraStyle cameraStyle_ = csPerspective;
  float sceneScale_ = 1;
};

// glFrustum, glOrtho and gluLookAt as matrices in the engine's row-vector layout.
TMatrix FrustumMatrix(double left, double right, double bottom, double top, double zNear, double zFar);
TMatrix OrthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar);
TMatrix LookAtMatrix(const TAffineVector3f& eye, const TAffineVector3f& center, const TAffineVector3f& up);

}  // namespace kv
