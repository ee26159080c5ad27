// The render context record: what one render or picking pass hands by reference to every render
// routine, material, effect and render event. The scene buffer makes it zeroed, fills it and hands
// it down; a routine that changes a field for its subtree restores it afterwards. Every reference in
// it is borrowed.
#pragma once
#include <cstdint>
#include <optional>

#include "core/math/frustum.h"
#include "core/gl/render_options.h"
#include "core/math/vector_types.h"

namespace kv {

class TGLSceneGraph;
class TGLSceneBuffer;
class TGLMaterialLibrary;
class TGLStateCache;

// What a pass draws.
enum TDrawState : uint8_t { dsRendering = 0, dsPicking = 1 };

// The absolute matrix of the light in GL_LIGHT0's slot of a scene, nothing when the slot is empty
// (or no scene). Every scene sets it when made: the areas below the scene cannot see its lights.
inline std::optional<TMatrix> (*SceneLight0Matrix)(const TGLSceneGraph* scene) = nullptr;

struct TRenderContextInfo {
  TGLSceneGraph* scene = nullptr;           // scene being drawn
  TGLSceneBuffer* buffer = nullptr;         // buffer drawing it
  TVector4f cameraPosition;                 // world
  TVector4f cameraDirection;                // unit view direction, w = 0
  TVector4f cameraUp;                       // unit, orthogonal to the direction
  const TMatrix* modelViewMatrix = nullptr; // the buffer's base model-view (camera) matrix
  int32_t viewPortWidth = 0, viewPortHeight = 0;  // pixels
  int32_t renderDPI = 0;                          // output resolution
  TGLMaterialLibrary* meshMaterialLibrary = nullptr;  // set by a mesh while it draws
  TGLMaterialLibrary* meshLightmapLibrary = nullptr;  // the same for light maps
  int32_t fogOffCount = 0;       // materials that turned fog off for their object
  int32_t lightingOffCount = 0;  // the same for lighting
  TDrawState drawState = dsRendering;
  TGLObjectsSorting objectsSorting = osInherited;        // sorting in force for the children
  TGLVisibilityCulling visibilityCulling = vcInherited;  // culling in force
  TGLStateCache* glStates = nullptr;  // state cache of the current context
  TRenderClippingInfo clipping;       // camera origin and direction, radius, far distance, frustum
  TVector4f sceneAmbientColor;        // the buffer's ambient colour
  bool bufferFaceCull = false;        // the buffer's FaceCulling
  bool pickNamesPushed = false;       // picking pushes names (nested) instead of replacing them
  bool ignoreMaterials = false;       // materials and colour writes are off
  bool ignoreBlending = false;        // drawing routines must not turn blending on
  bool directGeometry = false;        // emit geometry directly, never through display lists
  bool amalgamating = false;          // a dummy cube is compiling its group display list
  bool ignoreDepthRequests = false;   // materials leave depth test and writes alone (shadow volumes)
  int32_t nodeMatrixDepth = 0;        // model-view matrices the scene nodes being drawn have saved
};

}  // namespace kv
