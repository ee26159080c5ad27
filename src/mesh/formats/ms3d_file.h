// MilkShape 3D binary models (version 4): one mesh object with a face group per material and,
// on an actor, the skeleton with its bind pose and one skeleton frame per key frame.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads MS3D files ("ms3d"). Every count and index is checked against the file before use.
class TGLMS3DVectorFile : public TVectorFile {
  KV_CLASS(TGLMS3DVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
