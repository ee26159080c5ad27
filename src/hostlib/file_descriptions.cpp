/*
 * Finds, changes and removes a file's description in the DESCRIPT.ION of its folder. Reading works
 * either straight on the file's bytes or on a line list that DescListCreate loads once and
 * DescListRead then searches. Both ways, and DescWrite, build the entry's name with EntryName and
 * match lines with EntryDescription, so the quoting and case rules stay the same. File errors
 * raised as Exception end here as an empty text, an empty list or false.
 */
#include "hostlib/file_descriptions.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "hostlib/oem_code_page.h"
#include "hostlib/script_path_text.h"
#include "hostlib/script_paths.h"
#include "platform/streams.h"
#include "platform/text_utils.h"
#include "scriptlib/string_ops.h"

namespace kv {

namespace {

constexpr size_t kMaxDescription = 1024;

std::string EntryName(std::string_view fileName) {
  std::string name = ExtractFileName(fileName);
  return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

std::string DescriptionFile(std::string_view fileName) { return ExtractFilePath(fileName) + "DESCRIPT.ION"; }

// The description of a line that is `name`'s entry (its name, ignoring case, then a space).
std::optional<std::string> EntryDescription(std::string_view line, std::string_view name) {
  // The length test comes first, as it keeps line[name.size()] in range. For the name "A.TXT" the
  // line "a.txt Notes" gives "Notes", while "A.TXT2 Notes" fails on the character after the name.
  if (line.size() <= name.size() || line[name.size()] != ' ' ||
      strops::AnsiCompareText(line.substr(0, name.size()), name) != 0)
    return std::nullopt;
  return OemToAnsi(line.substr(name.size() + 1, kMaxDescription));
}

std::optional<std::string> ReadFileBytes(const std::string& scriptPath) {
  std::string path = HostPath(scriptPath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  TFileStream file(path, fmOpenRead);
  return file.ReadAll();
}

}  // namespace

std::string DescRead(std::string_view fileName) {
  try {
    std::optional<std::string> bytes = ReadFileBytes(DescriptionFile(fileName));
    if (!bytes) return "";
    std::string_view text = *bytes;
    std::string name = EntryName(fileName);
    size_t p = 0;
    while (true) {
      while (p < text.size() && static_cast<unsigned char>(text[p]) <= ' ' && text[p] != '\x1A') ++p;
      if (p >= text.size() || text[p] == '\x1A') return "";
      size_t end = text.find_first_of("\r\n", p);
      if (end == std::string_view::npos) end = text.size();
      if (auto desc = EntryDescription(text.substr(p, end - p), name)) return *desc;
      // Leaves p on the line break, which the blank skip at the loop's head passes over along with
      // empty lines and indents.
      p = end;
    }
  } catch (const Exception&) {
    return "";
  }
}

bool DescWrite(std::string_view fileName, std::string_view desc) {
  try {
    std::string name = EntryName(UpperCase(fileName));  // ASCII letters only
    std::string oem = AnsiToOem(desc);
    std::string file = DescriptionFile(fileName);
    TScrStringList lines;
    if (ReadFileBytes(file)) lines.LoadFromFile(file);
    int found = -1;
    for (int i = 0; i < lines.Count() && found < 0; ++i)
      if (EntryDescription(lines.Get(i), name)) found = i;
    if (found >= 0 && !oem.empty())
      lines.Put(found, name + " " + oem);
    else if (found >= 0)
      lines.Delete(found);
    else if (!oem.empty())
      lines.Add(name + " " + oem);
    if (lines.Count() > 0) {
      lines.SaveToFile(file);
    } else {
      std::error_code ec;
      // Removing a file that is not there sets no error, so clearing an entry where none was kept
      // still answers true.
      std::filesystem::remove(HostPath(file), ec);
      if (ec) return false;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::unique_ptr<TScrStringList> DescListCreate(std::string_view dir) {
  std::string file(dir);
  // "C:\Data" gets a backslash; "C:" does not, as that would turn the drive's current folder into
  // its root.
  if (!file.empty() && file.back() != ':' && !IsPathDelimiter(file.back())) file += '\\';
  file += "DESCRIPT.ION";
  auto lines = std::make_unique<TScrStringList>();
  try {
    if (ReadFileBytes(file)) lines->LoadFromFile(file);
  } catch (const Exception&) {
    // Drops lines already taken in before a load failed.
    lines->Clear();
  }
  return lines;
}

std::string DescListRead(const TScrStringList& lines, std::string_view fileName) {
  std::string name = EntryName(fileName);
  for (int i = 0; i < lines.Count(); ++i)
    if (auto desc = EntryDescription(lines.Get(i), name)) return *desc;
  return "";
}

}  // namespace kv
