// The scene buffer: settings, context creation, the render pass, picking, fog and frame rate.
#include "core/scene/scene_buffer.h"

#include <algorithm>
#include <cmath>

#include "core/material/color_conversion.h"
#include "core/gl/gl_binding.h"
#include "core/gl/gl_context.h"
#include "core/gl/gl_context_handles.h"
#include "core/gl/glx_context.h"
#include "core/gl/resolved_frame.h"
#include "core/scene/scene_graph.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/image/texture_levels.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "platform/assertion.h"
#include "platform/component.h"
#include "platform/text_utils.h"
#include "platform/scope_exit.h"

namespace kv {

// Runs the passes that draw a camera's scene into an OpenGL context, and holds the settings they
// need. CreateRenderingContext must come first; Render then sets state, clears, and calls
// BaseRender, which loads the matrices, sets up lights and fog and has the scene draw itself.
// PickObjects takes the same BaseRender path in OpenGL's selection mode, with a matrix that
// narrows the view to a rectangle. The flag rendering_ is shared by these entry points: it stops a
// pass from starting inside another and silences change events meanwhile.
KV_CLASS_IMPL(TGLFogEnvironment, TGLUpdateAbleObject)
KV_CLASS_IMPL(TGLSceneBuffer, TGLUpdateAbleObject)

namespace {

// Colour bits by TGLColorDepth, depth bits by TGLDepthPrecision.
constexpr int kColorBits[] = {24, 8, 16, 24, 64, 128};
// Both tables are indexed straight by enum value, so their order and length must follow the enums.
constexpr int kDepthBits[] = {24, 16, 24, 32};

// Activates a context for a scope.
class ContextActivation {
public:
  // Scopes nest: UploadFog opens one on the context Render already has active, so activations and
  // deactivations must pair up. The destructor does its part on exceptions too.
  explicit ContextActivation(TGLContext& context) : context_(context) { context_.Activate(); }
  ~ContextActivation() { context_.Deactivate(); }

private:
  TGLContext& context_;
};

TMatrix ReadGLMatrix(GLenum which) {
  TMatrix m;
  GL->glGetFloatv(which, m.Data());
  return m;
}

// gluPickMatrix: the region of (width x height) pixels centred on (x, y) fills the viewport.
TMatrix PickMatrix(double x, double y, double width, double height, const TRectangle& viewport) {
  TMatrix m = IdentityHmgMatrix;
  if (width <= 0 || height <= 0) return m;
  // Scales the region up to the viewport, then shifts its centre to the middle. In a viewport of
  // 800 pixels at Left 0, a region 2 wide at x = 100 gets scale 400 and shift (800 - 200) / 2 =
  // 300; pixel 100 lies at -0.75, and -0.75 * 400 + 300 = 0.
  m[0].x = float(viewport.Width / width);
  m[1].y = float(viewport.Height / height);
  m[3].x = float((viewport.Width - 2 * (x - viewport.Left)) / width);
  m[3].y = float((viewport.Height - 2 * (y - viewport.Top)) / height);
  return m;
}

// Uploads RGBA bytes as level 0 of the bound texture, with mipmaps when its filter wants them.
void UploadFrame(TGLTexture& texture, GLenum target, int width, int height, const uint8_t* pixels) {
  const GLint format = texture.OpenGLInternalFormat();
  const bool mipmapped = texture.MinFilter() != miNearest && texture.MinFilter() != miLinear;
  // Cube faces take this path as well, since their target is not GL_TEXTURE_2D.
  if (mipmapped && !(GLCaps.SGIS_generate_mipmap && target == GL_TEXTURE_2D)) {
    UploadRGBAMipmaps(target, format, width, height, pixels);
    return;
  }
  // Has to precede the upload: the driver builds the smaller levels when level 0 is specified.
  if (mipmapped) GL->glTexParameteri(target, GL_GENERATE_MIPMAP_SGIS, 1);
  GL->glTexImage2D(target, 0, format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

// ---- Fog ----

TGLFogEnvironment::TGLFogEnvironment(TGLSceneBuffer* buffer)
    : TGLUpdateAbleObject(buffer), buffer_(buffer), fogColor_(std::make_unique<TGLColor>(this, TVector4f{0, 0, 0, 1})) {}

template <class T>
void TGLFogEnvironment::Store(T& field, const T& value) {
  if (field == value) return;
  field = value;
  SignalChange(this);
}

void TGLFogEnvironment::SetFogStart(float value) { Store(fogStart_, value); }
void TGLFogEnvironment::SetFogEnd(float value) { Store(fogEnd_, value); }
void TGLFogEnvironment::SetFogMode(TFogMode mode) { Store(fogMode_, mode); }
void TGLFogEnvironment::SetFogDistance(TFogDistance distance) { Store(fogDistance_, distance); }

bool TGLFogEnvironment::IsAtDefaultValues() const {
  return fogColor_->Color() == TVector4f{0, 0, 0, 1} && fogStart_ == 10 && fogEnd_ == 1000 && fogMode_ == fmLinear &&
         fogDistance_ == fdDefault;
}

void TGLFogEnvironment::Assign(const TPersistent* source) {
  if (auto* fog = dynamic_cast<const TGLFogEnvironment*>(source)) {
    // The fields are written directly rather than through the setters, so that one signal follows
    // when all are in place.
    fogColor_->SetInitialColor(fog->fogColor_->Color());
    fogStart_ = fog->fogStart_;
    fogEnd_ = fog->fogEnd_;
    fogMode_ = fog->fogMode_;
    fogDistance_ = fog->fogDistance_;
    SignalChange(this);
  } else {
    TGLUpdateAbleObject::Assign(source);
  }
}

// Without a context nothing is sent. That loses nothing, because BaseRender calls this again in
// each pass that draws a scene with fog enabled.
void TGLFogEnvironment::UploadFog() {
  TGLContext* context = buffer_->RenderingContext();
  if (!context) return;
  ContextActivation active(*context);
  switch (fogMode_) {
    case fmLinear:
      GL->glFogi(GL_FOG_MODE, GL_LINEAR);
      break;
    case fmExp:
    case fmExp2:
      GL->glFogi(GL_FOG_MODE, fogMode_ == fmExp ? GL_EXP : GL_EXP2);
      // The exponential modes take their density from the alpha of the fog colour; OpenGL uses
      // start and end only in linear mode.
      GL->glFogf(GL_FOG_DENSITY, fogColor_->Alpha());
      break;
  }
  GL->glFogfv(GL_FOG_COLOR, fogColor_->ColorAddress());
  GL->glFogf(GL_FOG_START, fogStart_);
  GL->glFogf(GL_FOG_END, fogEnd_);
  if (GLCaps.NV_fog_distance) {
    switch (fogDistance_) {
      case fdDefault:
        // 0 means not read yet: the mode in force is then fetched and kept, and later calls put it
        // back.
        if (savedDistanceMode_ == 0)
          GL->glGetIntegerv(GL_FOG_DISTANCE_MODE_NV, &savedDistanceMode_);
        else
          GL->glFogi(GL_FOG_DISTANCE_MODE_NV, savedDistanceMode_);
        break;
      case fdEyeRadial:
        GL->glFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_RADIAL_NV);
        break;
      case fdEyePlane:
        GL->glFogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_PLANE_ABSOLUTE_NV);
        break;
      default:
        KV_ASSERT(false);
    }
  }
}

// ---- Pick lists ----

void TGLPickList::AddHit(TPickRecord record) {
  records_.push_back(std::move(record));
  auto by = [this](const TPickRecord& a, const TPickRecord& b) {
    switch (sortType_) {
      case psName:
        return CompareText(a.AObject->Name(), b.AObject->Name()) < 0;
      case psMinDepth:
        return a.ZMin < b.ZMin;
      case psMaxDepth:
        return a.ZMax < b.ZMax;
      default:
        return false;
    }
  };
  // The whole list is sorted again after each hit. Being stable, the sort leaves hits with equal
  // keys in order of arrival. Sorting by name reads AObject, so a record must carry an object.
  if (sortType_ != psDefault) std::stable_sort(records_.begin(), records_.end(), by);
}

// ---- Buffer ----

TGLSceneBuffer::TGLSceneBuffer(TPersistent* owner)
    : TGLUpdateAbleObject(owner),
      fog_(std::make_unique<TGLFogEnvironment>(this)),
      ambientColor_(std::make_unique<TGLColor>(this, TVector4f{0.2f, 0.2f, 0.2f, 1})),
      baseProjectionMatrix_(IdentityHmgMatrix),
      projectionMatrix_(IdentityHmgMatrix),
      modelViewMatrix_(IdentityHmgMatrix),
      stateCache_(std::make_unique<TGLStateCache>()) {}

TGLSceneBuffer::~TGLSceneBuffer() {
  DestroyRenderingContext();
  if (camera_ && camera_->Scene()) camera_->Scene()->RemoveBuffer(this);
}

void TGLSceneBuffer::SetBackgroundColor(uint32_t color) { Store(backgroundColor_, color); }
void TGLSceneBuffer::SetContextOptions(TContextOptions options) { StoreStructural(contextOptions_, options); }
// CreateRenderingContext reads this and the next three settings to request the buffers, so a
// change counts from the next context on. The background colour, by contrast, is set anew by each
// Render.
void TGLSceneBuffer::SetAccumBufferBits(int bits) { StoreStructural(accumBufferBits_, bits); }
void TGLSceneBuffer::SetDepthPrecision(TGLDepthPrecision precision) { StoreStructural(depthPrecision_, precision); }
void TGLSceneBuffer::SetColorDepth(TGLColorDepth depth) { StoreStructural(colorDepth_, depth); }
void TGLSceneBuffer::SetAntiAliasing(TGLAntiAliasing mode) { StoreStructural(antiAliasing_, mode); }

void TGLSceneBuffer::NotifyChange(TObject*) {
  // Without the flag test, a handler that alters a setting during a pass could ask for another
  // frame in every frame.
  if (!rendering_ && OnChange) OnChange(this);
}

void TGLSceneBuffer::NotifyStructuralChange() {
  if (OnStructuralChange) OnStructuralChange(this);
}

// An owner that is not a component gives false too, so BeforeRender, PostRender and AfterRender
// then do not fire.
bool TGLSceneBuffer::EventsAllowed() const {
  auto* component = dynamic_cast<TComponent*>(Owner());
  return component && !component->InState(csDesigning);
}

void TGLSceneBuffer::SetCamera(TGLCamera* camera) {
  if (camera == camera_) return;
  // The old scene is reached through camera_, so it must forget this buffer before the pointer
  // changes. The new scene gets the buffer at the next Render.
  if (camera_ && camera_->Scene()) camera_->Scene()->RemoveBuffer(this);
  // A camera outside a scene is stored as null.
  camera_ = (camera && camera->Scene()) ? camera : nullptr;
  if (camera_) camera_->TransformationChanged();
  NotifyChange(this);
}

void TGLSceneBuffer::CreateRenderingContext(TGLDevice device, bool memory) {
  DestroyRenderingContext();
  // Keeps change events quiet, and Render from entering, while the context is half built.
  TRestoreOnExit rendering(rendering_, true);
  EnsureGLLibraries();
  RegisterPlatformContextClass();
  std::unique_ptr<TGLContext> context(GLContextManager().NewContext());
  if (!context) throw EGLContext("Failed to create RenderingContext.");
  TGLRCOptions options = 0;
  if (contextOptions_ & roDoubleBuffer) options |= rcoDoubleBuffered;
  if (contextOptions_ & roStereo) options |= rcoStereo;
  // The options and bit counts must be in place before the context is created below, since the
  // pixel format is chosen then.
  context->SetContextOptions(options);
  context->SetColourBitCount((contextOptions_ & roNoColorBuffer) ? 0 : kColorBits[colorDepth_]);
  context->SetDepthBitCount(kDepthBits[depthPrecision_]);
  context->SetStencilBitCount((contextOptions_ & roStencilBuffer) ? 8 : 0);
  context->SetAlphaBitCount((contextOptions_ & roDestinationAlpha) ? 8 : 0);
  context->SetAccumBitCount(accumBufferBits_);
  context->SetAuxBufferCount(0);
  context->SetAntiAliasMode(antiAliasing_);
  if (ContextPreparation) ContextPreparation(this);
  if (memory)
    context->CreateOffscreen(device, viewport_.Width, viewport_.Height, 1);
  else
    context->CreateOnDevice(device);
  ContextActivation active(*context);
  // The version can be judged only with a context current, so the check comes after activation.
  if (!GLCaps.Version_1_1) throw EOpenGLError("Need at least OpenGL version 1.1");
  GL->glViewport(0, 0, viewport_.Width, viewport_.Height);
  // Until here the local pointer owns the context, so an exception above frees it and context_
  // stays null. The move changes only the owner; `active` refers to the context itself and remains
  // valid.
  context_ = std::move(context);
  // A new context starts with OpenGL's default state, so what the old cache remembered no longer
  // holds.
  stateCache_ = std::make_unique<TGLStateCache>();
  SetupGLState();
  const TVector4f bg = ColorVectorFromTColor(backgroundColor_, 1);
  GL->glClearColor(bg.x, bg.y, bg.z, 1);
}

void TGLSceneBuffer::DestroyRenderingContext() {
  // Leaving the scene first lets the test below find out whether another buffer still uses it.
  if (camera_ && camera_->Scene()) camera_->Scene()->RemoveBuffer(this);
  if (context_) {
    // The display lists of the scene lived in this context.
    if (camera_ && camera_->Scene() && camera_->Scene()->Buffers().empty())
      camera_->Scene()->Objects()->DestroyHandles();
    context_.reset();
  }
}

void TGLSceneBuffer::ResizeViewport(int width, int height) {
  // At least 1 pixel each way, as the camera answers a size of 0 with an identity projection.
  viewport_.Width = std::max(width, 1);
  viewport_.Height = std::max(height, 1);
  if (context_) {
    ContextActivation active(*context_);
    GL->glViewport(0, 0, viewport_.Width, viewport_.Height);
  }
}

void TGLSceneBuffer::SetViewport(int left, int top, int width, int height) {
  viewport_ = {left, top, std::max(width, 1), std::max(height, 1)};
  NotifyChange(this);
}

// Runs when the context is created and again at the start of each Render, so settings changed in
// between take effect with the next frame.
void TGLSceneBuffer::SetupGLState() {
  TGLStateCache& cache = *stateCache_;
  GL->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambientColor_->ColorAddress());
  GL->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, (contextOptions_ & roTwoSideLighting) ? GL_TRUE : GL_FALSE);
  auto set = [&cache](TGLState state, bool on) {
    if (on)
      cache.EnableCached(state);
    else {
      cache.EnableCached(state);  // known enabled, so that the disable reaches the driver
      cache.DisableCached(state);
    }
  };
  set(stNormalize, true);
  set(stDepthTest, depthTest_);
  set(stCullFace, faceCulling_);
  set(stLighting, lighting_);
  set(stFog, fogEnable_);
  // Dithering helps only below 8 bits per channel: a 16-bit frame buffer with 5 blue bits gets it.
  // The starting value leaves it off should the query write nothing.
  GLint blueBits = 8;
  GL->glGetIntegerv(GL_BLUE_BITS, &blueBits);
  set(stDither, blueBits < 8);
  GL->glDepthFunc(GL_LESS);
  GL->glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  switch (shadeModel_) {
    case smDefault:
    case smSmooth:
      GL->glShadeModel(GL_SMOOTH);
      break;
    case smFlat:
      GL->glShadeModel(GL_FLAT);
      break;
    default:
      KV_ASSERT(false);
  }
}

void TGLSceneBuffer::ClearBuffers() {
  // Depth is cleared in every case; colour is left alone when there is no such buffer or the
  // options ask to keep it.
  GLbitfield mask = GL_DEPTH_BUFFER_BIT;
  if (!(contextOptions_ & (roNoColorBuffer | roNoColorBufferClear))) mask |= GL_COLOR_BUFFER_BIT;
  if (contextOptions_ & roStencilBuffer) mask |= GL_STENCIL_BUFFER_BIT;
  GL->glClear(mask);
}

void TGLSceneBuffer::ApplyMatrices(const TMatrix& pickMatrix) {
  GL->glMatrixMode(GL_PROJECTION);
  // Loaded before the projection, so that vertices are projected first and the pick matrix then
  // enlarges the result. Render passes the identity here.
  GL->glLoadMatrixf(pickMatrix.Data());
  baseProjectionMatrix_ = pickMatrix;
  if (camera_) GL->glMultMatrixf(camera_->PerspectiveMatrix(viewport_, viewport_.Width, viewport_.Height, renderDPI_).Data());
  // Read back instead of multiplied here: for a csCustom camera PerspectiveMatrix returns the
  // identity, and its event has changed the OpenGL matrix itself.
  projectionMatrix_ = ReadGLMatrix(GL_PROJECTION_MATRIX);
  GL->glMatrixMode(GL_MODELVIEW);
  GL->glLoadIdentity();
  if (camera_) {
    if (camera_->Scene()) camera_->Scene()->SetCurrentCamera(camera_);
    GL->glMultMatrixf(camera_->ViewMatrix().Data());
    cameraAbsolutePosition_ = camera_->AbsolutePosition();
  }
  modelViewMatrix_ = ReadGLMatrix(GL_MODELVIEW_MATRIX);
}

void TGLSceneBuffer::BaseRender(TGLBaseSceneObject* start, TDrawState drawState, const TMatrix& pickMatrix) {
  ApplyMatrices(pickMatrix);
  // Picking needs no texture coordinates, so they go nowhere unless this is a drawing pass.
  RouteTexCoordsToNull();
  if (drawState == dsRendering) RouteTexCoordsToMainUnit();
  // Called for picking too, whereas BeforeRender and PostRender belong to drawing passes alone.
  if (RenderPreparation) RenderPreparation(this);
  if (drawState == dsRendering && BeforeRender && EventsAllowed()) BeforeRender(this);
  if (camera_ && camera_->Scene()) {
    TGLSceneGraph* scene = camera_->Scene();
    // 8 is the least OpenGL guarantees.
    GLint maxLights = 8;
    GL->glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    // Must follow ApplyMatrices: OpenGL transforms a light's position by the modelview matrix
    // current when it is set, which has to be the camera's view.
    scene->SetupLights(maxLights, *stateCache_);
    stateCache_->ForceState(stFog, fogEnable_);
    if (fogEnable_) fog_->UploadFog();
    scene->RenderScene(this, viewport_.Width, viewport_.Height, drawState, start);
  }
  if (drawState == dsRendering) {
    if (PostRender && EventsAllowed()) PostRender(this);
    KV_ASSERT_MSG(modelViewStack_.empty(), "Unbalance Push/PopModelViewMatrix.");
  }
}

void TGLSceneBuffer::Render(TGLBaseSceneObject* start) {
  // A call from inside a running pass returns here, so a handler cannot recurse into drawing.
  if (rendering_ || !context_) return;
  const auto passStart = std::chrono::steady_clock::now();
  if (camera_ && camera_->Scene()) {
    camera_->AbsoluteMatrixRef();
    // Repeated every frame, because SetCamera and DestroyRenderingContext only take the buffer out
    // of the scene.
    camera_->Scene()->AddBuffer(this);
  }
  {
    TRestoreOnExit rendering(rendering_, true);
    ContextActivation active(*context_);
    if (frameCount_ == 0) firstFrameTime_ = passStart;
    renderDPI_ = 96;
    // Clears errors left by earlier calls, which RaiseOnGLError would otherwise blame on this
    // pass.
    DrainGLErrors();
    SetupGLState();
    const TVector4f bg = ColorVectorFromTColor(backgroundColor_, 1);
    GL->glClearColor(bg.x, bg.y, bg.z, 1);
    ClearBuffers();
    RaiseOnGLError();
    BaseRender(start, dsRendering, IdentityHmgMatrix);
    RaiseOnGLError();
    if (!(contextOptions_ & roNoSwapBuffers)) context_->SwapFrameBuffers();
    ++frameCount_;
    const auto now = std::chrono::steady_clock::now();
    lastFrameTime_ = std::chrono::duration<float>(now - passStart).count();
    // An average since counting began, not the rate of the last frame: 120 frames in 2 seconds
    // give 60. The test avoids a division by zero.
    if (now != firstFrameTime_)
      framesPerSecond_ = float(frameCount_ / std::chrono::duration<double>(now - firstFrameTime_).count());
    RaiseOnGLError();
  }
  // Fired after the block above has ended, so rendering_ is restored and the handler may change
  // settings with notice or render again.
  if (AfterRender && EventsAllowed()) AfterRender(this);
}

void TGLSceneBuffer::PushModelViewMatrix(const TMatrix& matrix) {
  // Only the buffer's own copy is saved and replaced; the OpenGL matrix stays as it is. Each push
  // needs its pop before the pass ends, or BaseRender's assertion fails.
  modelViewStack_.push_back(modelViewMatrix_);
  modelViewMatrix_ = matrix;
}

void TGLSceneBuffer::PopModelViewMatrix() {
  KV_ASSERT_MSG(!modelViewStack_.empty(), "Unbalanced PopModelViewMatrix");
  modelViewMatrix_ = modelViewStack_.back();
  modelViewStack_.pop_back();
}

void TGLSceneBuffer::RestartFrameRateCount() {
  // With the count at 0 the next Render takes its own start as the new beginning.
  frameCount_ = 0;
  framesPerSecond_ = 0;
}

// ---- Frame to texture ----

void TGLSceneBuffer::CopyFrameToTexture(TGLTexture& texture, int sourceX, int sourceY, int width, int height,
                                        int destX, int destY, int target, bool forceRead) {
  if (!context_ || width <= 0 || height <= 0) return;
  ContextActivation active(*context_);
  // The six face targets have consecutive values. A face names the image to write, but the texture
  // is bound as GL_TEXTURE_CUBE_MAP.
  const bool cubeFace = target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
  if (target <= 0) target = int(texture.Image()->NativeTextureTarget());
  // Asked before the calls below, which may give the texture its handle.
  const bool newName = !texture.HasHandle();
  // A new name gets the texture's parameters now, so that its next use keeps the copied frame.
  if (newName)
    texture.BindAndApplyParams();
  else
    texture.EnsureUploaded();
  stateCache_->BindTextureCached(0, cubeFace ? GL_TEXTURE_CUBE_MAP : GLenum(target), texture.Handle());
  const TResolvedFrame frame(sourceX, sourceY, width, height);
  // A new name has no image that a sub-image copy could write into, so level 0 is defined from
  // pixels read back. This path replaces the whole level and does not use destX and destY.
  if (forceRead || newName) {
    // Four bytes per pixel: 256 x 128 needs 131072. Rows are then multiples of 4 bytes and fit
    // OpenGL's default pack alignment without padding.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    GL->glReadPixels(frame.X(), frame.Y(), width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    UploadFrame(texture, GLenum(target), width, height, pixels.data());
  } else {
    GL->glCopyTexSubImage2D(GLenum(target), 0, destX, destY, frame.X(), frame.Y(), width, height);
  }
  // Errors of the copy, such as a region reaching outside the texture, are dropped rather than
  // raised.
  DrainGLErrors();
}

// ---- Picking ----

void TGLSceneBuffer::PickObjects(const TRect& rect, TGLPickList& list, int expectedCount) {
  // Without a camera or context the list is left untouched, not emptied.
  if (!camera_ || !context_) return;
  KV_ASSERT_MSG(!rendering_, "Already rendering");
  ContextActivation active(*context_);
  rendering_ = true;
  std::vector<GLuint> selection;
  struct Restore {
    bool& flag;
    ~Restore() {
      // Both matrices are restored even when a pass throws, and GL_MODELVIEW ends up current.
      GL->glMatrixMode(GL_PROJECTION);
      GL->glPopMatrix();
      GL->glMatrixMode(GL_MODELVIEW);
      GL->glPopMatrix();
      flag = false;
    }
  };
  GL->glMatrixMode(GL_PROJECTION);
  GL->glPushMatrix();
  GL->glMatrixMode(GL_MODELVIEW);
  GL->glPushMatrix();
  // Created only after both pushes, so that its pops match them.
  Restore restore{rendering_};
  const int left = rect.Left, top = rect.Top, right = rect.Right, bottom = rect.Bottom;
  // Window y grows downwards, OpenGL's upwards: with height 600, a rectangle from 99 to 101 is
  // centred at 600 - 100 = 500.
  const double cx = (left + right) / 2, cy = viewport_.Height - (top + bottom) / 2;
  const TMatrix pick = PickMatrix(cx, cy, std::abs(right - left), std::abs(bottom - top), viewport_);
  int capacity = std::max(expectedCount, 8);
  GLint hits = -1;
  // glRenderMode returns a negative count when the selection buffer overflowed; the scene is then
  // drawn again with twice the room. An expected count of 64 starts with 128 hits, then tries 256.
  while (hits < 0) {
    if (capacity > kMaxPickCapacity)
      throw EOpenGLError(Format("Picking found more than %d hits", kMaxPickCapacity));
    capacity *= 2;
    // Four values per hit hold the name count, two depths and one name. Hits with more names fill
    // the buffer sooner, which the retry covers.
    selection.assign(size_t(capacity) * 4 + 32, 0);
    GL->glSelectBuffer(GLsizei(capacity * 4), selection.data());
    GL->glRenderMode(GL_SELECT);
    GL->glInitNames();
    // glLoadName fails on an empty name stack, so one entry is put there for the nodes to replace.
    GL->glPushName(0);
    renderDPI_ = 96;
    BaseRender(nullptr, dsPicking, pick);
    GL->glFlush();
    hits = GL->glRenderMode(GL_RENDER);
  }
  list.Clear();
  size_t at = 0;
  for (GLint h = 0; h < hits; ++h) {
    // Each hit is stored as name count, nearest depth, farthest depth and then the names,
    // outermost first. The first name leads to the node; the others become its sub-objects.
    const GLuint count = selection[at], zMin = selection[at + 1], zMax = selection[at + 2];
    at += 3;
    TPickRecord record;
    record.AObject = count > 0 ? TGLBaseSceneObject::NodeOfPickName(selection[at]) : nullptr;
    for (GLuint n = 1; n < count; ++n) record.SubObjects.push_back(int32_t(selection[at + n]));
    // Moves on even when no node was found, since the next hit starts right after these names.
    at += count;
    // Depths arrive scaled to the full 32-bit range. Halving fits them into 31 bits: 0xFFFFFFFF
    // becomes 2147483647 and so 1.0, and 0 stays 0.
    record.ZMin = float((zMin >> 1) / 2147483647.0);
    record.ZMax = float((zMax >> 1) / 2147483647.0);
    if (record.AObject) list.AddHit(std::move(record));
  }
}

std::unique_ptr<TGLPickList> TGLSceneBuffer::PickObjectsInRect(const TRect& rect, int expectedCount) {
  auto list = std::make_unique<TGLPickList>(TGLPickList::psMinDepth);
  PickObjects(rect, *list, expectedCount);
  return list;
}

TGLBaseSceneObject* TGLSceneBuffer::ObjectAtPixel(int x, int y) {
  // A region 2 pixels wide and high around the point. The list is sorted by least depth, so hit 0
  // is the nearest object.
  const auto list = PickObjectsInRect({x - 1, y - 1, x + 1, y + 1}, 64);
  return list->Count() > 0 ? list->Hit(0) : nullptr;
}

}  // namespace kv
