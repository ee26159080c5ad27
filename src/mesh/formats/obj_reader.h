// The OBJ reader: the text of an OBJ file into one mesh object of polygon face groups.
#pragma once

namespace kv {

class TGLBaseMesh;
class TGLOBJVectorFile;
class TStream;

// Appends one mesh object to `mesh` from the OBJ text of `stream`; raises EGLOBJFileError on a bad
// line. The MTL file and texture images are resolved as `file` resolves files it names.
void ReadOBJ(TGLOBJVectorFile& file, TGLBaseMesh& mesh, TStream& stream);

}  // namespace kv
