// The body shared by the model-reader fuzz targets: load the bytes into a free form under a file
// name whose extension picks the reader. A refusal must be one of our own errors naming the file; an
// accepted mesh must survive triangle collection, extents, a connectivity, and a glsm save that reads
// back identically.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mesh/base_mesh.h"
#include "mesh/connectivity.h"
#include "mesh/formats/built_in_formats.h"
#include "platform/streams.h"

namespace kv {

inline int FuzzModelReader(const uint8_t* data, size_t size, const std::string& name) {
  RegisterBuiltInModelFormats();
  TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
  TGLFreeForm form;
  try {
    form.LoadModelStream(name, stream);
  } catch (const Exception& e) {
    if (e.Message().find(name) == std::string::npos) {
      std::fprintf(stderr, "error does not name the input: %s\n", e.Message().c_str());
      std::abort();
    }
    return 0;
  }
  form.MeshObjects().CollectTriangles();
  TAffineVector3f min, max;
  form.MeshExtents(min, max);
  try {
    form.Connectivity();
  } catch (const EAssertionFailed&) {  // face groups of a kind a silhouette cannot use
  }
  const std::string saved = form.MeshObjects().SaveArchiveToString();
  TMeshObjectList again;
  again.LoadArchiveFromString(saved);
  if (again.SaveArchiveToString() != saved) std::abort();
  return 0;
}

}  // namespace kv
