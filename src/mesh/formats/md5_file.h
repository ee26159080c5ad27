// MD5 text models: a mesh file ("md5mesh") gives the skeleton's bind pose, its bone tree and
// skinned mesh objects; an animation file ("md5anim") read into a mesh holding that skeleton
// appends skeleton frames and, on an actor, one animation named after the file.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads both MD5 file kinds. Positions and rotations are stored with their second and third
// components exchanged: a file vector (x, y, z) becomes (x, z, y).
class TGLMD5VectorFile : public TVectorFile {
  KV_CLASS(TGLMD5VectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
