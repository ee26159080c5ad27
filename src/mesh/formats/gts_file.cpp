// GTS files: counts, vertices, edges and faces into one face-group mesh object.
#include "mesh/formats/gts_file.h"

#include <climits>
#include <vector>

#include "mesh/formats/model_text.h"
#include "platform/text_utils.h"

namespace kv {

// Parses the text in a single forward pass, one line per record, and writes straight into the mesh
// object it is given. The sections must be read in order, because edges are checked against the
// vertex count and faces are resolved through the stored edges into vertex indices. The current
// line is shared state: each step advances it, and errors report its number.
KV_REGISTER_CLASS(TGLGTSVectorFile, TVectorFile)

namespace {

class TGTSReader {
public:
  TGTSReader(std::string_view text, TMeshObject& object) : lines_(text), object_(object) {}

  void Read() {
    if (!lines_.Next(line_)) throw EReadError("GTS: the file is empty");
    int64_t counts[3];
    ReadIntegers(counts, 3, "the first line needs the vertex, edge and face counts");
    // The limit keeps three indices per face within an int: 715827882 * 3 = 2147483646. It also
    // makes the later narrowing to int lossless.
    for (int64_t count : counts)
      if (count < 0 || count > INT_MAX / 3) Fail(Format("count %lld outside 0..%d", (long long)count, INT_MAX / 3));
    const int64_t vertices = counts[0], edges = counts[1], faces = counts[2];
    // An all-zero header leaves the object without a face group.
    if (vertices == 0 && edges == 0 && faces == 0) return;
    // Checked before any list is sized, so a false count cannot cause a huge reservation. The sum
    // is taken in 64 bits, as three allowed counts can exceed an int.
    if (uint64_t(vertices) + uint64_t(edges) + uint64_t(faces) > lines_.CountLeft())
      Fail(Format("the counts %lld, %lld and %lld need more lines than the %zu the file has after them",
                  (long long)vertices, (long long)edges, (long long)faces, lines_.CountLeft()));
    ReadVertices(int(vertices));
    ReadEdges(int(edges), vertices);
    auto* group = new TFGVertexIndexList(&object_.FaceGroups());
    group->SetMode(fgTriangles);
    ReadFaces(int(faces), group->VertexIndices());
    // Needs the finished index list, so it runs after the faces are read.
    object_.GenerateNormals(group->VertexIndices(), moTriangles, nullptr);
  }

private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(Format("GTS line %d: %s", lines_.Number(), message.c_str()));
  }

  void ReadIntegers(int64_t* values, int n, const char* message) {
    // Scanning consumes this copy; text after the last wanted number is ignored.
    std::string_view rest = line_;
    for (int k = 0; k < n; ++k)
      if (!model_text::ScanInteger(rest, values[k])) Fail(message);
  }

  // A number read from the current line that must lie in 1..count, made 0-based.
  int Numbered(int64_t number, int64_t count, const char* what) const {
    // Compared in 64 bits before narrowing; a count of 0 rejects every number.
    if (number < 1 || number > count)
      Fail(Format("%s number %lld outside 1..%lld", what, (long long)number, (long long)count));
    return int(number - 1);
  }

  void ReadVertices(int count) {
    TAffineVectorList& vertices = object_.Vertices();
    vertices.SetCapacity(count);
    for (int i = 0; i < count && lines_.Next(line_); ++i) {
      std::string_view rest = line_;
      TAffineVector3f v;
      if (!model_text::ScanVector(rest, v)) Fail("a vertex line needs three numbers");
      vertices.AppendVector(v);
    }
  }

  void ReadEdges(int count, int64_t vertices) {
    edges_.reserve(size_t(count));
    for (int i = 0; i < count && lines_.Next(line_); ++i) {
      int64_t ends[2];
      ReadIntegers(ends, 2, "an edge line needs two vertex numbers");
      edges_.push_back({Numbered(ends[0], vertices, "vertex"), Numbered(ends[1], vertices, "vertex")});
    }
  }

  void ReadFaces(int count, TIntegerList& indices) {
    indices.SetCapacity(3 * count);
    const int64_t edgeCount = int64_t(edges_.size());
    for (int i = 0; i < count && lines_.Next(line_); ++i) {
      int64_t numbers[3];
      ReadIntegers(numbers, 3, "a face line needs three edge numbers");
      const TEdge* e[3];
      // The pointers stay valid because no edge is added once faces are being read.
      for (int k = 0; k < 3; ++k) e[k] = &edges_[size_t(Numbered(numbers[k], edgeCount, "edge"))];
      // Each edge gives the vertex it shares with the next edge.
      for (int k = 0; k < 3; ++k) {
        const TEdge& edge = *e[k];
        const TEdge& next = *e[(k + 1) % 3];
        // Edges (0,1), (2,1), (2,0) give corners 1, 2, 0: the direction in which an edge is stored
        // does not matter.
        indices.AppendValue(edge.a == next.a || edge.a == next.b ? edge.a : edge.b);
      }
    }
  }

  struct TEdge {
    int a, b;  // 0-based vertex indexes
  };

  model_text::TTextLines lines_;
  std::string_view line_;
  TMeshObject& object_;
  std::vector<TEdge> edges_;
};

}  // namespace

void TGLGTSVectorFile::LoadDataFromStream(TStream& stream) {
  model_text::ReadTextIntoNewObject(stream, *Owner(), moFaceGroups,
                                    [](std::string_view text, TMeshObject& object) { TGTSReader(text, object).Read(); });
}

}  // namespace kv
