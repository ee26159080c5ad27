// VRML 1.0 worlds ("wrl"): every Coordinate3 node starts a mesh object, IndexedFaceSet nodes add
// triangulated face groups to it, Transform nodes place its points and Material nodes become
// library materials; each mesh object ends with welded vertices and one normal per corner.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads VRML 1.0 files; files of a later VRML version are refused.
class TGLVRMLVectorFile : public TVectorFile {
  KV_CLASS(TGLVRMLVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
