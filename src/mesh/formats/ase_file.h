// ASCII scene exports ("ase"): every geometric object becomes a mesh object of the owner, and
// the materials the objects refer to become library materials and light maps.
#pragma once
#include <string>

#include "mesh/vector_file.h"

namespace kv {

// The map kinds, in the order the texture and light-map choices number them.
enum TASEMapKind : int {
  asemkGeneric, asemkAmbient, asemkDiffuse, asemkSpecular, asemkShine, asemkShineStrength, asemkSelfIllum,
  asemkOpacity, asemkFilterColor, asemkBump, asemkReflect, asemkRefract
};

// Which texture map of a material gives the library material's texture (the diffuse map of the
// material itself at start-up), and which the light map (its ambient map); a sub-material index
// of -1 means the material itself. They apply to every later load.
void SetASETextureMapChoice(TASEMapKind kind, int subMaterial);
void SetASELightMapChoice(TASEMapKind kind, int subMaterial);

// Reads ASE files. Vertices keep the coordinates written in the file.
class TGLASEVectorFile : public TVectorFile {
  KV_CLASS(TGLASEVectorFile)
public:
  using TVectorFile::TVectorFile;
  // Raises EReadError "ASE: line <n>: <what is wrong>" for a broken file; texture images resolve
  // from the model's folder inside the game folder.
  void LoadDataFromStream(TStream& stream) override;
  // The first line when it holds no known keyword, and the "COMMENT" text, of the file read last.
  const std::string& Header() const { return header_; }
  const std::string& Comment() const { return comment_; }
  bool CastShadow() const { return castShadow_; }
  bool ReceiveShadow() const { return receiveShadow_; }
  bool MotionBlur() const { return motionBlur_; }

private:
  friend class TASEReader;
  std::string header_, comment_;
  bool castShadow_ = false, receiveShadow_ = false, motionBlur_ = false;
};

}  // namespace kv
