/*
 * Cuts script paths into parts and joins parts back, purely as text. Name, path and folder share
 * one backward scan for the last delimiter or colon, so name and path together give the whole
 * input; the drive is read from the front.
 */
#include "hostlib/script_path_text.h"

namespace kv {

bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

static size_t AfterLastDelimiter(std::string_view path) {  // 0 when there is none
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathDelimiter(path[i - 1]) || path[i - 1] == ':') return i;
  return 0;
}

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(AfterLastDelimiter(path))); }
std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, AfterLastDelimiter(path))); }

std::string ExtractFileDir(std::string_view path) {
  size_t end = AfterLastDelimiter(path);
  // "C:\Games\x.txt" gives "C:\Games", but "C:\x.txt" keeps its delimiter, since "C:" alone would
  // no longer name the root.
  if (end > 1 && IsPathDelimiter(path[end - 1]) && !IsPathDelimiter(path[end - 2]) && path[end - 2] != ':') --end;
  return std::string(path.substr(0, end));
}

std::string ExtractFileDrive(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  if (path.size() >= 2 && IsPathDelimiter(path[0]) && IsPathDelimiter(path[1])) {
    // The second delimiter after the leading pair ends the share: "\\server\share\x" gives
    // "\\server\share".
    size_t delimiters = 0, i = 2;
    for (; i < path.size(); ++i)
      if (IsPathDelimiter(path[i]) && ++delimiters == 2) break;
    if (delimiters >= 1) return std::string(path.substr(0, i));
  }
  return "";
}

std::string MakePath(std::string_view drive, std::string_view dir, std::string_view name, std::string_view ext) {
  std::string r(drive);
  bool dirStarts = !dir.empty() && IsPathDelimiter(dir[0]);
  if (!r.empty()) {
    if (IsPathDelimiter(r.back())) {
      if (dirStarts) r.pop_back();
    } else if (r.back() != ':' && !dirStarts) {
      r += '\\';
    }
  }
  r += dir;
  // Drive "C:" with no folder gets its delimiter here: "C:\x.txt".
  if (r.empty() || !IsPathDelimiter(r.back())) r += '\\';
  r += name;
  if (!ext.empty()) r += (ext[0] == '.' ? "" : ".") + std::string(ext);
  return r;
}

}  // namespace kv
