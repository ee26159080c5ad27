// Routing of texture coordinates to texture units. Geometry calls the fifteen routed procedures of
// `XGL` once, without knowing how many units the current material feeds; materials, textures and
// the scene buffer choose the route: dropped, the main unit, the second unit, both, or a list of
// units. The procedures are exchanged as a set when the route changes, so per-vertex calls test
// nothing.
#pragma once
#include <vector>

#include "core/gl/gl_binding.h"

namespace kv {

enum TMapTexCoordMode { mtcmUndefined, mtcmNull, mtcmMain, mtcmDual, mtcmSecond, mtcmArbitrary };

// The routed procedures, named like the OpenGL calls they stand for.
struct TXGLRoutes {
  void (*glTexCoord2f)(GLfloat s, GLfloat t);
  void (*glTexCoord2fv)(const GLfloat* v);
  void (*glTexCoord3f)(GLfloat s, GLfloat t, GLfloat r);
  void (*glTexCoord3fv)(const GLfloat* v);
  void (*glTexCoord4f)(GLfloat s, GLfloat t, GLfloat r, GLfloat q);
  void (*glTexCoord4fv)(const GLfloat* v);
  void (*glTexGenf)(GLenum coord, GLenum pname, GLfloat param);
  void (*glTexGenfv)(GLenum coord, GLenum pname, const GLfloat* params);
  void (*glTexGeni)(GLenum coord, GLenum pname, GLint param);
  void (*glTexGeniv)(GLenum coord, GLenum pname, const GLint* params);
  void (*glTexCoordPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
  void (*glEnableClientState)(GLenum array);
  void (*glDisableClientState)(GLenum array);
  void (*glEnable)(GLenum cap);
  void (*glDisable)(GLenum cap);
};

// The routes in force; texture coordinates are dropped until something routes them.
extern TXGLRoutes XGL;

// The mode in force.
TMapTexCoordMode CurrentTexCoordMode();
// Drops every routed call.
void RouteTexCoordsToNull();
// Routed calls are the plain calls.
void RouteTexCoordsToMainUnit();
// Routed calls go to unit 1 (dropped while the second unit is forbidden); needs multitexture.
void RouteTexCoordsToSecondUnit();
// Routed calls go to units 0 and 1 (the main unit only while the second is forbidden).
void RouteTexCoordsToBothUnits();
// Routed calls go to each unit (GL_TEXTURE0_ARB + k) in order; unit 1 is left out while forbidden.
void RouteTexCoordsToUnits(const std::vector<GLenum>& units);
// RouteTexCoordsToUnits with unit k for every set bit k (0..7) of the mask, in rising k.
void RouteTexCoordsToUnitMask(int mask);
// Adds the units of the mask to those fed now.
void AddTexCoordUnitsToRouting(int mask);
// The units the mode feeds (the pending mode inside an update) as a bit mask; asserts for the null
// and undefined modes.
int TexCoordUnitMask();
// Forbid or allow routing to unit 1 (affects later routing calls only).
void DisableSecondTextureUnitMapping();
void EnableSecondTextureUnitMapping();
// True while routing to unit 1 is forbidden.
bool SecondTextureUnitMappingDisabled();
// Batch route changes: inside an update, routing only records the mode, applied at the last End.
void BeginTexCoordRoutingUpdate();
void EndTexCoordRoutingUpdate();
// Save and restore the mode (not the unit list); both assert that no update is open.
void PushTexCoordMapping();
void PopTexCoordMapping();

}  // namespace kv
