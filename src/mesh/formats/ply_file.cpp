// Text PLY files: header, vertex lines and face lines into one face-group mesh object.
#include "mesh/formats/ply_file.h"

#include <algorithm>
#include <climits>
#include <span>
#include <vector>

#include "mesh/base_mesh.h"
#include "mesh/formats/model_text.h"
#include "mesh/polygon_triangulation.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLPLYVectorFile, TVectorFile)

namespace {

using model_text::TrimBlanks;

class TPLYReader {
public:
  TPLYReader(std::string_view text, TMeshObject& object, TModelLoadOmissions& omissions)
      : lines_(text), object_(object), omissions_(omissions) {}

  void Read() {
    std::string_view line;
    if (!lines_.Next(line) || TrimBlanks(line) != "ply") throw EReadError("Not a valid ply file !");
    ReadHeader();
    // A file that ends early gives what it holds.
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

  // A line cut short where the file ends is no error: it is the end of what the file holds.
  bool CutShort() const { return lines_.LastLineCutOff(); }

  void ReadVertices() {
    TAffineVectorList& vertices = object_.Vertices();
    // Room for the lines there are, not for what the header claims.
    vertices.SetCapacity(int(std::min<uint64_t>(uint64_t(vertexCount_), lines_.CountLeft())));
    std::string_view line;
    for (int64_t i = 0; i < vertexCount_ && lines_.Next(line); ++i) {
      TAffineVector3f v;
      if (!model_text::ScanVector(line, v)) {
        if (CutShort()) return;
        Fail("a vertex line needs three numbers");
      }
      vertices.AppendVector(v);
    }
  }

  // One face line: its corner count, then the corners, split into triangles each wound the other
  // way. A face naming a vertex beyond those read, or without triangles, is dropped.
  void ReadFaces(TIntegerList& indices) {
    const TAffineVectorList& vertices = object_.Vertices();
    const std::span<const TAffineVector3f> positions(vertices.List(), size_t(vertices.Count()));
    std::string_view line;
    for (int64_t i = 0; i < faceCount_ && lines_.Next(line); ++i) {
      int64_t corners;
      if (!model_text::ScanInteger(line, corners)) {
        if (CutShort()) return;
        Fail("a face line needs its corner count");
      }
      face_.clear();
      bool inside = true;
      for (int64_t k = 0; k < corners; ++k) {
        int64_t index;
        if (!model_text::ScanInteger(line, index)) {
          if (CutShort()) return;
          Fail(Format("the face has %lld of its %lld corners", (long long)k, (long long)corners));
        }
        inside &= index >= 0 && index < vertices.Count();
        face_.push_back(int(std::clamp<int64_t>(index, -1, INT_MAX)));
      }
      const TPolygonSplit split = !inside || face_.size() < 3 ? TPolygonSplit::None : triangulator_.SplitIndexed(positions, face_);
      if (split == TPolygonSplit::None) {
        ++omissions_.droppedPolygons;
        continue;
      }
      const std::vector<int>& triangles = triangulator_.Triangles();
      for (size_t t = 0; t < triangles.size(); t += 3)
        for (int corner : {triangles[t + 2], triangles[t + 1], triangles[t]}) {
          model_text::ReserveForOneMore(indices);
          indices.AppendValue(face_[size_t(corner)]);
        }
    }
  }

  model_text::TTextLines lines_;
  TMeshObject& object_;
  TModelLoadOmissions& omissions_;
  int64_t vertexCount_ = 0, faceCount_ = 0;
  std::vector<int> face_;  // the corners of the face line being read
  TPolygonTriangulator triangulator_;
};

}  // namespace

void TGLPLYVectorFile::LoadDataFromStream(TStream& stream) {
  TGLBaseMesh& mesh = *Owner();
  model_text::ReadTextIntoNewObject(stream, mesh, moFaceGroups, [&](std::string_view text, TMeshObject& object) {
    TPLYReader(text, object, mesh.LoadOmissions()).Read();
  });
}

}  // namespace kv
