// The Pascal colouring: one pass over the text, a comment, string or word at a time.
#include "platform/pascal_highlighter.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace kv {

namespace {

constexpr std::string_view kKeywords[] = {
    "and",        "array",       "as",         "asm",       "begin",     "case",       "class",
    "const",      "constructor", "destructor", "div",       "do",        "downto",     "else",
    "end",        "except",      "exit",       "external",  "finally",   "for",        "forward",
    "function",   "goto",        "if",         "implementation", "in",   "inherited",  "initialization",
    "interface",  "is",          "label",      "mod",       "nil",       "not",        "object",
    "of",         "on",          "or",         "out",       "override",  "private",    "procedure",
    "program",    "property",    "protected",  "public",    "published", "raise",      "record",
    "repeat",     "set",         "shl",        "shr",       "then",      "to",         "try",
    "type",       "unit",        "until",      "uses",      "var",       "while",
};

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return IsWordStart(c) || std::isdigit(c); }

bool IsKeyword(std::string_view word) {
  if (word.size() > 14) return false;
  std::string lower(word);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return std::find(std::begin(kKeywords), std::end(kKeywords), lower) != std::end(kKeywords);
}

// The end of the token of the given style that starts at `at` (one past its last byte).
size_t CommentEnd(std::string_view text, size_t at) {
  size_t end = std::string_view::npos;
  if (text[at] == '{') {
    end = text.find('}', at + 1);
    if (end != std::string_view::npos) ++end;
  } else if (text[at] == '(') {
    end = text.find("*)", at + 2);
    if (end != std::string_view::npos) end += 2;
  } else {
    end = text.find('\n', at);
  }
  return end == std::string_view::npos ? text.size() : end;
}

// A quoted string, stopping at its closing quote or, unclosed, at the line's end.
size_t QuotedEnd(std::string_view text, size_t at) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') return i;
    if (text[i] == '\'') return i + 1;  // a doubled quote opens the next piece at once
  }
  return text.size();
}

// #13, #$0D.
size_t CharCodeEnd(std::string_view text, size_t at) {
  size_t i = at + 1;
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  while (i < text.size() && (hex ? std::isxdigit((unsigned char)text[i]) : std::isdigit((unsigned char)text[i]))) ++i;
  return i;
}

}  // namespace

std::string PascalStyles(std::string_view text) {
  std::string styles(text.size(), psPlain);
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    size_t end = i + 1;
    char style = psPlain;
    if (c == '{' || (c == '(' && next == '*') || (c == '/' && next == '/')) {
      end = CommentEnd(text, i), style = psComment;
    } else if (c == '\'') {
      end = QuotedEnd(text, i), style = psString;
    } else if (c == '#') {
      end = CharCodeEnd(text, i), style = psString;
    } else if (IsWordStart(c)) {
      while (end < text.size() && IsWordChar(text[end])) ++end;
      if (IsKeyword(text.substr(i, end - i))) style = psKeyword;
    } else if (std::isdigit(c)) {
      while (end < text.size() && IsWordChar(text[end])) ++end;  // 12e3, 1A in a hex literal
    }
    std::fill(styles.begin() + i, styles.begin() + end, style);
    i = end;
  }
  return styles;
}

}  // namespace kv
