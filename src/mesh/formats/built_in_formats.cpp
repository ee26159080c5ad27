// The model formats the registry knows, in registration order. Registering here rather than from
// each format file keeps every format linked into programs that call it.
#include "mesh/formats/built_in_formats.h"

#include "mesh/file_3ds_scene_objects.h"
#include "mesh/formats/ase_file.h"
#include "mesh/formats/b3d_file.h"
#include "mesh/formats/file_3ds.h"
#include "mesh/formats/file_3ds_objects.h"
#include "mesh/formats/glm_file.h"
#include "mesh/formats/glsm_file.h"
#include "mesh/formats/gts_file.h"
#include "mesh/formats/lwo_file.h"
#include "mesh/formats/md2_file.h"
#include "mesh/formats/md3_file.h"
#include "mesh/formats/md5_file.h"
#include "mesh/formats/mdc_file.h"
#include "mesh/formats/ms3d_file.h"
#include "mesh/formats/nurbs_file.h"
#include "mesh/formats/nmf_file.h"
#include "mesh/formats/obj_file.h"
#include "mesh/formats/oct_file.h"
#include "mesh/formats/ply_file.h"
#include "mesh/formats/q3bsp_file.h"
#include "mesh/formats/smd_file.h"
#include "mesh/formats/stl_file.h"
#include "mesh/formats/tin_file.h"
#include "mesh/formats/vrml_file.h"
#include "mesh/vector_file.h"

namespace kv {

// Fills the model-format registry with entries of extension, description and reader class, then
// registers further classes that have no extension of their own. All the work sits in the
// initialiser of a function-local static, so the language runs it once even when several threads
// call together, the others waiting until it ends. If an exception leaves the initialiser, the
// static stays unset and the next call starts again from the first entry, on top of those already
// added.
void RegisterBuiltInModelFormats() {
  static const bool registered = [] {
    TVectorFileFormatsList& registry = ModelFormatRegistry();
    registry.Add("glsm", "Scene Mesh", TGLGLSMVectorFile::StaticClass());
    registry.Add("tin", "Triangular Irregular Network", TGLTINVectorFile::StaticClass());
    registry.Add("stl", "Stereolithography files", TGLSTLVectorFile::StaticClass());
    registry.Add("ply", "Stanford triangle format", TGLPLYVectorFile::StaticClass());
    registry.Add("oct", "FSRad OCT files", TGLOCTVectorFile::StaticClass());
    registry.Add("nurbs", "Nurbs model files", TGLNurbsVectorFile::StaticClass());
    registry.Add("nmf", "NormalMapper files", TGLNMFVectorFile::StaticClass());
    registry.Add("ms3d", "MilkShape3D files", TGLMS3DVectorFile::StaticClass());
    registry.Add("mdc", "MDC files", TGLMDCVectorFile::StaticClass());
    registry.Add("md5mesh", "Doom3 mesh files", TGLMD5VectorFile::StaticClass());
    // Each extension needs an entry of its own even where the reader is shared: md5mesh and
    // md5anim both lead to TGLMD5VectorFile, so a change to that class touches both.
    registry.Add("md5anim", "Doom3 animation files", TGLMD5VectorFile::StaticClass());
    registry.Add("gts", "GNU Triangulated Surface", TGLGTSVectorFile::StaticClass());
    registry.Add("glm", "Ghoul2 (GLM) model files", TGLGLMVectorFile::StaticClass());
    registry.Add("glx", "Ghoul2 (GLX) model files", TGLGLMVectorFile::StaticClass());
    // Unlike glx, which shares the reader of glm, gla has a separate class.
    registry.Add("gla", "Ghoul2 (GLA) animation files", TGLGLAVectorFile::StaticClass());
    registry.Add("q3bsp", "Quake3 BSP files", TGLQ3BSPVectorFile::StaticClass());
    registry.Add("bsp", "BSP files", TGLQ3BSPVectorFile::StaticClass());
    registry.Add("b3d", "Blitz 3D model files", TGLB3DVectorFile::StaticClass());
    registry.Add("ase", "ASCII files", TGLASEVectorFile::StaticClass());
    registry.Add("md3", "MD3 files", TGLMD3VectorFile::StaticClass());
    registry.Add("wrl", "VRML files", TGLVRMLVectorFile::StaticClass());
    registry.Add("obj", "WaveFront model file", TGLOBJVectorFile::StaticClass());
    registry.Add("objf", "Stripe model file", TGLOBJVectorFile::StaticClass());
    // A class rather than a format: it goes through RegisterClass and adds no extension to the
    // registry.
    RegisterClass(TOBJFGVertexNormalTexIndexList::StaticClass());
    registry.Add("smd", "Half-Life SMD files", TGLSMDVectorFile::StaticClass());
    registry.Add("lwo", "Lightwave3D object file (6.0 or above)", TGLLWOVectorFile::StaticClass());
    registry.Add("md2", "Quake II model files", TGLMD2VectorFile::StaticClass());
    registry.Add("3ds", "3D Studio files", TGL3DSVectorFile::StaticClass());
    // A prj stream takes the same path as a 3ds one: TGL3DSVectorFile parses it into a TFile3DS
    // and T3DSLoad converts the result.
    registry.Add("prj", "3D Studio project files", TGL3DSVectorFile::StaticClass());
    // The 3DS conversion creates the mesh, omni light, spot light and camera objects of this list,
    // and handles them through TGLFile3DSDummyObject when it gives them motions and links parents.
    for (const TClassInfo* cls : {TGLFile3DSDummyObject::StaticClass(), TGLFile3DSMeshObject::StaticClass(),
                                  TGLFile3DSOmniLightObject::StaticClass(), TGLFile3DSSpotLightObject::StaticClass(),
                                  TGLFile3DSCameraObject::StaticClass(), TGLFile3DSLight::StaticClass(),
                                  TGLFile3DSCamera::StaticClass(), TGLFile3DSFreeForm::StaticClass(),
                                  TGLFile3DSActor::StaticClass()})
      RegisterClass(cls);
    // Reached only after every registration has succeeded; the value itself carries no information
    // and just gives the static something to hold.
    return true;
  }();
  (void)registered;
}

}  // namespace kv
