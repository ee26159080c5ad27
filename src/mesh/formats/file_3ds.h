// Reads 3D Studio scene and project files ("3ds", "prj"): one key-framed mesh object per mesh and per
// key-framer node, normals from the smoothing groups, one face group per material, and library
// materials (with their texture, opacity, bump and self-illumination maps) for the owner's libraries.
#pragma once
#include <array>

#include "core/math/vector_types.h"
#include "mesh/vector_file.h"

namespace kv {

class TGL3DSVectorFile : public TVectorFile {
  KV_CLASS(TGL3DSVectorFile)
public:
  using TVectorFile::TVectorFile;
  unsigned SupportedAccess() const override { return dfcRead; }
  void LoadDataFromStream(TStream& stream) override;
};

// The inverse of a mesh's local frame (X, Y, Z axes and origin, as stored in the file), turned half
// round about Y when the frame is mirrored: it takes the stored vertices into the mesh's own space.
TMatrix MeshLocalInverse3DS(const std::array<float, 12>& localMatrix);

}  // namespace kv
