// Reading a parameter list written in the unit's declaration syntax.
#include <cstdlib>
#include <string>

#include "gameapi/basic_classes.h"
#include "platform/exceptions.h"

namespace kv {

namespace {
// Turns text such as "const A, B: Integer = 5; var S: String" into an ordered list of parameters.
// ParseParamDeclaration cuts it at the semicolons, ParseGroup splits a group into mode, names,
// type and default, and DefaultValue makes a variant of the default's text. The whole text travels
// along only so that an exception can quote it.
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The spelling alone picks the variant's kind, not the declared type: 5 gives an int32_t, 5.0 and
// 5e0 a double, '' an empty string.
TVariant DefaultValue(std::string_view text, std::string_view declaration) {
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    return TVariant(std::string(text.substr(1, text.size() - 2)));
  if (text == "True" || text == "False") return TVariant(text == "True");
  const std::string number(text);
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // strtod leaves `end` at the first character it could not use, so 12abc stops at the a and
  // throws instead of passing as 12.
  if (number.empty() || *end) throw Exception("Cannot read the default value in \"" + std::string(declaration) + "\"");
  if (number.find_first_of(".eE") == std::string::npos) return TVariant(int32_t(value));
  return TVariant(value);
}

// One group "[const|var] A, B: Type [= default]" appended to `params`.
void ParseGroup(std::string_view group, TScrParams& params, std::string_view declaration) {
  TParamMode mode = TParamMode::Value;
  for (auto [word, wordMode] : {std::pair{"const ", TParamMode::Const}, std::pair{"var ", TParamMode::Var}})
    if (group.substr(0, std::string_view(word).size()) == word) {
      mode = wordMode;
      group.remove_prefix(std::string_view(word).size());
    }
  const size_t colon = group.find(':');
  if (colon == std::string_view::npos) throw Exception("No type in \"" + std::string(declaration) + "\"");
  std::string_view type = group.substr(colon + 1), names = group.substr(0, colon);
  std::string_view defaultText;
  if (const size_t equals = type.find('='); equals != std::string_view::npos) {
    defaultText = TrimSpaces(type.substr(equals + 1));
    type = type.substr(0, equals);
  }
  while (!names.empty()) {
    const size_t comma = names.find(',');
    TScrParam param{std::string(TrimSpaces(names.substr(0, comma))), std::string(TrimSpaces(type)), mode};
    if (param.Name.empty() || param.DataType.empty())
      throw Exception("Empty name or type in \"" + std::string(declaration) + "\"");
    // An equals sign with nothing after it counts as no default, while '' is two characters long
    // and does set one.
    if (!defaultText.empty()) param.HasDefaultValue = true, param.DefaultValue = DefaultValue(defaultText, declaration);
    params.push_back(std::move(param));
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  }
}
}  // namespace

TScrParams ParseParamDeclaration(std::string_view text) {
  TScrParams params;
  const std::string_view declaration = text;
  // A trailing semicolon is accepted because only spaces remain, but an empty group before another
  // semicolon reaches ParseGroup and throws for want of a colon.
  while (!TrimSpaces(text).empty()) {
    const size_t semicolon = text.find(';');
    ParseGroup(TrimSpaces(text.substr(0, semicolon)), params, declaration);
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
  }
  return params;
}

}  // namespace kv
