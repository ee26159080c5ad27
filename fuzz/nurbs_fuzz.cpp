// Feeds arbitrary bytes to a free form as a NURBS file, then tessellates what it read.
#include "mesh/parametric_surface.h"
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::TGLFreeForm form;
  if (!kv::LoadOrRefuse(form, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.nurbs", false)) return 0;
  // The file's net, knots and orders sampled as a B-spline patch (changing the draw method
  // regenerates the surface).
  for (int i = 0; i < form.MeshObjects().Count(); ++i)
    if (auto* surface = dynamic_cast<kv::TMOParametricSurface*>(form.MeshObjects()[i]))
      surface->SetDrawMethod(kv::psdmTessellate);
  kv::CheckAcceptedMesh(form);
  return 0;
}
