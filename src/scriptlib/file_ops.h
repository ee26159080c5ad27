// Files behind the script file functions: whole-file text as bytes, tests, renames, directories
// and the parts of Windows-style names. Names are Windows-style (windows_path.h) and translated
// once, here; failures the scripts must see raise Exception with the system's reason.
#pragma once
#include <string>
#include <string_view>

#include "platform/exceptions.h"

namespace kv {
// A directory change that failed, with the Windows run-time text of its cause.
KV_EXCEPTION(EInOutError, Exception);
}  // namespace kv

namespace kv::fileops {

// The whole-file operations. A failed open raises "Cannot create file \"<name>\". <reason>" /
// "Cannot open file ..."; a write or read that fails after the open raises "Cannot write file"
// / "Cannot read file" (never a silent short file). <name> is the full Windows-style name.
void SaveStringToFile(std::string_view fileName, std::string_view data);
std::string LoadStringFromFile(std::string_view fileName);
void AppendStringToFile(std::string_view fileName, std::string_view data);

bool FileExists(std::string_view fileName);  // a file, not a directory
bool DeleteFile(std::string_view fileName);
bool RenameFile(std::string_view oldName, std::string_view newName);  // never replaces newName
void ChDir(std::string_view dir);                                     // raises an I/O error
bool CreateDir(std::string_view dir);
bool RemoveDir(std::string_view dir);
std::string GetCurrentDir();
bool SetCurrentDir(std::string_view dir);
// The first existing file among `name` and `name` in each directory of the ";"-separated list.
std::string FileSearch(std::string_view name, std::string_view dirList);

// Parts of Windows-style names.
std::string ExtractFileDrive(std::string_view name);
std::string ExtractFileDir(std::string_view name);
std::string ExtractFileName(std::string_view name);
std::string ExtractFilePath(std::string_view name);
std::string ExtractFileExt(std::string_view name);
std::string ChangeFileExt(std::string_view name, std::string_view ext);

}  // namespace kv::fileops
