// Half-Life SMD text files: a bone hierarchy, skeleton frames and, in a model file, triangles
// with per-vertex bone weights. A model file makes a skeletal mesh object and the skeleton; files
// without triangles add animation frames to that skeleton (and one animation on an actor).
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads and writes SMD files ("smd").
class TGLSMDVectorFile : public TVectorFile {
  KV_CLASS(TGLSMDVectorFile)
public:
  using TVectorFile::TVectorFile;
  unsigned SupportedAccess() const override { return dfcRead | dfcWrite; }
  void LoadDataFromStream(TStream& stream) override;
  // The owner's bones, skeleton frames and the triangles of its mesh objects (each corner with the
  // first bone of its vertex), numbers always with "." as decimal separator. A mesh without bones
  // is written on one root bone, with a frame at rest, so that the file reads back; a face group
  // without a material is written with "null.bmp", a material without a picture.
  void SaveDataToStream(TStream& stream) override;
};

}  // namespace kv
