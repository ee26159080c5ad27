// Quake-3 BSP maps ("q3bsp", "bsp"): read into one TBSPMeshObject whose face groups keep the BSP
// tree, with shader materials, lightmaps and the cluster visibility.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads BSP maps. Polygon faces only are kept, as triangle fans under the leaves that list them;
// nodes and leaves that lead to no face are pruned from the tree. Shader materials go to the
// owner's material library (their images found in the game folder), lightmaps to its lightmap
// library, brightened and gamma-corrected. A file whose lumps, indices or tree do not hold
// together raises an error naming what is wrong.
class TGLQ3BSPVectorFile : public TVectorFile {
  KV_CLASS(TGLQ3BSPVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
