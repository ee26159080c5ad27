// What kvmesh prints about a loaded mesh: per file the counts and bounds, then per mesh object its
// lists, face groups and morph targets, as JSON.
#pragma once
#include <string>

namespace kv {

class TGLBaseMesh;

// The figures of a loaded mesh.
struct TModelFigures {
  int faces = 0;        // as stored: an OBJ polygon or a fan face group is one face, a quad group one
                        // face per quad, other groups and vertex lists count their triangles
  int triangles = 0;
  int vertices = 0;
  int meshObjects = 0;
  int materials = 0;    // distinct non-empty material names of the face groups
  int texturedMaterials = 0;  // materials of the mesh's library whose texture is enabled and holds a picture
  int animations = 0;
  int frames = 0;       // the smallest morph-target count (0 without morphable objects)
  int bones = 0;
  int droppedPolygons = 0;  // polygons left without triangles (as loaded, or as an OBJ group splits them)
  int skippedRecords = 0;   // records of kinds a mesh does not hold
};

TModelFigures FiguresOf(const TGLBaseMesh& mesh);
// The JSON report of `mesh` loaded from `fileName`.
std::string ModelReportJson(const std::string& fileName, const TGLBaseMesh& mesh);

}  // namespace kv
