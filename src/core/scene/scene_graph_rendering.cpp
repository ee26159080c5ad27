// The scene's part of a render pass: its lights and the record the objects are drawn with.
#include <algorithm>

#include "core/gl/gl_binding.h"
#include "core/scene/light_source.h"
#include "core/scene/scene_buffer.h"
#include "core/scene/scene_graph.h"
#include "core/gl/state_cache.h"

namespace kv {

// Loads the scene's light slots into OpenGL's fixed-function lights, and runs one drawing pass
// over the object tree. The pass fills a TRenderContextInfo from the buffer, its camera and the
// current matrices, then hands it by reference to DrawObject, which carries it down the tree, and
// to the buffer's two events around the drawing. Both methods rely on the matrices OpenGL holds on
// entry, so the viewer's transform must be loaded before either is called.
void TGLSceneGraph::SetupLights(int maxLights, TGLStateCache& states) {
  const int n = std::min(cMaxLights, maxLights);
  GL->glPushMatrix();
  for (int i = 0; i < n; ++i) {
    TGLLightSource* light = lights_[size_t(i)];
    states.ForceState(LightState(i), light && light->Shining());
    if (!light || !light->Shining()) continue;
    const GLenum id = light->LightID();
    // Back to the matrix held on entry, with a fresh copy to multiply. OpenGL transforms a light's
    // position and spot direction by the model-view matrix current at the glLightfv call, so
    // without this a light would also inherit the transform of the one before it.
    GL->glPopMatrix();
    GL->glPushMatrix();
    light->Matrix();
    if (light->LightStyle() == lsParallel) {
      GL->glMultMatrixf(light->AbsoluteMatrixRef().Data());
      GL->glLightfv(id, GL_POSITION, light->SpotDirection()->VectorAddress());
    } else {
      TGLBaseSceneObject* parent = light->Parent();
      if (parent && !parent->Is<TGLSceneRootObject>()) GL->glMultMatrixf(parent->AbsoluteMatrixRef().Data());
      GL->glLightfv(id, GL_POSITION, light->Position()->VectorAddress());
    }
    GL->glLightfv(id, GL_AMBIENT, light->Ambient()->ColorAddress());
    GL->glLightfv(id, GL_DIFFUSE, light->Diffuse()->ColorAddress());
    GL->glLightfv(id, GL_SPECULAR, light->Specular()->ColorAddress());
    if (light->LightStyle() != lsSpot) {
      // 180 is OpenGL's value for a light without a cone; it undoes a narrower cutoff left in this
      // slot earlier.
      GL->glLightf(id, GL_SPOT_CUTOFF, 180);
    } else {
      if (light->SpotCutOff() != 180) {
        GL->glLightfv(id, GL_SPOT_DIRECTION, light->SpotDirection()->VectorAddress());
        GL->glLightf(id, GL_SPOT_EXPONENT, light->SpotExponent());
      }
      GL->glLightf(id, GL_SPOT_CUTOFF, light->SpotCutOff());
    }
    GL->glLightf(id, GL_CONSTANT_ATTENUATION, light->ConstAttenuation());
    GL->glLightf(id, GL_LINEAR_ATTENUATION, light->LinearAttenuation());
    GL->glLightf(id, GL_QUADRATIC_ATTENUATION, light->QuadraticAttenuation());
  }
  GL->glPopMatrix();
  // Lights past the scene's slots are not the cache's: never enabled by the engine.
  for (int i = n; i < maxLights; ++i) GL->glDisable(GLenum(cLight0 + unsigned(i)));
}

void TGLSceneGraph::RenderScene(TGLSceneBuffer* buffer, int width, int height, TDrawState drawState,
                                TGLBaseSceneObject* start) {
  renderedObject_ = nullptr;
  currentBuffer_ = buffer;
  TRenderContextInfo rci;
  rci.scene = this;
  rci.buffer = buffer;
  rci.objectsSorting = objectsSorting_;
  rci.visibilityCulling = visibilityCulling_;
  rci.bufferFaceCull = buffer->FaceCulling();
  rci.drawState = drawState;
  rci.sceneAmbientColor = buffer->AmbientColor()->Color();
  rci.cameraPosition = buffer->CameraAbsolutePosition();
  if (TGLCamera* camera = buffer->Camera()) {
    rci.cameraDirection = VectorNormalize(camera->LastDirection());
    // The first cross product points sideways, the second gives an up at right angles to the view:
    // direction (0,0,-1) with up (0,1,1) gives (1,0,0), then (0,1,0).
    rci.cameraUp = VectorNormalize(VectorCrossProduct(
        VectorCrossProduct(rci.cameraDirection, camera->Up()->AsVector()), rci.cameraDirection));
    rci.clipping.viewPortRadius = camera->ViewPortRadius();
    rci.clipping.farClippingDistance = camera->NearPlane() + camera->DepthOfView();
  }
  rci.clipping.origin = rci.cameraPosition;
  rci.clipping.clippingDirection = rci.cameraDirection;
  TMatrix modelView, projection;
  GL->glGetFloatv(GL_MODELVIEW_MATRIX, modelView.Data());
  GL->glGetFloatv(GL_PROJECTION_MATRIX, projection.Data());
  // DrawObject tests absolute positions and boxes against these planes, so the model-view matrix
  // must hold no object's transform at this point.
  rci.clipping.frustum = ExtractFrustumPlanes(MatrixMultiply(modelView, projection));
  rci.viewPortWidth = width;
  rci.viewPortHeight = height;
  rci.renderDPI = buffer->RenderDPI();
  rci.modelViewMatrix = &buffer->ModelViewMatrix();
  rci.glStates = &buffer->StateCache();
  rci.glStates->ResetAll();
  // While false, DrawObject replaces the top picking name with glLoadName instead of nesting one
  // name per tree level.
  rci.pickNamesPushed = false;
  rci.ignoreMaterials = (buffer->ContextOptions() & roNoColorBuffer) || drawState == dsPicking;
  const GLboolean colour = rci.ignoreMaterials ? GL_FALSE : GL_TRUE;
  GL->glColorMask(colour, colour, colour, colour);
  if (buffer->InitiateRendering) buffer->InitiateRendering(buffer, rci);
  (start ? start : objects_)->DrawObject(rci);
  // Restored before the closing event, so that it can write colour even after a picking pass.
  GL->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (buffer->WrapUpRendering) buffer->WrapUpRendering(buffer, rci);
  rci.glStates->DisableCached(stBlend);
  rci.glStates->DisableCached(stTexture2D);
  rci.glStates->DisableCached(stTextureRect);
  rci.glStates->EnableCached(stAlphaTest);
  GL->glAlphaFunc(GL_GREATER, 0);
}

}  // namespace kv
