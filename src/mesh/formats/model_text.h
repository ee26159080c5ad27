// Fields and numbers of text model files (MD5, SMD, the MD3 animation configuration): lines are
// split like a comma text, numbers read with either decimal separator.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The fields of a line split like a comma text: commas separate fields, blanks and control
// characters end a field and are skipped between fields, a field starting with a double quote runs
// to the closing quote and loses its quotes ("" inside it stands for one quote). The fields view the
// split text, which must outlive them, or copies of their own where quotes were undoubled.
class TCommaFields {
public:
  void Split(std::string_view text);
  size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  std::string_view operator[](size_t i) const { return fields_[i]; }

private:
  std::vector<std::string_view> fields_;
  std::vector<std::unique_ptr<std::string>> undoubled_;
};

// The fields of `text` as strings.
std::vector<std::string> SplitCommaText(std::string_view text);
// The field as a number with "." or "," as decimal separator; 0 for a field that is no number.
float FieldFloat(std::string_view field);
// As FieldFloat; false, with `value` untouched, for a number beyond the range of a float.
bool FieldFloatInRange(std::string_view field, float& value);
// The field as a 32-bit decimal integer; EConvertError "'<field>' is not a valid integer value".
int FieldInt(std::string_view field);

}  // namespace kv
