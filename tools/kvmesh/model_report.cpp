// The kvmesh report.
#include "model_report.h"

#include <cstdio>
#include <set>

#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "mesh/actor.h"
#include "mesh/formats/obj_file.h"
#include "mesh/morph_target.h"
#include "mesh/skeleton.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; other bytes as they are.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += char(c);
    else if (c < 0x20) out += Format("\\u%04x", c);
    else out += char(c);
  }
  return out + "\"";
}

// Nine significant digits are enough to read the same float back.
std::string Vector(const TAffineVector3f& v) { return Format("[%.9g, %.9g, %.9g]", v.x, v.y, v.z); }

// Indexed by the value of Mode(), so the order here must follow the mesh mode enum; a new mode
// needs a name here.
const char* const kMeshModes[] = {"triangles", "triangleStrip", "faceGroups"};
// Indexed by the mode of an index-list group in the same way, so it must keep the order of that
// enum.
const char* const kGroupModes[] = {"triangles", "triangleStrip", "flatTriangles", "triangleFan", "quads"};

// Counts faces as the model stores them, where TriangleCount gives what they split into. A mesh
// without face groups has only its triangles to count.
int FacesOf(const TMeshObject& mesh) {
  if (mesh.Mode() != moFaceGroups) return mesh.TriangleCount();
  int faces = 0;
  for (int g = 0; g < mesh.FaceGroups().Count(); ++g) {
    const TFaceGroup* group = mesh.FaceGroups().FaceGroupAt(g);
    // Both casts give null for groups of other classes, which then fall through to their triangle
    // count. The OBJ polygon test comes first, so such a group is counted by its polygon list
    // whatever its index mode.
    auto* indexed = dynamic_cast<const TFGVertexIndexList*>(group);
    auto* obj = dynamic_cast<const TOBJFGVertexNormalTexIndexList*>(group);
    if (obj && obj->GroupMode() == objfgmmPolygons) faces += int(obj->PolygonVertexCounts().size());
    else if (indexed && indexed->Mode() == fgTriangleFan) faces += indexed->VertexIndices().Count() >= 3 ? 1 : 0;
    else if (indexed && indexed->Mode() == fgQuads) faces += indexed->VertexIndices().Count() / 4;
    else faces += group->TriangleCount();
  }
  return faces;
}

// A group that is not an index list has no mode or indices to show, so it reports "-" and 0 but
// still gives its triangles.
std::string FaceGroupJson(const TFaceGroup& group) {
  auto* indexed = dynamic_cast<const TFGVertexIndexList*>(&group);
  // The strings made by Quoted live until the whole statement ends, so their c_str() pointers stay
  // valid during the call to Format.
  return Format("{\"kind\": %s, \"mode\": \"%s\", \"indices\": %d, \"triangles\": %d, \"material\": %s}",
                Quoted(group.ClassName()).c_str(), indexed ? kGroupModes[indexed->Mode()] : "-",
                indexed ? indexed->VertexIndices().Count() : 0, group.TriangleCount(),
                Quoted(group.MaterialName()).c_str());
}

// Writes one object of the report, its face groups nested in their stored order. A mesh that is
// not morphable reports 0 morph targets.
std::string MeshObjectJson(const TMeshObject& mesh) {
  std::string groups;
  for (int g = 0; g < mesh.FaceGroups().Count(); ++g)
    groups += (g ? ", " : "") + FaceGroupJson(*mesh.FaceGroups().FaceGroupAt(g));
  auto* morph = dynamic_cast<const TMorphableMeshObject*>(&mesh);
  return Format("{\"name\": %s, \"class\": %s, \"mode\": \"%s\", \"visible\": %s, \"vertices\": %d, \"normals\": %d, "
                "\"texCoords\": %d, \"colors\": %d, \"triangles\": %d, \"faceGroups\": [%s], \"morphTargets\": %d}",
                Quoted(mesh.Name()).c_str(), Quoted(mesh.ClassName()).c_str(), kMeshModes[mesh.Mode()],
                mesh.Visible() ? "true" : "false", mesh.Vertices().Count(), mesh.Normals().Count(),
                mesh.TexCoords().Count(), mesh.Colors().Count(), mesh.TriangleCount(), groups.c_str(),
                morph ? morph->MorphTargetCount() : 0);
}

// The actor's animations as name, kind and frame range.
std::string AnimationsJson(const TGLBaseMesh& mesh) {
  // For a mesh that is not an actor the cast gives null, the loop never runs, and the report shows
  // an empty list.
  auto* actor = dynamic_cast<const TGLActor*>(&mesh);
  std::string out;
  for (int i = 0; actor && i < actor->Animations().Count(); ++i) {
    const TActorAnimation& a = *actor->Animations().AnimationAt(i);
    out += Format("%s{\"name\": %s, \"reference\": %d, \"start\": %d, \"end\": %d}", i ? ", " : "",
                  Quoted(a.Name()).c_str(), int(a.Reference()), a.StartFrame(), a.EndFrame());
  }
  return out;
}

}  // namespace

// Adds up the figures object by object, then takes the rest from the mesh as a whole: load
// omissions, skeleton, animations and library. ModelReportJson prints the result.
TModelFigures FiguresOf(const TGLBaseMesh& mesh) {
  TModelFigures figures;
  const TMeshObjectList& objects = mesh.MeshObjects();
  // A set shared by all objects, so a name used by several groups or meshes counts once: "a", "b",
  // "a" make 2 materials.
  std::set<std::string> materials;
  figures.meshObjects = objects.Count();
  for (int i = 0; i < objects.Count(); ++i) {
    const TMeshObject& object = *objects[i];
    // The two sums differ where faces have more than three corners: a fan of 5 indices is 1 face
    // but 3 triangles, and 8 quad indices are 2 faces but 4 triangles.
    figures.faces += FacesOf(object);
    figures.triangles += object.TriangleCount();
    figures.vertices += object.Vertices().Count();
    // Only OBJ groups are asked for dropped polygons here. The polygons dropped during loading are
    // added after the loop, so that line must add to this sum and not replace it.
    for (int g = 0; g < object.FaceGroups().Count(); ++g)
      if (auto* obj = dynamic_cast<const TOBJFGVertexNormalTexIndexList*>(object.FaceGroups().FaceGroupAt(g)))
        figures.droppedPolygons += obj->DroppedPolygonCount();
    for (int g = 0; g < object.FaceGroups().Count(); ++g)
      if (!object.FaceGroups().FaceGroupAt(g)->MaterialName().empty())
        materials.insert(object.FaceGroups().FaceGroupAt(g)->MaterialName());
  }
  figures.materials = int(materials.size());
  figures.droppedPolygons += mesh.LoadOmissions().droppedPolygons;
  figures.skippedRecords = mesh.LoadOmissions().skippedRecords;
  // Morph targets, or the skeleton's frames for a skeletal model.
  figures.frames = objects.MorphTargetCount();
  // The skeleton is consulted only when the morph count is 0, so a model with both reports its
  // morph targets.
  if (figures.frames == 0) figures.frames = mesh.Skeleton().Frames().Count();
  figures.bones = mesh.Skeleton().RootBones().BoneCount() - 1;  // the root list counts itself
  if (auto* actor = dynamic_cast<const TGLActor*>(&mesh)) figures.animations = actor->Animations().Count();
  // Without a library the count stays 0. This loop goes through the library's materials, not the
  // names gathered above, so the count can differ from the materials figure.
  if (const TGLMaterialLibrary* library = mesh.MaterialLibrary())
    for (int i = 0; i < library->Materials()->Count(); ++i)
      // A texture not made yet carries no picture: the report makes none.
      if (const TGLTexture* texture = library->Materials()->MaterialAt(i)->Material()->TextureIfMade(); texture && !texture->Disabled())
        figures.texturedMaterials += texture->Image()->ImageWidth() > 0;  // not a file that was missing
  return figures;
}

// Combines the totals from FiguresOf, the bounds and one entry per mesh object into a single JSON
// text that ends in a newline.
std::string ModelReportJson(const std::string& fileName, const TGLBaseMesh& mesh) {
  const TModelFigures f = FiguresOf(mesh);
  TAffineVector3f min, max;
  mesh.MeshExtents(min, max);
  // Without vertices there is no box to report, so both bounds are printed as null instead of
  // numbers.
  const bool empty = f.vertices == 0;
  std::string objects;
  // The comma goes before each entry except the first, so none trails the last one, which JSON
  // forbids.
  for (int i = 0; i < mesh.MeshObjects().Count(); ++i)
    objects += std::string(i ? ",\n    " : "\n    ") + MeshObjectJson(*mesh.MeshObjects()[i]);
  // The arguments must keep the order of the placeholders. The last one adds a line break before
  // the closing bracket only when there are objects, so an empty list prints as [].
  return Format("{\n  \"file\": %s,\n  \"class\": %s,\n  \"faces\": %d,\n  \"triangles\": %d,\n  \"vertices\": %d,\n"
                "  \"meshObjects\": %d,\n  \"materials\": %d,\n  \"texturedMaterials\": %d,\n  \"bboxMin\": %s,\n  \"bboxMax\": %s,\n"
                "  \"animations\": %d,\n  \"animationList\": [%s],\n  \"frames\": %d,\n  \"bones\": %d,\n"
                "  \"droppedPolygons\": %d,\n  \"skippedRecords\": %d,\n  \"objects\": [%s%s]\n}\n",
                Quoted(fileName).c_str(), Quoted(mesh.ClassName()).c_str(), f.faces, f.triangles, f.vertices,
                f.meshObjects, f.materials, f.texturedMaterials, empty ? "null" : Vector(min).c_str(), empty ? "null" : Vector(max).c_str(),
                f.animations, AnimationsJson(mesh).c_str(), f.frames, f.bones, f.droppedPolygons, f.skippedRecords,
                objects.c_str(), objects.empty() ? "" : "\n  ");
}

}  // namespace kv
