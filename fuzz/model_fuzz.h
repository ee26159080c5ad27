// The body shared by the model-reader fuzz targets: load the bytes into a mesh under a file name
// whose extension picks the reader. A refusal must be one of our own errors naming the file; an
// accepted mesh must survive triangle collection, extents, a connectivity, and a glsm save that reads
// back identically. Skeletal formats are read into an actor, which then poses every frame.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "mesh/actor.h"
#include "mesh/base_mesh.h"
#include "mesh/connectivity.h"
#include "mesh/formats/built_in_formats.h"
#include "mesh/skeleton.h"
#include "platform/streams.h"

namespace kv {

// Loads the bytes (appended to what the mesh holds when `append`); false when they were refused,
// with an error that must name the file.
inline bool LoadOrRefuse(TGLBaseMesh& mesh, std::string_view bytes, const std::string& name, bool append) {
  RegisterBuiltInModelFormats();
  TStringStream stream{std::string(bytes)};
  try {
    if (append) mesh.AppendModelStream(name, stream);
    else mesh.LoadModelStream(name, stream);
  } catch (const Exception& e) {
    ExpectErrorNaming(e, name);
    return false;
  }
  return true;
}

// What every accepted mesh must survive.
inline void CheckAcceptedMesh(TGLBaseMesh& mesh) {
  mesh.MeshObjects().CollectTriangles();
  TAffineVector3f min, max;
  mesh.MeshExtents(min, max);
  try {
    mesh.Connectivity();
  } catch (const EAssertionFailed&) {  // face groups of a kind a silhouette cannot use
  }
  const std::string saved = mesh.MeshObjects().SaveArchiveToString();
  TMeshObjectList again;
  again.LoadArchiveFromString(saved);
  if (again.SaveArchiveToString() != saved) std::abort();
}

inline int FuzzModelReader(const uint8_t* data, size_t size, const std::string& name) {
  TGLFreeForm form;
  if (LoadOrRefuse(form, std::string_view(reinterpret_cast<const char*>(data), size), name, false)) CheckAcceptedMesh(form);
  return 0;
}

// As FuzzModelReader, into an actor. With an `appendName`, the bytes up to the first zero byte are
// the model and those after it, when there are any, are appended under that name (an animation file
// of the model). The actor then poses its skeleton with each of its first frames.
inline int FuzzActorModelReader(const uint8_t* data, size_t size, const std::string& name, const std::string& appendName) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = appendName.empty() ? std::string_view::npos : bytes.find('\0');
  TGLActor actor;
  if (!LoadOrRefuse(actor, bytes.substr(0, split), name, false)) return 0;
  if (split != std::string_view::npos)
    LoadOrRefuse(actor, bytes.substr(split + 1), appendName, true);
  CheckAcceptedMesh(actor);
  TSkeleton& skeleton = actor.Skeleton();
  for (int f = 0; f < std::min(skeleton.Frames().Count(), 16); ++f) {
    skeleton.SetCurrentFrame(*skeleton.Frames().FrameAt(f));
    skeleton.DeformMeshes(true);
  }
  return 0;
}

}  // namespace kv
