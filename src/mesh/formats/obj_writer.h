// The OBJ writer: the mesh objects of a model as OBJ text.
#pragma once
#include <string>

namespace kv {

class TMeshObjectList;

// Positions, normals and texture coordinates of every mesh object, then per mesh object a group with
// its faces in every mode, each face group after "usemtl" with its material name; with a library
// file name, a "mtllib" line names it. Lines end with CR LF.
std::string OBJText(const TMeshObjectList& objects, const std::string& libraryFileName);

}  // namespace kv
