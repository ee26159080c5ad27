// NURBS files: keyword lines and number blocks into one parametric surface.
#include "mesh/formats/nurbs_file.h"

#include <charconv>
#include <string>
#include <vector>

#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/model_text.h"
#include "mesh/parametric_surface.h"
#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TGLNurbsVectorFile, TVectorFile)

namespace {

class TNurbsReader {
public:
  TNurbsReader(std::string_view text, TMOParametricSurface& surface) : lines_(text), surface_(surface) {}

  void Read() {
    while (NextLine()) {
      if (fields_.size() < 2) continue;
      const std::string_view keyword = fields_[0];
      if (keyword == "uorder") surface_.SetSplineOrderU(Integer(fields_[1], 2));
      else if (keyword == "vorder") surface_.SetSplineOrderV(Integer(fields_[1], 2));
      else if (keyword == "udimension") surface_.SetNetWidth(Integer(fields_[1], 0));
      else if (keyword == "vdimension") surface_.SetNetHeight(Integer(fields_[1], 0));
      else if (keyword == "uknot") ReadFloats(surface_.KnotVectorU());
      else if (keyword == "vknot") ReadFloats(surface_.KnotVectorV());
      else if (keyword == "weight") ReadFloats(surface_.NetWeights());
      else if (keyword == "controlpoint") ReadPoints(surface_.ControlNet());
      else if (keyword == "ccw") reverseRows_ = fields_[1] == "false";
    }
    if (reverseRows_) ReverseRows();
  }

private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EReadError(Format("NURBS line %d: %s", lines_.Number(), message.c_str()));
  }

  // The next line, cleaned and split into fields_; false at the end of the text.
  bool NextLine() {
    std::string_view line;
    if (!lines_.Next(line)) return false;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    cleaned_ = LowerCase(model_text::TrimBlanks(line));
    fields_.Split(cleaned_);
    return true;
  }

  // The field as a decimal integer; `fallback` for a field that is no 32-bit integer.
  static int Integer(std::string_view field, int fallback) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() ? value : fallback;
  }

  float Number(std::string_view field) const {
    float value = 0;
    if (!FieldFloatInRange(field, value)) Fail(Format("number %s out of range", std::string(field).c_str()));
    return value;
  }

  // Runs `line` on each line of the block that follows, up to a line "]" or the end of the text.
  template <class Line>
  void ReadBlock(Line&& line) {
    while (NextLine() && cleaned_ != "]") line();
  }

  void ReadFloats(TSingleList& list) {
    ReadBlock([&] {
      for (size_t i = 0; i < fields_.size(); ++i)
        if (!fields_[i].empty()) {
          model_text::ReserveForOneMore(list);
          list.AppendValue(Number(fields_[i]));
        }
    });
  }

  void ReadPoints(TAffineVectorList& list) {
    ReadBlock([&] {
      if (fields_.size() < 3) return;
      model_text::ReserveForOneMore(list);
      list.AppendXYZ(Number(fields_[0]), Number(fields_[1]), Number(fields_[2]));
    });
  }

  // The rows of the net from the last to the first, each row kept in its order. Only whole rows
  // the net holds are turned: the dimensions are the file's word and may not match its points.
  void ReverseRows() {
    TAffineVectorList& net = surface_.ControlNet();
    const int width = surface_.NetWidth(), height = surface_.NetHeight();
    if (width <= 0 || height <= 0 || int64_t(width) * height > net.Count()) return;
    const std::vector<TAffineVector3f> rows(net.List(), net.List() + size_t(width) * size_t(height));
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) net[c + width * r] = rows[size_t(c) + size_t(width) * size_t(height - 1 - r)];
  }

  model_text::TTextLines lines_;
  TMOParametricSurface& surface_;
  std::string cleaned_;
  TCommaFields fields_;
  bool reverseRows_ = false;
};

}  // namespace

void TGLNurbsVectorFile::LoadDataFromStream(TStream& stream) {
  TStreamBytes bytes(stream);
  const std::string_view text(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
  model_text::RefuseUtf16Text(text);
  TMeshObjectList& objects = Owner()->MeshObjects();
  auto* surface = new TMOParametricSurface(&objects);
  surface->SetName("Nurbs" + std::to_string(objects.IndexOf(surface)));
  surface->SetSurfaceBasis(psbBSpline);
  surface->SetDrawMethod(psdmEvaluators);
  surface->SetGenerateKnots(false);
  TNurbsReader(text, *surface).Read();
  bytes.Finish(bytes.Size());
}

}  // namespace kv
