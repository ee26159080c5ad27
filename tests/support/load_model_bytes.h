// Loads a model file's bytes into a mesh under a file name whose extension picks the reader.
#pragma once
#include <string>

#include "mesh/base_mesh.h"
#include "platform/streams.h"

namespace kv::test {

inline void LoadModelBytes(TGLBaseMesh& mesh, const std::string& bytes, const std::string& name) {
  TStringStream stream(bytes);
  mesh.LoadModelStream(name, stream);
}

}  // namespace kv::test
