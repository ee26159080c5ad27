/*
 * Converts between the text form of a table and a TTableData, in both directions. Reading walks
 * the lines with one shared cursor, first through the column header and then through the rows; a
 * memo block moves that same cursor past its own lines. Text is UTF-8 in the file and Windows-1252
 * in the table, while values given as base64 or as a file skip that conversion. The writing side
 * picks a form for each value by the reader's rules, so a change to quoting, tags or type names
 * has to be made on both sides.
 */
#include "table_text.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

#include "game/table_presets.h"
#include "platform/atomic_file.h"
#include "platform/base64.h"
#include "platform/date_time.h"
#include "platform/filter_expression.h"
#include "platform/streams.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"
#include "name_suggestion.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

// True for well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    // The lead byte's high bits give the number of continuation bytes; a continuation byte in lead
    // position matches no pattern and yields -1. Example: C3 A9 has C3 >> 5 == 6, so one byte
    // follows, and the value is (3 << 6) | 0x29 = 0xE9.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + size_t(extra) >= text.size())) return false;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = text[i + size_t(k)];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point that needs each length; anything below it is an overlong form. C0 80
    // decodes to 0, which is under 0x80, so it is refused.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += size_t(extra) + 1;
  }
  return true;
}

struct TTypeName {
  const char* Name;
  TFieldType Type;
};
// Used in both directions: ReadHeaderLine looks up a type by name and FieldTypeText a name by
// type, so a dumped header reads back.
constexpr TTypeName kTypeNames[] = {
    {"string", TFieldType::ftString},     {"integer", TFieldType::ftInteger},
    {"float", TFieldType::ftFloat},       {"boolean", TFieldType::ftBoolean},
    {"datetime", TFieldType::ftDateTime}, {"memo", TFieldType::ftMemo},
    {"blob", TFieldType::ftBlob}};

// Splits on line feeds; a carriage return stays with its line (memo blocks keep it).
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // A final line feed ends the last line and does not start an empty one: "a\n" gives one line,
  // "a\n\n" gives two, and empty text gives none.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Trims spaces and control characters, including the carriage return of a CRLF line. The cast to
// uint8_t matters where char is signed: a byte such as 0xC3 would be negative there and be trimmed
// as if it were blank.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && uint8_t(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && uint8_t(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Reads one text and reports its faults with the line they are on.
class TTextParser {
public:
  // The lines are views into `text`, which is not copied, so the caller's string must outlive the
  // parser.
  TTextParser(const std::string& text, const std::string& sourceName, const std::string& baseDir)
      : lines_(SplitLines(text)), source_(sourceName), baseDir_(baseDir) {}

  std::shared_ptr<TTableData> Parse() {
    std::vector<TFieldDef> defs;
    for (; at_ < lines_.size(); ++at_) {
      std::string_view line = TrimView(lines_[at_]);
      if (line.empty() || line[0] == '#') continue;
      // Stops without stepping past the line, so the second loop meets this same "[row]" and adds
      // the first row for it.
      if (line == "[row]") break;
      ReadHeaderLine(line, defs);
    }
    if (defs.empty()) Fail("no columns: give 'table PRESET' or 'column NAME TYPE' lines first");
    table_ = std::make_shared<TTableData>(std::move(defs));
    for (; at_ < lines_.size(); ++at_) {
      std::string_view line = TrimView(lines_[at_]);
      // Lines inside a memo block never get here, because ReadBlock consumes them; a '#' or a
      // blank line there is content.
      if (line.empty() || line[0] == '#') continue;
      if (line == "[row]") {
        row_ = table_->AddRow();
        continue;
      }
      if (table_->RowCount() == 0) Fail("a value before the first [row]");
      ReadValueLine(line);
    }
    return table_;
  }

private:
  // Being noreturn lets functions such as ReadValue and ReadNumber end in a call to Fail without a
  // return value.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EDatabaseError(source_ + ":" + std::to_string(at_ + 1) + ": " + what);
  }

  void ReadHeaderLine(std::string_view line, std::vector<TFieldDef>& defs) {
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
      size_t end = line.find_first_of(" \t", i);
      if (end == std::string_view::npos) end = line.size();
      // A run of blanks gives empty pieces, which are dropped. The caller passes a trimmed,
      // non-empty line, so words[0] exists.
      if (end > i) words.emplace_back(line.substr(i, end - i));
      i = end + 1;
    }
    if (words[0] == "table" && words.size() == 2) {
      const TTablePreset* preset = FindTablePreset(words[1]);
      if (!preset) Fail("no table preset named '" + words[1] + "'");
      if (!defs.empty()) Fail("'table' must come before any column and only once");
      for (const TColumnPreset& c : preset->Columns) defs.push_back({c.Name, c.Type, c.Size});
      presetColumns_ = true;
      return;
    }
    if (words[0] != "column" || words.size() < 3 || words.size() > 4)
      Fail("expected 'table PRESET', 'column NAME TYPE [WIDTH]' or '[row]'");
    if (presetColumns_) Fail("a 'column' line after 'table': use one or the other");
    TFieldDef def{words[1], TFieldType::ftString, 0};
    if (!IsValidFieldName(def.Name)) Fail("'" + def.Name + "' is not a valid column name");
    for (const TFieldDef& other : defs)
      if (SameText(other.Name, def.Name)) Fail("column '" + def.Name + "' is given twice");
    const TTypeName* type = nullptr;
    for (const TTypeName& t : kTypeNames)
      if (SameText(words[2], t.Name)) type = &t;
    if (!type) Fail("unknown type '" + words[2] + "' (string, integer, float, boolean, datetime, memo, blob)");
    def.DataType = type->Type;
    if (def.DataType == TFieldType::ftString) {
      if (words.size() != 4) Fail("a string column needs a width: column " + def.Name + " string 30");
      // Parsing must consume the whole word: "30x" stops before the x and is refused, as are 0 and
      // numbers too large for the field.
      auto [end, ec] = std::from_chars(words[3].data(), words[3].data() + words[3].size(), def.Size);
      if (ec != std::errc() || end != words[3].data() + words[3].size() || def.Size < 1 ||
          def.Size > kMaxStringWidth)
        Fail("the width '" + words[3] + "' is not from 1 to " + std::to_string(kMaxStringWidth));
    } else if (words.size() != 3) {
      Fail("only string columns take a width");
    }
    if (defs.size() == kMaxFieldCount) Fail("too many columns");
    defs.push_back(def);
  }

  void ReadValueLine(std::string_view line) {
    // Splits at the first '=', so a value may itself contain '=' but a column name cannot.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) Fail("expected 'Column = value'");
    std::string name(TrimView(line.substr(0, eq)));
    int column = table_->FieldIndex(name);
    if (column < 0) Fail("no column named '" + name + "'" + DidYouMean(name, ColumnNames(*table_)));
    // A column that no line mentions is left as AddRow made it; FormatRowText relies on this when
    // it leaves out null values.
    if (!table_->IsNull(size_t(column), row_)) Fail("column '" + name + "' is given twice in this row");
    const TFieldDef& def = table_->Fields()[size_t(column)];
    std::string_view raw = TrimView(line.substr(eq + 1));
    bool isBytes = false;  // raw bytes, not UTF-8 text
    std::string value = ReadValue(raw, isBytes);
    if (IsTextType(def.DataType)) {
      // Validity is checked on the UTF-8 form, but the width below is measured after conversion,
      // in Windows-1252 bytes: "é" is two bytes in the file and counts as one. Raw bytes skip the
      // check and the conversion, but not the width limit.
      if (!isBytes && !IsValidUtf8(value)) Fail("the value of '" + def.Name + "' is not valid UTF-8");
      if (!isBytes) value = Utf8ToCp1252(value);
      if (def.DataType == TFieldType::ftString && value.size() > size_t(def.Size))
        Fail("the value of '" + def.Name + "' is wider than " + std::to_string(def.Size) + " characters");
      table_->SetText(size_t(column), row_, std::move(value));
      return;
    }
    // Numbers go through ReadValue too, so a quoted "12" is read the same as a plain 12.
    table_->SetNumber(size_t(column), row_, ReadNumber(def, value));
  }

  // The value as written: a memo block, a file, base64, a quoted text or the plain rest of the line.
  std::string ReadValue(std::string_view raw, bool& isBytes) {
    if (raw.starts_with("<<")) return ReadBlock(TrimView(raw.substr(2)));
    if (raw.starts_with("@file:")) {
      isBytes = true;
      std::string path(TrimView(raw.substr(6)));
      fs::path full = fs::path(path).is_absolute() ? fs::path(path) : fs::path(baseDir_) / path;
      std::error_code ec;
      // A path that does not exist passes this test and is left for the open below to report.
      if (fs::exists(full, ec) && !fs::is_regular_file(full, ec))
        Fail("@file: " + full.string() + " is not a regular file");
      try {
        TFileStream file(full.string(), fmOpenRead);
        return file.ReadAll();
      } catch (const Exception& e) {
        // Raised again through Fail so that the message carries the source name and line.
        Fail(e.Message());
      }
    }
    if (raw.starts_with("@base64:")) {
      isBytes = true;
      std::string bytes;
      if (!Base64Decode(TrimView(raw.substr(8)), bytes)) Fail("bad base64");
      return bytes;
    }
    if (raw.starts_with("\"")) {
      if (raw.size() < 2 || raw.back() != '"') Fail("the quoted text is not closed");
      std::string text;
      // Runs between the outer quotes. For "a""b" it adds a, then one quote while skipping its
      // twin, then b, giving a"b. The i + 2 test refuses "a"", where the second quote of the pair
      // is really the closing one.
      for (size_t i = 1; i + 1 < raw.size(); ++i) {
        text += raw[i];
        if (raw[i] == '"') {
          if (raw[i + 1] != '"' || i + 2 >= raw.size()) Fail("a quote inside quoted text must be doubled");
          ++i;
        }
      }
      return text;
    }
    return std::string(raw);
  }

  // The lines up to the one that holds only `tag`, joined with line feeds.
  std::string ReadBlock(std::string_view tag) {
    if (tag.empty()) Fail("'<<' needs a closing tag: <<END");
    size_t start = at_;
    std::string text;
    for (++at_; at_ < lines_.size(); ++at_) {
      // Compared without trimming, apart from a carriage return, so an indented tag is still
      // content. On return at_ rests on the closing line, and the loop in Parse then steps past
      // it.
      if (WithoutCr(lines_[at_]) == tag) return text;
      // Line feeds go between lines, not after the last one. A memo that ends in a line feed is
      // therefore written with an empty line before the tag: the lines "a" and "" give "a\n".
      if (at_ > start + 1) text += '\n';
      text += lines_[at_];
    }
    // Puts the cursor back so that the error names the line that opened the block, not the end of
    // the text.
    at_ = start;
    Fail("the block is not closed by a line '" + std::string(tag) + "'");
  }

  double ReadNumber(const TFieldDef& def, const std::string& text) {
    const char* end = text.data() + text.size();
    switch (def.DataType) {
      case TFieldType::ftInteger: {
        int32_t v;
        auto r = std::from_chars(text.data(), end, v);
        // from_chars takes no leading blanks or plus sign. It leaves v unset on failure, so ec has
        // to be tested before v is used.
        if (r.ec != std::errc() || r.ptr != end) Fail("'" + text + "' is not a 32-bit integer");
        return v;
      }
      case TFieldType::ftFloat: {
        double v;
        auto r = std::from_chars(text.data(), end, v);
        // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
        if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) Fail("'" + text + "' is not a number");
        return v;
      }
      case TFieldType::ftBoolean:
        if (SameText(text, "true")) return 1;
        if (SameText(text, "false")) return 0;
        Fail("'" + text + "' is not true or false");
      // Takes every type without a case above as a date-time, whereas the default in FormatNumber
      // writes a float; a new numeric type needs its own case in both.
      default: {
        auto v = IsoToDateTime(text);
        if (!v) Fail("'" + text + "' is not a date-time YYYY-MM-DDTHH:MM:SS.mmm");
        return *v;
      }
    }
  }

  std::vector<std::string_view> lines_;
  std::string source_;
  std::string baseDir_;
  // Zero-based index of the current line. Fail adds one to it for its message, so it must stay on
  // the line being read.
  size_t at_ = 0;
  std::shared_ptr<TTableData> table_;
  size_t row_ = 0;
  // Set by a 'table' line; later 'column' lines are then refused, so a preset's columns cannot be
  // extended.
  bool presetColumns_ = false;
};

// True when Windows-1252 text survives the trip to UTF-8 and back and holds no control character
// but tab, and line breaks where `lineBreaks`.
bool IsPlainText(std::string_view text, bool lineBreaks) {
  for (unsigned char c : text) {
    if (c == '\t' || (lineBreaks && (c == '\n' || c == '\r'))) continue;
    if (c < 0x20 || c == 0x7F || Cp1252ToCodePoint(c) == 0xFFFD) return false;
  }
  return true;
}

// A tag that no line of the text equals.
std::string BlockTag(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  // Tries END, END1, END2 and so on; text with the lines END and END1 gets END2. It ends because
  // the text has finitely many lines. The carriage return is ignored just as ReadBlock ignores it,
  // or a line "END\r" would close the block early.
  for (int n = 0;; ++n) {
    std::string tag = n ? "END" + std::to_string(n) : "END";
    bool used = false;
    for (std::string_view line : lines) used = used || WithoutCr(line) == tag;
    if (!used) return tag;
  }
}

std::string FormatText(const TFieldDef& def, const std::string& text) {
  bool memo = def.DataType == TFieldType::ftMemo;
  // Base64 carries the Windows-1252 bytes as they are, and the reader stores them unconverted. A
  // string column with a line break also goes this way, since only memos can use a block.
  if (!IsPlainText(text, memo)) return "@base64: " + Base64Encode(text);
  std::string utf8 = Cp1252ToUtf8(text);
  if (memo && text.find_first_of("\r\n") != std::string::npos) {
    std::string tag = BlockTag(text);
    return "<<" + tag + "\n" + utf8 + "\n" + tag;
  }
  // Quoted when the plain form would read back otherwise.
  if (text.empty() || TrimView(text).size() != text.size() || text.starts_with("\"") ||
      text.starts_with("@") || text.starts_with("<<"))
    return QuotedStr(utf8, '"');
  return utf8;
}

std::string FormatNumber(const TFieldDef& def, double value) {
  char text[32];
  switch (def.DataType) {
    case TFieldType::ftInteger: return std::to_string(int32_t(value));
    case TFieldType::ftBoolean: return value != 0 ? "true" : "false";
    case TFieldType::ftDateTime: return DateTimeToIso(value);
    // Without a precision, to_chars writes the shortest digits that read back to the same double,
    // which fit well within 32 characters.
    default: return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
  }
}

}  // namespace

std::shared_ptr<TTableData> ParseTableText(const std::string& text, const std::string& sourceName,
                                           const std::string& baseDir) {
  return TTextParser(text, sourceName, baseDir).Parse();
}

std::string FieldTypeText(const TFieldDef& def) {
  for (const TTypeName& t : kTypeNames)
    if (t.Type == def.DataType)
      return def.DataType == TFieldType::ftString ? std::string(t.Name) + " " + std::to_string(def.Size)
                                                  : t.Name;
  return "?";
}

// Besides returning text, this writes a file for each non-null blob when BlobDir is set.
std::string FormatRowText(const TTableData& table, size_t row, const TDumpOptions& options) {
  std::string out = "[row]\n";
  for (size_t c = 0; c < table.Fields().size(); ++c) {
    if (table.IsNull(c, row)) continue;
    const TFieldDef& def = table.Fields()[c];
    out += def.Name + " = ";
    if (def.DataType == TFieldType::ftBlob && !options.BlobDir.empty()) {
      // Row numbers in file names start at 1: column Photo of row 0 goes to row1_Photo.bin. The
      // same row and column always give the same name, so another dump into that folder reuses it.
      std::string name = "row" + std::to_string(row + 1) + "_" + def.Name + ".bin";
      WriteFileAtomically((fs::path(options.BlobDir) / name).string(), table.Text(c, row));
      // The file is written under BlobDir but named through BlobPrefix, since the reader resolves
      // a relative path against its own base folder. generic_string writes forward slashes on
      // every platform.
      out += "@file: " + (fs::path(options.BlobPrefix) / name).generic_string();
    } else if (def.DataType == TFieldType::ftBlob) {
      out += "@base64: " + Base64Encode(table.Text(c, row));
    } else if (IsTextType(def.DataType)) {
      out += FormatText(def, std::string(table.Text(c, row)));
    } else {
      out += FormatNumber(def, table.Number(c, row));
    }
    out += '\n';
  }
  return out;
}

std::string FormatTableText(const TTableData& table, const TDumpOptions& options) {
  std::string out;
  for (const TFieldDef& def : table.Fields()) out += "column " + def.Name + " " + FieldTypeText(def) + "\n";
  // The blank line before each row is for readability; the parser skips it.
  for (size_t row = 0; row < table.RowCount(); ++row) out += "\n" + FormatRowText(table, row, options);
  return out;
}

}  // namespace kv
