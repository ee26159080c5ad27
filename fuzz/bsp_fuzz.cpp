// Feeds arbitrary bytes to a free form as a Quake-3 BSP map, then walks the tree it made in each
// draw order from cameras on every side, and looks up the camera's cluster visibility.
#include "mesh/bsp_mesh_object.h"
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TGLFreeForm form;
  if (!kv::LoadOrRefuse(form, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.bsp", false)) return 0;
  kv::CheckAcceptedMesh(form);
  auto* map = dynamic_cast<kv::TBSPMeshObject*>(form.MeshObjects()[0]);
  if (!map) std::abort();
  const kv::TBSPClusterVisibility& visibility = map->VisibilityBits();
  for (const kv::TAffineVector3f camera : {kv::TAffineVector3f{0, 0, 0}, {1e4f, -1e4f, 1e4f}, {-1e4f, 1e4f, -1e4f}}) {
    for (uint8_t order : {kv::bdoNone, kv::bdoBackToFront, kv::bdoFrontToBack}) {
      map->SetDrawOrder(order);
      if (map->NodesInDrawOrder(camera).size() > size_t(map->FaceGroups().Count())) std::abort();
    }
    const kv::TFGBSPNode* leaf = map->CameraLeaf(camera);
    if (leaf && visibility.HasCluster(leaf->ClusterIndex())) visibility.CanSee(leaf->ClusterIndex(), leaf->ClusterIndex());
  }
  return 0;
}
