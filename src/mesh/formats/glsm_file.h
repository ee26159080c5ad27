// The engine's own mesh file ("Scene Mesh", extension glsm): exactly the binary archive of the
// mesh-object list, without signature or header. Read and written.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

class TGLGLSMVectorFile : public TVectorFile {
  KV_CLASS(TGLGLSMVectorFile)
public:
  using TVectorFile::TVectorFile;
  unsigned SupportedAccess() const override { return dfcRead | dfcWrite; }
  void LoadDataFromStream(TStream& stream) override;
  void SaveDataToStream(TStream& stream) override;
};

}  // namespace kv
