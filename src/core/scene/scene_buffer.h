// TGLSceneBuffer: the rendering engine of one view of a scene. It owns the OpenGL context of the
// view, knows its camera, viewport, background and global switches (depth test, face culling,
// lighting, fog), runs the render pass (clear, camera, lights, fog, objects, events, swap),
// measures the frame rate and answers picking queries through the selection buffer.
// TGLFogEnvironment holds a buffer's fog; TGLPickList the hits of one picking query.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/scene/camera.h"
#include "core/material/gl_color.h"
#include "core/gl/gl_context.h"
#include "core/gl/render_context_info.h"
#include "core/persist/update_able.h"
#include "platform/glx_display.h"
#include "platform/point.h"

namespace kv {

class TGLStateCache;
class TGLSceneBuffer;
class TGLTexture;

enum TFogMode : unsigned char { fmLinear, fmExp, fmExp2 };
enum TFogDistance : unsigned char { fdDefault, fdEyeRadial, fdEyePlane };

// The fog settings of a buffer; each change notifies the buffer.
class TGLFogEnvironment : public TGLUpdateAbleObject {
  KV_CLASS(TGLFogEnvironment)
public:
  explicit TGLFogEnvironment(TGLSceneBuffer* buffer);
  TGLColor* FogColor() const { return fogColor_.get(); }
  void SetFogColor(const TVector4f& color) { fogColor_->SetColorVector(color); }
  float FogStart() const { return fogStart_; }
  void SetFogStart(float value);
  float FogEnd() const { return fogEnd_; }
  void SetFogEnd(float value);
  TFogMode FogMode() const { return fogMode_; }
  void SetFogMode(TFogMode mode);
  TFogDistance FogDistance() const { return fogDistance_; }
  void SetFogDistance(TFogDistance distance);
  // Opaque black, 10, 1000, linear, default distance.
  bool IsAtDefaultValues() const;
  void Assign(const TPersistent* source) override;
  // Sends the settings to OpenGL in the buffer's context.
  void UploadFog();

private:
  template <class T>
  void Store(T& field, const T& value);

  TGLSceneBuffer* buffer_;
  std::unique_ptr<TGLColor> fogColor_;
  float fogStart_ = 10, fogEnd_ = 1000;
  TFogMode fogMode_ = fmLinear;
  TFogDistance fogDistance_ = fdDefault;
  int savedDistanceMode_ = 0;  // the driver's mode, read at the first default upload
};

// One hit of a picking query.
struct TPickRecord {
  TGLBaseSceneObject* AObject = nullptr;
  std::vector<int32_t> SubObjects;  // the names below the object on the name stack
  float ZMin = 0, ZMax = 0;         // nearest and farthest depth, 0 to 1
};

// Hits of one picking query, kept sorted by the list's sort mode.
class TGLPickList {
public:
  enum TPickSortType { psDefault = 0, psName = 1, psMinDepth = 2, psMaxDepth = 3 };
  explicit TGLPickList(TPickSortType sortType = psMinDepth) : sortType_(sortType) {}
  int Count() const { return int(records_.size()); }
  const TPickRecord& operator[](int i) const { return records_[size_t(i)]; }
  TGLBaseSceneObject* Hit(int i) const { return records_[size_t(i)].AObject; }
  void Clear() { records_.clear(); }
  // Appends, then keeps the order of the sort mode.
  void AddHit(TPickRecord record);

private:
  TPickSortType sortType_;
  std::vector<TPickRecord> records_;
};

// Context options of a buffer (a bit set).
enum TContextOption : unsigned {
  roDoubleBuffer = 1u << 0, roStencilBuffer = 1u << 1, roRenderToWindow = 1u << 2,
  roTwoSideLighting = 1u << 3, roStereo = 1u << 4, roDestinationAlpha = 1u << 5,
  roNoColorBuffer = 1u << 6, roNoColorBufferClear = 1u << 7, roNoSwapBuffers = 1u << 8,
};
using TContextOptions = unsigned;
enum TGLDepthPrecision : unsigned char { dpDefault, dp16bits, dp24bits, dp32bits };
enum TGLColorDepth : unsigned char { cdDefault, cd8bits, cd16bits, cd24bits, cdFloat64bits, cdFloat128bits };
enum TGLShadeModel : unsigned char { smDefault, smSmooth, smFlat };

// The platform colour of button faces, the default background.
inline constexpr uint32_t clBtnFace = 0x8000000Fu;

// A render event that receives the pass's record.
using TDirectRenderEvent = std::function<void(TObject* sender, TRenderContextInfo& rci)>;

class TGLSceneBuffer : public TGLUpdateAbleObject {
  KV_CLASS(TGLSceneBuffer)
public:
  explicit TGLSceneBuffer(TPersistent* owner = nullptr);
  // Releases the context and leaves the camera's scene.
  ~TGLSceneBuffer() override;

  // ---- Settings ----
  TGLFogEnvironment& FogEnvironment() { return *fog_; }
  uint32_t BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(uint32_t color);
  TGLColor* AmbientColor() const { return ambientColor_.get(); }
  void SetAmbientColor(const TVector4f& color) { ambientColor_->SetColorVector(color); }
  TContextOptions ContextOptions() const { return contextOptions_; }
  void SetContextOptions(TContextOptions options);
  int AccumBufferBits() const { return accumBufferBits_; }
  void SetAccumBufferBits(int bits);
  bool DepthTest() const { return depthTest_; }
  void SetDepthTest(bool on) { Store(depthTest_, on); }
  bool FaceCulling() const { return faceCulling_; }
  void SetFaceCulling(bool on) { Store(faceCulling_, on); }
  bool FogEnable() const { return fogEnable_; }
  void SetFogEnable(bool on) { Store(fogEnable_, on); }
  bool Lighting() const { return lighting_; }
  void SetLighting(bool on) { Store(lighting_, on); }
  TGLShadeModel ShadeModel() const { return shadeModel_; }
  void SetShadeModel(TGLShadeModel model) { Store(shadeModel_, model); }
  TGLDepthPrecision DepthPrecision() const { return depthPrecision_; }
  void SetDepthPrecision(TGLDepthPrecision precision);
  TGLColorDepth ColorDepth() const { return colorDepth_; }
  void SetColorDepth(TGLColorDepth depth);
  // Multisampling of the context (aa2x, aa4x and their HQ forms ask for 2 or 4 samples per
  // pixel; a driver without such configurations gives a plain one). Structural: takes effect at the
  // next context creation.
  TGLAntiAliasing AntiAliasing() const { return antiAliasing_; }
  void SetAntiAliasing(TGLAntiAliasing mode);

  TNotifyEvent OnChange, OnStructuralChange, BeforeRender, PostRender, AfterRender;
  TDirectRenderEvent InitiateRendering, WrapUpRendering;
  // Set by the owning viewer: after the context settings are made / at the start of each pass.
  std::function<void(TGLSceneBuffer*)> ContextPreparation, RenderPreparation;

  // ---- Camera, context and viewport ----
  TGLCamera* Camera() const { return camera_; }
  // Taken only when the camera belongs to a scene; otherwise the buffer is left without camera.
  void SetCamera(TGLCamera* camera);
  // Creates the context on a window, or off screen at the viewport size (memory).
  void CreateRenderingContext(TGLDevice device, bool memory);
  void DestroyRenderingContext();
  bool HasRenderingContext() const { return context_ != nullptr; }
  TGLContext* RenderingContext() const { return context_.get(); }
  // Sizes of 0 or less become 1; with a context, glViewport follows.
  void ResizeViewport(int width, int height);
  void SetViewport(int left, int top, int width, int height);
  const TRectangle& Viewport() const { return viewport_; }
  int Width() const { return viewport_.Width; }
  int Height() const { return viewport_.Height; }
  TGLStateCache& StateCache() { return *stateCache_; }

  // ---- Rendering ----
  // One pass over the scene from `start` (nullptr: the object root); nothing while rendering or
  // without a context.
  void Render(TGLBaseSceneObject* start = nullptr);
  bool Rendering() const { return rendering_; }
  // Save and replace / restore the base model-view matrix.
  void PushModelViewMatrix(const TMatrix& matrix);
  void PopModelViewMatrix();
  const TMatrix& ModelViewMatrix() const { return modelViewMatrix_; }
  const TMatrix& ProjectionMatrix() const { return projectionMatrix_; }
  // The projection before the camera's: the identity, or the pick matrix while picking.
  const TMatrix& BaseProjectionMatrix() const { return baseProjectionMatrix_; }
  const TVector4f& CameraAbsolutePosition() const { return cameraAbsolutePosition_; }
  int RenderDPI() const { return renderDPI_; }

  // ---- Picking ----
  // Fills `list` with the objects drawn inside the rectangle; raises EOpenGLError beyond kMaxPickCapacity hits.
  void PickObjects(const TRect& rect, TGLPickList& list, int expectedCount);
  std::unique_ptr<TGLPickList> PickObjectsInRect(const TRect& rect, int expectedCount);
  // The nearest object under the pixel; nullptr over empty space.
  TGLBaseSceneObject* ObjectAtPixel(int x, int y);
  static constexpr int kMaxPickCapacity = 1 << 20;

  // ---- Frame to texture ----
  // Copies a width x height rectangle of the frame at (sourceX, sourceY) into the texture at
  // (destX, destY). target 0 or less: the image's own target; a cube-map face binds the cube map.
  // A texture without a GL name, or forceRead, takes the rectangle whole through a pixel read and a
  // fresh upload (with mipmaps by its MinFilter); otherwise glCopyTexSubImage2D copies it in place.
  // Needs a context; GL errors of the copy are drained.
  void CopyFrameToTexture(TGLTexture& texture, int sourceX, int sourceY, int width, int height, int destX, int destY,
                          int target = 0, bool forceRead = false);

  // ---- Frame rate ----
  float FramesPerSecond() const { return framesPerSecond_; }
  float LastFrameTime() const { return lastFrameTime_; }
  void RestartFrameRateCount();

  // ---- Notification ----
  // Calls OnChange unless a pass is rendering.
  void NotifyChange(TObject* sender);
  void SignalChange(TObject* sender) override { NotifyChange(sender); }
  // Calls OnStructuralChange (the viewer recreates the context).
  void NotifyStructuralChange();

private:
  template <class T>
  void Store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    NotifyChange(this);
  }
  template <class T>
  void StoreStructural(T& field, const T& value) {
    if (field == value) return;
    field = value;
    NotifyStructuralChange();
  }
  bool EventsAllowed() const;
  void SetupGLState();
  void ClearBuffers();
  // Matrices, texture routing, hooks, lights, fog and the scene of one pass.
  void BaseRender(TGLBaseSceneObject* start, TDrawState drawState, const TMatrix& pickMatrix);
  void ApplyMatrices(const TMatrix& pickMatrix);

  std::unique_ptr<TGLFogEnvironment> fog_;
  uint32_t backgroundColor_ = clBtnFace;
  std::unique_ptr<TGLColor> ambientColor_;
  TContextOptions contextOptions_ = roDoubleBuffer | roRenderToWindow;
  int accumBufferBits_ = 0;
  bool depthTest_ = true, faceCulling_ = true, fogEnable_ = false, lighting_ = true;
  TGLDepthPrecision depthPrecision_ = dpDefault;
  TGLColorDepth colorDepth_ = cdDefault;
  TGLAntiAliasing antiAliasing_ = TGLAntiAliasing::aaDefault;
  TGLShadeModel shadeModel_ = smDefault;
  TGLCamera* camera_ = nullptr;
  std::unique_ptr<TGLContext> context_;
  bool rendering_ = false;
  TRectangle viewport_{0, 0, 1, 1};
  int renderDPI_ = 96;
  TMatrix baseProjectionMatrix_, projectionMatrix_, modelViewMatrix_;
  std::vector<TMatrix> modelViewStack_;
  TVector4f cameraAbsolutePosition_{0, 0, 0, 1};
  int frameCount_ = 0;
  std::chrono::steady_clock::time_point firstFrameTime_;
  float framesPerSecond_ = 0, lastFrameTime_ = 0;
  std::unique_ptr<TGLStateCache> stateCache_;

  friend class TGLSceneGraph;
};

}  // namespace kv
