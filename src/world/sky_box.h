// TGLSkyBox: six textured faces of a cube around the camera, and an optional horizontal cloud
// plane, drawn behind everything else. The box follows the camera's position, keeps the sky box
// object's own orientation (not its position or scale), is sized to half the camera's visible
// depth, and is drawn without depth test, depth writes, lighting or fog. Its children are drawn in
// the same camera-centred frame.
#pragma once
#include <cstdint>
#include <string>

#include "core/scene/scene_object_kinds.h"

namespace kv {

class TGLMaterialLibrary;

// Which part of the box is drawn: all of it, the upper half (with the sides clamped down to
// y = -3 in the clamped form), the lower half or the upper two thirds.
enum TGLSkyBoxStyle : uint8_t { sbsFull, sbsTopHalf, sbsBottomHalf, sbTopTwoThirds, sbsTopHalfClamped };

class TGLSkyBox : public TGLImmaterialSceneObject {
  KV_CLASS(TGLSkyBox)
public:
  // Drawn directly, never culled; cloud plane offset 0.2, size 32.
  explicit TGLSkyBox(TComponent* owner = nullptr);
  ~TGLSkyBox() override;

  // The library the face materials are looked up in (held with free notification); nothing is
  // drawn without one. Every writer below except SetStyle invalidates the geometry.
  TGLMaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
  void SetMaterialLibrary(TGLMaterialLibrary* library);
  // Face material names; a name the library does not hold leaves that face out.
  const std::string& MatNameTop() const { return matNameTop_; }
  void SetMatNameTop(const std::string& name) { StoreName(matNameTop_, name); }
  const std::string& MatNameBottom() const { return matNameBottom_; }
  void SetMatNameBottom(const std::string& name) { StoreName(matNameBottom_, name); }
  const std::string& MatNameLeft() const { return matNameLeft_; }
  void SetMatNameLeft(const std::string& name) { StoreName(matNameLeft_, name); }
  const std::string& MatNameRight() const { return matNameRight_; }
  void SetMatNameRight(const std::string& name) { StoreName(matNameRight_, name); }
  const std::string& MatNameFront() const { return matNameFront_; }
  void SetMatNameFront(const std::string& name) { StoreName(matNameFront_, name); }
  const std::string& MatNameBack() const { return matNameBack_; }
  void SetMatNameBack(const std::string& name) { StoreName(matNameBack_, name); }
  // The cloud plane's material; empty draws no cloud plane.
  const std::string& MatNameClouds() const { return matNameClouds_; }
  void SetMatNameClouds(const std::string& name) { StoreName(matNameClouds_, name); }
  // Height of the cloud plane in box units (the box spans -1..1).
  float CloudsPlaneOffset() const { return cloudsPlaneOffset_; }
  void SetCloudsPlaneOffset(float offset);
  // Edge length of the cloud plane in box units.
  float CloudsPlaneSize() const { return cloudsPlaneSize_; }
  void SetCloudsPlaneSize(float size);
  TGLSkyBoxStyle Style() const { return style_; }
  void SetStyle(TGLSkyBoxStyle style) { style_ = style; }

  // Forgets the material library when it goes.
  void Notification(TComponent* component, TOperation operation) override;
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  void StoreName(std::string& field, const std::string& name);
  // The box and the cloud plane in the box's frame, depth writes off, lighting and fog off.
  void DrawFaces(TRenderContextInfo& rci);
  // Applies the named material and draws `quads` with it, again while the material asks for
  // another pass; nothing when the library lacks the name.
  template <class Quads>
  void DrawWithMaterial(TRenderContextInfo& rci, const std::string& name, const Quads& quads);

  TGLMaterialLibrary* materialLibrary_ = nullptr;
  std::string matNameTop_, matNameBottom_, matNameLeft_, matNameRight_, matNameFront_, matNameBack_, matNameClouds_;
  float cloudsPlaneOffset_ = 0.2f, cloudsPlaneSize_ = 32;
  TGLSkyBoxStyle style_ = sbsFull;
};

}  // namespace kv
