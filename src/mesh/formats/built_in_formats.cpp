// The model formats the registry knows, in registration order. Registering here rather than from
// each format file keeps every format linked into programs that call it.
#include "mesh/formats/built_in_formats.h"

#include "mesh/formats/b3d_file.h"
#include "mesh/formats/glm_file.h"
#include "mesh/formats/glsm_file.h"
#include "mesh/formats/md2_file.h"
#include "mesh/formats/md3_file.h"
#include "mesh/formats/md5_file.h"
#include "mesh/formats/mdc_file.h"
#include "mesh/formats/ms3d_file.h"
#include "mesh/formats/obj_file.h"
#include "mesh/formats/smd_file.h"
#include "mesh/vector_file.h"

namespace kv {

void RegisterBuiltInModelFormats() {
  static const bool registered = [] {
    TVectorFileFormatsList& registry = ModelFormatRegistry();
    registry.Add("glsm", "Scene Mesh", TGLGLSMVectorFile::StaticClass());
    registry.Add("ms3d", "MilkShape3D files", TGLMS3DVectorFile::StaticClass());
    registry.Add("mdc", "MDC files", TGLMDCVectorFile::StaticClass());
    registry.Add("md5mesh", "Doom3 mesh files", TGLMD5VectorFile::StaticClass());
    registry.Add("md5anim", "Doom3 animation files", TGLMD5VectorFile::StaticClass());
    registry.Add("glm", "Ghoul2 (GLM) model files", TGLGLMVectorFile::StaticClass());
    registry.Add("glx", "Ghoul2 (GLX) model files", TGLGLMVectorFile::StaticClass());
    registry.Add("gla", "Ghoul2 (GLA) animation files", TGLGLAVectorFile::StaticClass());
    registry.Add("b3d", "Blitz 3D model files", TGLB3DVectorFile::StaticClass());
    registry.Add("md3", "MD3 files", TGLMD3VectorFile::StaticClass());
    registry.Add("obj", "WaveFront model file", TGLOBJVectorFile::StaticClass());
    registry.Add("objf", "Stripe model file", TGLOBJVectorFile::StaticClass());
    RegisterClass(TOBJFGVertexNormalTexIndexList::StaticClass());
    registry.Add("smd", "Half-Life SMD files", TGLSMDVectorFile::StaticClass());
    registry.Add("md2", "Quake II model files", TGLMD2VectorFile::StaticClass());
    return true;
  }();
  (void)registered;
}

}  // namespace kv
