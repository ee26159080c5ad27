// Map rows whose model is a Quake-3 BSP map or a NURBS surface load it by its file name's extension.
#include <gtest/gtest.h>

#include "game/game_classes.h"
#include "map_fixture.h"
#include "mesh/bsp_mesh_object.h"
#include "mesh/parametric_surface.h"
#include "support/q3bsp_test_writer.h"

namespace kv::test {
namespace {

// Loads two FreeForm rows whose models are a BSP map and a NURBS patch, and checks that each
// became its own mesh class. The fixture's constructor writes the object table before the test
// body runs; the test then writes a map that refers to the rows by code and loads it.
const char* const kPatch =
    "uorder 2\nvorder 2\nudimension 2\nvdimension 2\nuknot [\n0 0 1 1\n]\nvknot [\n0 0 1 1\n]\n"
    "controlpoint [\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n]\n";

class MapSurfaceRows : public MapFixture, public testing::Test {
protected:
  MapSurfaceRows() {
    WriteTable(root_ / "Data" / "Objeto.zrd", "CDSObjeto",
               {{{"Cod", "1"}, {"Modelo", WriteQ3BSP(TwoClusterMap())}, {"FileName", "rooms.bsp"}, {"Material", "NULL"}},
                {{"Cod", "2"}, {"Modelo", kPatch}, {"FileName", "Patch.NURBS"}, {"Material", "NULL"}}});
  }
};

TEST_F(MapSurfaceRows, RowsNamingBspMapsAndNurbsFilesLoadThem) {
  WriteMap("Rooms.zrm", {MapRow("Rooms", "FreeForm", {{"CodObjeto", "1"}, {"Solid", "True"}}),
                         MapRow("Patch", "FreeForm", {{"CodObjeto", "2"}})},
           &kShadowedIndexRow);
  Load("Rooms.zrm");
  ASSERT_EQ(Boxes(), "");
  auto* rooms = dynamic_cast<TGameObject*>(scene_->FindChildNamed("Rooms"));
  ASSERT_NE(rooms, nullptr);
  // Exactly one mesh object is required before element 0 is read.
  ASSERT_EQ(rooms->MeshObjects().Count(), 1);
  EXPECT_NE(dynamic_cast<TBSPMeshObject*>(rooms->MeshObjects()[0]), nullptr);
  EXPECT_EQ(rooms->MeshObjects().TriangleCount(), 4);
  auto* patch = dynamic_cast<TGameObject*>(scene_->FindChildNamed("Patch"));
  ASSERT_NE(patch, nullptr);
  ASSERT_EQ(patch->MeshObjects().Count(), 1);
  auto* surface = dynamic_cast<TMOParametricSurface*>(patch->MeshObjects()[0]);
  ASSERT_NE(surface, nullptr);
  // The patch has two control points in each direction, so 2 x 2 = 4 points must arrive.
  EXPECT_EQ(surface->ControlNet().Count(), 4);
}

}  // namespace
}  // namespace kv::test
