// Ghoul2 models: skinned meshes (GLM, GLX) and the skeletal animations that drive them (GLA). The
// parsed files (TFileGLM, TFileGLA) and the readers that turn them into skeletal mesh objects and
// an actor's skeleton and frames.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/vector_types.h"
#include "mesh/vector_file.h"
#include "platform/streams.h"

namespace kv {

// One entry of the surface hierarchy: a named surface and the child numbers naming LOD surfaces.
struct TGLMSurfaceHeirachy {
  std::string Name, Shader;
  int32_t Flags = 0, ShaderIndex = 0, ParentIndex = -1;
  std::vector<int32_t> Children;
};

struct TGLMVertex {
  TAffineVector3f Normal, Position;
  TTexPoint TexCoord;
  int WeightCount = 1;                 // 1 to 4
  std::array<int32_t, 4> Bones{};      // the bone references of the weights, checked to exist
  std::array<float, 4> Weights{};
};

struct TGLMSurface {
  std::vector<TGLMVertex> Vertices;
  std::vector<int32_t> Triangles;      // three checked vertex indices per triangle
};

// One level of detail: every surface of the model.
struct TGLMLODs {
  std::vector<TGLMSurface> Surfaces;
};

// A parsed GLM file. Counts, offsets and indices are checked against the file; bad data raises
// EReadError.
class TFileGLM {
public:
  void LoadFromStream(TStream& stream);

  std::vector<TGLMSurfaceHeirachy> SurfaceHeirachy;
  std::vector<TGLMLODs> LODs;
};

struct TGLASkeleton {
  std::string Name;
  int32_t Flags = 0, Parent = -1;
};

// A parsed GLA file: the bones and, per frame and bone, the rotation and position of the pool
// entry the frame names.
class TFileGLA {
public:
  void LoadFromStream(TStream& stream);

  std::vector<TGLASkeleton> Skeleton;
  int FrameCount = 0;
  std::vector<TQuaternion4f> Rotations;   // FrameCount x bone count, frame after frame
  std::vector<TAffineVector3f> Positions;  // likewise
};

// Reads GLM and GLX files ("glm", "glx"): one skeletal mesh object per surface-hierarchy entry,
// from the first level of detail, four bone slots per vertex.
class TGLGLMVectorFile : public TVectorFile {
  KV_CLASS(TGLGLMVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

// Reads GLA files ("gla") into an actor's skeleton: the bone tree, a base pose and one skeleton
// frame per file frame. On other meshes the file is checked and nothing is added.
class TGLGLAVectorFile : public TVectorFile {
  KV_CLASS(TGLGLAVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
