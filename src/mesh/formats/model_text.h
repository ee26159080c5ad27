// Fields and numbers of text model files (MD5, SMD, the MD3 animation configuration): lines are
// split like a comma text, numbers read with either decimal separator.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Splits `text` like a comma text into `fields` (cleared first): commas separate fields, blanks and
// control characters end a field and are skipped between fields, a field starting with a double
// quote runs to the closing quote and loses its quotes ("" inside it stands for one quote).
void SplitCommaText(std::string_view text, std::vector<std::string>& fields);
inline std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> fields;
  SplitCommaText(text, fields);
  return fields;
}
// The field as a number with "." or "," as decimal separator; 0 for a field that is no number.
float FieldFloat(const std::string& field);
// The field as a 32-bit decimal integer; EConvertError "'<field>' is not a valid integer value".
int FieldInt(const std::string& field);

}  // namespace kv
