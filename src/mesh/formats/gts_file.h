// GNU triangulated surfaces ("gts"): text of counted vertices, edges between them and faces of
// three edges, read into one mesh object with a triangle face group and normals averaged per vertex.
#pragma once
#include "mesh/vector_file.h"

namespace kv {

// Reads GTS files. The first line gives the vertex, edge and face counts; then come the vertex
// lines (x, y, z), the edge lines (two 1-based vertex numbers) and the face lines (three 1-based
// edge numbers). A face's corners are the vertices its consecutive edges share: corner 1 is the
// first vertex of edge 1 when edge 2 has it, else its second; corner 2 likewise from edges 2 and 3;
// corner 3 from edges 3 and 1. Raises EReadError for an empty file, counts the file does not hold,
// short lines and numbers beyond their vertices or edges, naming the line.
class TGLGTSVectorFile : public TVectorFile {
  KV_CLASS(TGLGTSVectorFile)
public:
  using TVectorFile::TVectorFile;
  void LoadDataFromStream(TStream& stream) override;
};

}  // namespace kv
