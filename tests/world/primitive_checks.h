// What the primitives' unit tests share: recording what an object emits, and checking a table
// of rays against an object.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/gl/gl_recording.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/scene/base_scene_object.h"

namespace kv {

using Calls = std::vector<std::string>;

inline std::string Call(const char* name, auto... args) { return TGLCallRecorder::Text(name, args...); }

// Records what an object emits, texture coordinates routed to the main unit.
class Emitted : public ::testing::Test {
protected:
  Emitted() { RouteTexCoordsToMainUnit(); }
  ~Emitted() override { RouteTexCoordsToNull(); }
  Calls Emit(TGLBaseSceneObject& object) {
    gl.Clear();
    object.EmitGeometry(rci);
    return gl.Take();
  }
  // The calls whose text starts with `prefix`.
  static Calls Named(const Calls& calls, const std::string& prefix) {
    Calls kept;
    for (const auto& call : calls)
      if (call.rfind(prefix, 0) == 0) kept.push_back(call);
    return kept;
  }
  static int CountOf(const Calls& calls, const std::string& call) {
    return int(std::count(calls.begin(), calls.end(), call));
  }
  TGLCallRecorder gl;
  TGLStateCache states;
  TRenderContextInfo rci = [this] {
    TRenderContextInfo info;
    info.glStates = &states;
    return info;
  }();
};

// A ray, whether it hits, and where with which normal (world space).
struct RayCase {
  const char* what;
  TVector4f start, vector;
  bool hits;
  TVector4f point, normal;
};

inline void ExpectRays(TGLBaseSceneObject& object, std::initializer_list<RayCase> cases, float tolerance = 1e-5f) {
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.what);
    TVector4f point{9, 9, 9, 9}, normal{9, 9, 9, 9};
    ASSERT_EQ(object.IntersectRay(c.start, c.vector, &point, &normal), c.hits);
    if (!c.hits) continue;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(point[i], c.point[i], tolerance) << "point " << i;
      EXPECT_NEAR(normal[i], c.normal[i], tolerance) << "normal " << i;
    }
  }
}

}  // namespace kv
