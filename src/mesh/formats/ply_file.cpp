// Text PLY files: header, vertex lines and face lines into one face-group mesh object.
#include "mesh/formats/ply_file.h"

#include <climits>

#include "mesh/formats/model_text.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLPLYVectorFile, TVectorFile)

namespace {

using model_text::TrimBlanks;

class TPLYReader {
public:
  TPLYReader(std::string_view text, TMeshObject& object) : lines_(text), object_(object) {}

  void Read() {
    std::string_view line;
    if (!lines_.Next(line) || TrimBlanks(line) != "ply") throw EReadError("Not a valid ply file !");
    ReadHeader();
    if (uint64_t(vertexCount_) + uint64_t(faceCount_) > lines_.CountLeft())
      Fail(Format("the header declares %lld vertices and %lld faces, the file has %zu lines after it",
                  (long long)vertexCount_, (long long)faceCount_, lines_.CountLeft()));
    ReadVertices();
    auto* group = new TFGVertexIndexList(&object_.FaceGroups());
    group->SetMode(fgTriangles);
    ReadFaces(group->VertexIndices());
    group->VertexIndices().SetCapacity(group->VertexIndices().Count());
    object_.GenerateNormals(group->VertexIndices(), moTriangles, nullptr);
  }

private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(Format("PLY line %d: %s", lines_.Number(), message.c_str()));
  }

  // The count after an "element" line's keyword: 0 when it is no number, an error when negative.
  int64_t Count(std::string_view rest) const {
    const int value = obj_text::TextToIntDefault(TrimBlanks(rest), 0);
    if (value < 0 || value > INT_MAX / 3) Fail(Format("element count %d outside 0..%d", value, INT_MAX / 3));
    return value;
  }

  void ReadHeader() {
    std::string_view line;
    for (;;) {
      if (!lines_.Next(line)) Fail("the header has no \"end_header\" line");
      line = TrimBlanks(line);
      if (line == "end_header") return;
      if (line.starts_with("element vertex")) vertexCount_ = Count(line.substr(14));
      else if (line.starts_with("element face")) faceCount_ = Count(line.substr(12));
      else if (line.starts_with("format ") && line.find("ascii") == std::string_view::npos)
        Fail("only text PLY files are read, not the format \"" + std::string(TrimBlanks(line.substr(7))) + "\"");
    }
  }

  void ReadVertices() {
    TAffineVectorList& vertices = object_.Vertices();
    vertices.SetCapacity(int(vertexCount_));
    std::string_view line;
    for (int64_t i = 0; i < vertexCount_ && lines_.Next(line); ++i) {
      TAffineVector3f v;
      if (!model_text::ScanVector(line, v)) Fail("a vertex line needs three numbers");
      vertices.AppendVector(v);
    }
  }

  // One face line: its corner count, then the corners as a fan, wound the other way.
  void ReadFaces(TIntegerList& indices) {
    const int64_t vertexCount = vertexCount_;
    std::string_view line;
    for (int64_t i = 0; i < faceCount_ && lines_.Next(line); ++i) {
      int64_t corners;
      if (!model_text::ScanInteger(line, corners)) Fail("a face line needs its corner count");
      int64_t first = 0, previous = 0;
      for (int64_t k = 0; k < corners; ++k) {
        int64_t index;
        if (!model_text::ScanInteger(line, index))
          Fail(Format("the face has %lld of its %lld corners", (long long)k, (long long)corners));
        if (index < 0 || index >= vertexCount)
          Fail(Format("vertex index %lld outside 0..%lld", (long long)index, (long long)vertexCount - 1));
        if (k == 0) first = index;
        if (k >= 2) {
          for (int64_t corner : {index, previous, first}) {
            model_text::ReserveForOneMore(indices);
            indices.AppendValue(int(corner));
          }
        }
        previous = index;
      }
    }
  }

  model_text::TTextLines lines_;
  TMeshObject& object_;
  int64_t vertexCount_ = 0, faceCount_ = 0;
};

}  // namespace

void TGLPLYVectorFile::LoadDataFromStream(TStream& stream) {
  model_text::ReadTextIntoNewObject(stream, *Owner(), moFaceGroups,
                                    [](std::string_view text, TMeshObject& object) { TPLYReader(text, object).Read(); });
}

}  // namespace kv
