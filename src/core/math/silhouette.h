// TGLSilhouette: the outline of an object as seen from a point or along a light direction, built
// by scene objects for shadow volumes: vertices, edges (two indices each) and cap triangles.
#pragma once
#include <vector>

#include "core/math/vector_types.h"

namespace kv {

// How the silhouette is seen: from a point (omni light, viewer) or along a direction.
enum TGLSilhouetteStyle : unsigned char { ssOmni, ssParallel };

// What a silhouette request gives.
struct TGLSilhouetteParameters {
  TAffineVector3f SeenFrom;        // viewer or light position, in the object's local frame
  TAffineVector3f LightDirection;  // for ssParallel
  TGLSilhouetteStyle Style = ssOmni;
  bool CappingRequired = false;    // also build the cap triangles
};

// The result; the caller owns it.
struct TGLSilhouette {
  std::vector<TVector4f> Vertices;  // points, w = 1
  std::vector<int> Indices;         // two per edge
  std::vector<int> CapIndices;      // three per cap triangle
};

}  // namespace kv
