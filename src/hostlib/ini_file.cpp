/*
 * Treats an INI file as a vector of lines and keeps no copy between calls. An operation loads the
 * lines, finds a header through SectionStart and the stretch it governs through SectionEnd; the
 * writers then change the vector and hand it whole to Save. Lines that are neither header nor
 * entry keep their text, so comments and blank lines survive a write. Where a header occurs twice,
 * these lookups see the first one only.
 */
#include "hostlib/ini_file.h"

#include <filesystem>

#include "hostlib/script_paths.h"
#include "platform/atomic_file.h"
#include "platform/streams.h"
#include "platform/text_utils.h"

namespace kv {

// A parsed line: a section header, an entry or anything else (kept as it is).
std::vector<TIniFile::TLine> TIniFile::Load() const {
  std::vector<TLine> lines;
  std::string path = HostPath(fileName_);
  std::error_code ec;
  // A missing file reads as no lines, so lookups find nothing and WriteString starts a new file.
  if (!std::filesystem::is_regular_file(path, ec)) return lines;
  std::string bytes = TFileStream(path, fmOpenRead).ReadAll();
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    TLine line{bytes.substr(start, end - start), "", "", ""};
    std::string trimmed = Trim(line.Text);
    // Matching uses the trimmed copy while Text keeps the raw line, so an indented header is
    // recognised and still saved with its blanks.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      line.Section = Trim(trimmed.substr(1, trimmed.size() - 2));
      // An empty Section means "not a header" to the functions below, hence the blank;
      // SectionNames trims it away again.
      if (line.Section.empty()) line.Section = " ";  // "[]" is a section too, named by nothing
    } else if (size_t eq = trimmed.find('='); eq != std::string::npos && eq > 0 && trimmed[0] != ';') {
      // Only the first '=' splits: "a = b=c" gives the name "a" and the value "b=c". A line that
      // starts with '=' keeps an empty Name, so lookups pass over it.
      line.Name = Trim(trimmed.substr(0, eq));
      line.Value = Trim(trimmed.substr(eq + 1));
    }
    lines.push_back(std::move(line));
    // CR LF is one break, not two, or each such line would be followed by an empty one. After a
    // last line without a break, start lands past the size and ends the loop.
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

void TIniFile::Save(const std::vector<TLine>& lines) const {
  std::string text;
  // Only Text is written, and with CR LF, so a file with bare LF breaks is converted by its first
  // write.
  for (const TLine& line : lines) text += line.Text + "\r\n";
  try {
    WriteFileAtomically(HostPath(fileName_), text);
  } catch (const EStreamError&) {
    throw EFCreateError(Format("Cannot create file \"%s\".", fileName_.c_str()));
  }
}

namespace {

template <class TLines>
size_t SectionStart(const TLines& lines, std::string_view section) {  // the header's index, or size
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].Section.empty() && SameText(lines[i].Section, section)) return i;
  return lines.size();
}

template <class TLines>
size_t SectionEnd(const TLines& lines, size_t header) {  // the next header's index, or size
  size_t i = header + 1;
  while (i < lines.size() && lines[i].Section.empty()) ++i;
  return i;
}

}  // namespace

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view ident) const {
  auto lines = Load();
  size_t header = SectionStart(lines, section);
  if (header < lines.size())
    for (size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i)
      if (!lines[i].Name.empty() && SameText(lines[i].Name, ident)) return lines[i].Value;
  return std::nullopt;
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  auto lines = Load();
  std::string entry = std::string(ident) + "=" + std::string(value);
  size_t header = SectionStart(lines, section);
  if (header == lines.size()) {
    lines.push_back({"[" + std::string(section) + "]", std::string(section), "", ""});
    lines.push_back({entry, "", std::string(ident), std::string(value)});
    return Save(lines);
  }
  // `last` trails the latest entry seen, so a new one goes before closing blank lines. With the
  // header at 0, an entry at 1, a blank at 2 and the next header at 3, it is inserted at 2.
  size_t end = SectionEnd(lines, header), last = header;
  for (size_t i = header + 1; i < end; ++i) {
    if (lines[i].Name.empty()) continue;
    if (SameText(lines[i].Name, ident)) {
      // Name and Value may go stale here because Save reads neither.
      lines[i].Text = entry;
      return Save(lines);
    }
    last = i;
  }
  lines.insert(lines.begin() + last + 1, {entry, "", std::string(ident), std::string(value)});
  Save(lines);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  auto lines = Load();
  size_t header = SectionStart(lines, section);
  if (header == lines.size()) return;
  for (size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i)
    if (!lines[i].Name.empty() && SameText(lines[i].Name, ident)) {
      // Erasing shifts the later lines and outdates `end`, so the loop must stop here. A second
      // entry of the same name stays and is what Read finds next.
      lines.erase(lines.begin() + i);
      return Save(lines);
    }
}

void TIniFile::EraseSection(std::string_view section) {
  auto lines = Load();
  size_t header = SectionStart(lines, section);
  if (header == lines.size()) return;
  // Comments and blank lines up to the next header go with the section.
  lines.erase(lines.begin() + header, lines.begin() + SectionEnd(lines, header));
  Save(lines);
}

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const TLine& line : Load())
    if (!line.Section.empty()) names.push_back(Trim(line.Section));
  return names;
}

std::vector<std::string> TIniFile::EntryNames(std::string_view section) const {
  std::vector<std::string> names;
  for (std::string& entry : SectionValues(section)) names.push_back(entry.substr(0, entry.find('=')));
  return names;
}

std::vector<std::string> TIniFile::SectionValues(std::string_view section) const {
  auto lines = Load();
  std::vector<std::string> values;
  size_t header = SectionStart(lines, section);
  if (header < lines.size())
    for (size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i)
      if (!lines[i].Name.empty()) values.push_back(lines[i].Name + "=" + lines[i].Value);
  return values;
}

}  // namespace kv
