// TIN files: triangle lines into a mesh object of triangles.
#include "mesh/formats/tin_file.h"

#include "mesh/formats/face_normal.h"
#include "mesh/formats/model_text.h"

namespace kv {

// Each accepted line becomes three corners of its own, appended with one shared face normal, so
// the vertex and normal lists stay in step and every three entries are one triangle.
KV_REGISTER_CLASS(TGLTINVectorFile, TVectorFile)

void TGLTINVectorFile::LoadDataFromStream(TStream& stream) {
  model_text::ReadTextIntoNewObject(stream, *Owner(), moTriangles, [](std::string_view text, TMeshObject& object) {
    TAffineVectorList& vertices = object.Vertices();
    TAffineVectorList& normals = object.Normals();
    model_text::TTextLines lines(text);
    std::string_view line;
    TCommaFields fields;
    while (lines.Next(line)) {
      if (!line.starts_with("t ")) continue;
      fields.Split(model_text::TrimBlanks(line.substr(2)));
      if (fields.size() != 9) continue;
      TAffineVector3f corners[3];
      // Field k goes to corner k / 3, axis k % 3: k = 5 fills corners[1][2], the z of the second
      // corner.
      for (int k = 0; k < 9; ++k) corners[k / 3][k % 3] = FieldFloat(fields[size_t(k)]);
      const TAffineVector3f normal = FaceNormalOrZero(corners[0], corners[1], corners[2]);
      for (int k = 0; k < 3; ++k) {
        model_text::ReserveForOneMore(vertices);
        vertices.AppendVector(corners[k]);
        model_text::ReserveForOneMore(normals);
        normals.AppendVector(normal);
      }
    }
    // The triangle count is known only after the last line, so spare capacity is dropped here.
    for (TAffineVectorList* list : {&vertices, &normals}) list->SetCapacity(list->Count());
  });
}

}  // namespace kv
