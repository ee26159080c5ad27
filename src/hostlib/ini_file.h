// TIniFile: a named INI file read and written entry by entry, as Windows's private-profile calls
// do: every read looks at the file as it is now, every write replaces the file atomically.
// Sections and entry names compare ignoring case; values are trimmed; lines starting with ';'
// are comments. Text is single-byte, as stored.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/external_object.h"

namespace kv {

class TIniFile : public TExternalObject {
public:
  // `fileName` is a script path; relative names start at the current folder.
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string& FileName() const { return fileName_; }

  // The entry's text; none when the file, section or entry is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view ident) const;
  // Writes raise EFCreateError naming the file when it cannot be written.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view ident);
  void EraseSection(std::string_view section);
  std::vector<std::string> SectionNames() const;                                 // in file order
  std::vector<std::string> EntryNames(std::string_view section) const;          // in file order
  std::vector<std::string> SectionValues(std::string_view section) const;       // "name=value"

private:
  struct TLine {
    std::string Text;
    std::string Section;  // of a "[section]" line
    std::string Name;     // of a "name=value" line
    std::string Value;
  };
  std::vector<TLine> Load() const;
  void Save(const std::vector<TLine>& lines) const;
  std::string fileName_;
};

}  // namespace kv
