// LightWave LWO2 objects ("lwo"): each layer becomes a mesh object whose polygons of up to four
// corners become triangles, in one face group per surface; surfaces become library materials.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads LWO2 files. Points keep the file's axes; texture coordinates come from the TXUV maps.
class TGLLWOVectorFile : public TVectorFile {
  KV_CLASS(TGLLWOVectorFile)
public:
  using TVectorFile::TVectorFile;
  // Raises EReadError "LWO: <what is wrong>" for a file that is not LWO2, truncated or broken.
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
