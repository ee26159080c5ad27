// The built-in model formats: registered with their descriptions in the order of the format table.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "mesh/vector_file.h"

namespace kv {
namespace {

// Every model format the runtime knows, in registration order, with its description.
const std::pair<const char*, const char*> kFormatTable[] = {
    {"glsm", "Scene Mesh"},
    {"tin", "Triangular Irregular Network"},
    {"stl", "Stereolithography files"},
    {"ply", "Stanford triangle format"},
    {"oct", "FSRad OCT files"},
    {"nurbs", "Nurbs model files"},
    {"nmf", "NormalMapper files"},
    {"ms3d", "MilkShape3D files"},
    {"mdc", "MDC files"},
    {"md5mesh", "Doom3 mesh files"},
    {"md5anim", "Doom3 animation files"},
    {"gts", "GNU Triangulated Surface"},
    {"glm", "Ghoul2 (GLM) model files"},
    {"glx", "Ghoul2 (GLX) model files"},
    {"gla", "Ghoul2 (GLA) animation files"},
    {"q3bsp", "Quake3 BSP files"},
    {"bsp", "BSP files"},
    {"b3d", "Blitz 3D model files"},
    {"ase", "ASCII files"},
    {"md3", "MD3 files"},
    {"wrl", "VRML files"},
    {"obj", "WaveFront model file"},
    {"objf", "Stripe model file"},
    {"smd", "Half-Life SMD files"},
    {"lwo", "Lightwave3D object file (6.0 or above)"},
    {"md2", "Quake II model files"},
    {"3ds", "3D Studio files"},
    {"prj", "3D Studio project files"},
};

// Walks the registry and the table together, with row moving forwards only. Table rows that have
// no registered format are stepped over, so the table may list more than is registered, but a
// format that is unknown, repeated or out of order finds no row. If "tin" came after "stl", the
// search would start at row 3 and run to the end, 28.
TEST(BuiltInModelFormats, FollowTheFormatTableInOrderWithTheirDescriptions) {
  size_t row = 0;
  for (const TVectorFileFormat& format : ModelFormatRegistry().Formats()) {
    if (format.Extension.starts_with("kv")) continue;  // registered by other tests
    while (row < std::size(kFormatTable) && format.Extension != kFormatTable[row].first) ++row;
    // Must stop the test here, since the next line reads the table at row.
    ASSERT_LT(row, std::size(kFormatTable)) << format.Extension << " is not in the table, or out of its order";
    EXPECT_EQ(format.Description, kFormatTable[row].second) << format.Extension;
    EXPECT_EQ(format.DescriptionResourceId, 0);
    // Moves past the matched row, so the same extension registered twice fails.
    ++row;
  }
  // The walk above passes over absent formats without complaint, so these seven are asked for by
  // name.
  for (const char* extension : {"glsm", "tin", "stl", "ply", "oct", "nmf", "gts"})
    EXPECT_NE(ModelFormatRegistry().ClassForExtension(extension), nullptr) << extension;
}

}  // namespace
}  // namespace kv
