// Stanford triangle files ("ply") in their text form: the vertices and faces the header declares,
// read into one mesh object with a triangle face group and normals averaged per vertex.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads text PLY files. The header runs from the line "ply" to "end_header"; its "element vertex"
// and "element face" lines give the counts (later ones replace earlier ones); other header lines
// are passed over. Each vertex line gives its first three numbers as x, y, z; each face line its
// corner count and that many vertex indexes, made into a fan of triangles from the first corner
// with the winding reversed (corners 0, 1, 2, 3 give (2, 1, 0) and (3, 2, 0)); faces of fewer than
// three corners give none. Raises EReadError for a file that is not text PLY ("Not a valid ply
// file !"), a header without its end, a binary format, counts the file does not hold, short lines
// and indexes beyond the vertices, naming the line.
class TGLPLYVectorFile : public TVectorFile {
  KV_CLASS(TGLPLYVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
