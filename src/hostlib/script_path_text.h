// The text side of script paths, as the Windows path routines cut them: '\' (and '/') separate
// folders, "C:" or "\\server\share" is a drive. Positions are not checked against the disk.
#pragma once
#include <string>
#include <string_view>

namespace kv {

bool IsPathDelimiter(char c);               // '\' or '/'
std::string ExtractFileName(std::string_view path);   // after the last '\', '/' or ':'
std::string ExtractFilePath(std::string_view path);   // up to and including that character
// The folder part without its final delimiter, except that a root keeps it ("C:\", "\").
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileDrive(std::string_view path);  // "C:", "\\server\share" or ""
// Drive, folder, name and extension joined with the delimiters they need.
std::string MakePath(std::string_view drive, std::string_view dir, std::string_view name, std::string_view ext);

}  // namespace kv
