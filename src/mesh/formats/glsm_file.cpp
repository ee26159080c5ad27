// The glsm mesh file.
#include "mesh/formats/glsm_file.h"

#include "mesh/base_mesh.h"

namespace kv {

KV_REGISTER_CLASS(TGLGLSMVectorFile, TVectorFile)

void TGLGLSMVectorFile::LoadDataFromStream(TStream& stream) {
  // Read aside, then moved over: appending to a mesh keeps the objects it already has.
  TMeshObjectList read;
  read.LoadArchiveFromStream(stream);
  Owner()->MeshObjects().TakeItemsOf(read);
}

void TGLGLSMVectorFile::SaveDataToStream(TStream& stream) { Owner()->MeshObjects().SaveArchiveToStream(stream); }

}  // namespace kv
