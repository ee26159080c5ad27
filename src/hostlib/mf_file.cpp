// Unit MFFile: files, directories, drives, checksums, file dialogs and file descriptions. Paths
// are script paths (script_paths.h): Windows form with "C:" as the root, or POSIX form.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>

#include "hostlib/crc32.h"
#include "hostlib/file_descriptions.h"
#include "hostlib/host_units.h"
#include "hostlib/script_path_text.h"
#include "hostlib/script_paths.h"
#include "hostlib/wildcard.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/streams.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"
#include "platform/volumes.h"
#include "script/variant.h"
#include "scriptlib/builtins.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// The file-system path of a script path; none for a path that cannot name a file.
std::optional<fs::path> Resolved(std::string_view scriptPath) {
  // HostPath reports an unusable path by an exception. Turning it into none lets the routines
  // below answer with their ordinary failure result, so a script testing a malformed path gets
  // false or 0.
  try {
    return fs::path(HostPath(scriptPath));
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// Links to folders count as folders. The error code keeps an unreadable path from throwing; it
// simply answers false.
bool IsDirectory(std::string_view scriptPath) {
  std::error_code ec;
  auto path = Resolved(scriptPath);
  return path && fs::is_directory(*path, ec);
}

// Dot files are the hidden files here; there is no system attribute.
bool IsHidden(const fs::path& entry) { return entry.filename().string().starts_with("."); }

// Recurse and Hidden steer the walk, Dirs and Files choose what is reported. The callers fill it
// by position, so the order of the fields matters.
struct TListing {
  bool Recurse, Hidden, Dirs, Files;
};

// The files matching the mask of `pathWithMask` (and, with Dirs, every folder) in its folder and,
// with Recurse, below it; each as the folder as the script wrote it, a delimiter and the name.
// A folder met during the walk is visited next; symbolic links to folders are listed, not entered.
std::unique_ptr<TScrStringList> ListFiles(std::string_view pathWithMask, TListing how) {
  auto result = std::make_unique<TScrStringList>();
  std::string start = Trim(ExtractFilePath(pathWithMask));
  std::string mask = Trim(ExtractFileName(pathWithMask));
  // A path that ends in a delimiter has no name part and lists the whole folder.
  if (mask.empty()) mask = "*";
  // Added names follow the script's own style: '/' only when the folder is written with slashes
  // and no backslash, else '\'.
  char delimiter = start.find('/') != std::string::npos && start.find('\\') == std::string::npos ? '/' : '\\';
  // The trailing delimiter goes because one is added before each name; a lone "/" must stay, as it
  // is the root itself.
  if (!start.empty() && IsPathDelimiter(start.back()) && start.size() > 1) start.pop_back();
  if (start.empty()) start = ".";
  if (!IsDirectory(start)) return result;
  try {
    std::vector<std::string> work{start};
    for (size_t i = 0; i < work.size();) {
      // A copy and not a reference, because the insertion below may move the vector's strings
      // while dir is still in use.
      std::string dir = work[i++];
      std::error_code ec;
      auto path = Resolved(dir);
      if (!path) continue;
      // Subfolders go directly behind the current folder, in the order met, so a branch is
      // finished before its neighbour. With work holding A and B, and A containing X and Y, the
      // list becomes A, X, Y, B.
      size_t insertAt = i;
      // A folder that cannot be opened or read further sets ec and ends only this loop; what was
      // gathered stays and the walk goes on with the next folder.
      for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = Utf8ToCp1252(it->path().filename().string());
        std::string full = dir + (IsPathDelimiter(dir.back()) ? "" : std::string(1, delimiter)) + name;
        bool hidden = IsHidden(it->path());
        std::error_code typeError;
        // The test follows links, so a link to a folder takes the other branch, while a dangling
        // link is treated as a file.
        if (!it->is_directory(typeError)) {
          // The mask applies to files alone. Folders are entered whatever their name, so "*.txt"
          // with Recurse also finds files below "docs".
          if (how.Files && (how.Hidden || !hidden) && (mask == "*" || WildcardMatch(name, mask, true)))
            result->Add(full);
        } else if (how.Hidden || !hidden) {
          if (how.Dirs) result->Add(full);
          // Not entering links keeps a link that points back to a parent from making the walk
          // endless. Hidden folders do not get here unless Hidden is set, so their contents stay
          // out too.
          if (how.Recurse && !it->is_symlink(typeError)) work.insert(work.begin() + insertAt++, full);
        }
      }
    }
  } catch (const Exception&) {
    // An exception discards the partial result: the caller gets an empty list, not an error.
    result->Clear();
  }
  // Directory iteration has no defined order, so sorting is what makes the result repeatable.
  result->Sort();
  return result;
}

// The first entry matching a path whose name may hold '*' or '?'; none when nothing matches.
std::optional<fs::path> FirstMatch(std::string_view scriptPath) {
  std::string name = ExtractFileName(scriptPath);
  // Without wildcards this is a plain existence test and no folder is read.
  if (name.find_first_of("*?") == std::string::npos) {
    auto path = Resolved(scriptPath);
    std::error_code ec;
    return path && fs::exists(*path, ec) ? path : std::nullopt;
  }
  std::string dir = ExtractFilePath(scriptPath);
  // Wildcards are looked for in the last part only; the folder is taken literally, and a bare name
  // is searched for in the current folder.
  auto folder = Resolved(dir.empty() ? "." : dir);
  if (!folder) return std::nullopt;
  std::optional<fs::path> first;
  std::error_code ec;
  // Since iteration order is undefined, "first" is the smallest file name: if b.txt is met before
  // a.txt, a.txt replaces it. Folders match as well as files, so callers that need a file must
  // check.
  for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
    if (WildcardMatch(Utf8ToCp1252(it->path().filename().string()), name, true) &&
        (!first || it->path().filename() < first->filename()))
      first = it->path();
  return first;
}

// A file time as a local date-time, to two seconds (the resolution of the Windows conversion).
double LocalDateTime(const timespec& when) {
  // An odd second is rounded down, so 1700000001 becomes 1700000000.
  time_t seconds = when.tv_sec - when.tv_sec % 2;
  tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  // The C library counts years from 1900 and months from 0, hence the two additions.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

// The flag picks the time: 1 status change, 2 last access, 3 last write. A missing file or another
// flag gives 0, which as a date-time is day zero. The name may hold wildcards, resolved by
// FirstMatch.
double FileDate(std::string_view fileName, int flag) {
  auto path = FirstMatch(fileName);
  struct stat st {};
  if (!path || flag < 1 || flag > 3 || stat(path->c_str(), &st) != 0) return 0;
  // Linux keeps no creation time in stat: the status change time stands in for it.
  return LocalDateTime(flag == 1 ? st.st_ctim : flag == 2 ? st.st_atim : st.st_mtim);
}

// The result is an Integer: a size past its range is an error rather than a wrapped number that a
// script would take for a small file.
int32_t FileSize(std::string_view fileName) {
  auto path = FirstMatch(fileName);
  std::error_code ec;
  // -1 marks a missing file or a folder, so that 0 can mean an empty file.
  if (!path || fs::is_directory(*path, ec)) return -1;
  uintmax_t size = fs::file_size(*path, ec);
  // This check must precede the range test: on failure file_size returns the largest uintmax_t,
  // which would otherwise raise the overflow error.
  if (ec) return -1;
  if (size > uintmax_t(INT32_MAX))
    throw EIntOverflow(Format("FileSize: \"%s\" holds %ju bytes, more than an Integer can count", std::string(fileName).c_str(), size));
  return int32_t(size);
}

// The name is taken literally, without the wildcards that FileSize accepts. Failures give 0, so
// the result alone does not tell a failure from a checksum of 0.
int32_t FileCrc32(std::string_view fileName) {
  try {
    auto path = Resolved(fileName);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return 0;
    TFileStream file(path->string(), fmOpenRead);
    uint32_t crc = kCrc32Start;
    std::string block(65536, '\0');
    // The file passes through one 64 KB block, so memory use does not grow with its size. Only the
    // `got` bytes just read are added, since the rest of the block still holds older data.
    while (int64_t got = file.Read(block.data(), static_cast<int64_t>(block.size())))
      crc = Crc32Update(crc, std::string_view(block.data(), static_cast<size_t>(got)));
    // Checksums of 0x80000000 and above reach the script as negative Integers with the same bits.
    return static_cast<int32_t>(Crc32Final(crc));
  } catch (const Exception&) {
    return 0;
  }
}

bool CopyFile(std::string_view source, std::string_view target, bool failIfExists) {
  auto from = Resolved(source), to = Resolved(target);
  std::error_code ec;
  if (!from || !to || !fs::is_regular_file(*from, ec)) return false;
  // With `none`, an existing target makes copy_file report an error, which becomes the false that
  // the caller asked for.
  auto option = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
  return fs::copy_file(*from, *to, option, ec) && !ec;
}

// Moves a file or folder; `replace` lets an existing target file go, `acrossVolumes` lets a file
// be copied and deleted where a rename cannot reach.
bool MoveFile(std::string_view source, std::string_view target, bool replace, bool acrossVolumes) {
  auto from = Resolved(source), to = Resolved(target);
  std::error_code ec;
  if (!from || !to || !fs::exists(*from, ec)) return false;
  // An existing folder is never replaced, not even with `replace`. The test has to be made here
  // because a POSIX rename silently replaces an existing file.
  if (fs::exists(*to, ec) && (!replace || fs::is_directory(*to, ec))) return false;
  fs::rename(*from, *to, ec);
  // A rename cannot cross file systems. Only a regular file is then copied; a folder keeps the
  // error and gives false.
  if (ec == std::errc::cross_device_link && acrossVolumes && fs::is_regular_file(*from)) {
    ec.clear();
    // The source is removed only after a complete copy. If that removal fails, both files remain
    // and the result is false.
    if (fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec)) fs::remove(*from, ec);
  }
  return !ec;
}

// Works through the flags in order of precedence: a delayed move is refused whatever else is set,
// then a hard link is made, and the rest goes to MoveFile. Flags of 3, for example, allow both
// replacing and copying, while 5 is refused because of the 4 in it.
bool MoveFileEx(std::string_view source, std::string_view target, int32_t flags) {
  constexpr int32_t kReplace = 1, kCopyAllowed = 2, kDelayUntilReboot = 4, kHardLink = 16;
  if (flags & kDelayUntilReboot) return false;  // no restart-time moves here
  if (target.empty()) return false;
  if (flags & kHardLink) {
    auto from = Resolved(source), to = Resolved(target);
    std::error_code ec;
    if (!from || !to) return false;
    // An existing target makes this fail; the replace flag has no effect on links.
    fs::create_hard_link(*from, *to, ec);
    return !ec;
  }
  return MoveFile(source, target, flags & kReplace, flags & kCopyAllowed);
}

// Finds out by trying: it creates an empty file in the folder and removes it again. True therefore
// means that no file could be created there, for whatever reason, a missing folder included.
bool ReadOnlyPath(std::string_view dir) {
  for (int32_t i = 0; i >= 0; ++i) {
    std::string candidate = MakePath("", dir, Format("ROtmp%d", i), ".tmp");
    auto path = Resolved(candidate);
    if (!path) return true;
    // O_EXCL makes open fail on an existing name, so a user's own ROtmp0.tmp is neither opened nor
    // deleted; the loop moves on to ROtmp1.tmp.
    int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // errno has to be examined directly after open, before another call can change it.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return true;
    close(fd);
    unlink(path->c_str());
    return false;
  }
  return true;
}

bool SubdirectoryExists(std::string_view dir) {
  auto path = Resolved(dir);
  std::error_code ec;
  if (!path || !fs::is_directory(*path, ec)) return false;
  // The iterator leaves out "." and "..", so an entry found here is a real one; hidden folders and
  // links to folders count too.
  for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec)) return true;
  return false;
}

// The open or save dialog of the platform with the script's settings; the chosen path, or empty
// when cancelled or when the dialog fails.
TFileDialogOptions DialogOptions(TProgramInfo& info, const char* fileNameParam) {
  // The name of the file parameter is passed in because SaveDialog declares it as "Filename" and
  // the open dialogs as "FileName"; the other names are common to the three.
  TFileDialogOptions options;
  options.FileName = lib::Str(info, fileNameParam);
  options.InitialDir = lib::Str(info, "InitialDir");
  options.Title = lib::Str(info, "Title");
  options.DefaultExt = lib::Str(info, "DefaultExt");
  options.Filter = lib::Str(info, "Filter");
  options.FilterIndex = lib::Int(info, "FilterIndex");
  return options;
}

std::string FileDialog(TProgramInfo& info, const char* fileNameParam, bool save) {
  try {
    TFileDialogOptions options = DialogOptions(info, fileNameParam);
    // Asking before overwriting makes sense only when saving, so it follows the kind of dialog.
    options.OverwritePrompt = save;
    std::string chosen;
    bool ok = save ? SaveFileDialog(options, chosen) : OpenFileDialog(options, chosen);
    return ok ? chosen : std::string();
  } catch (const Exception&) {
    return "";
  }
}

// Numbers drives from A as 1: "c" and "C:\Data" both give 3, since 'C' is 67 and 64 is taken off.
// An empty text, or a longer one without a colon in second place, gives -1.
int32_t DriveNumber(std::string_view drive) {
  if (drive.size() == 1 || (drive.size() >= 2 && drive[1] == ':')) return static_cast<unsigned char>(UpCase(drive[0])) - 64;
  return -1;
}

}  // namespace

void DeclareMFFile(TScrUnit& unit) {
  const auto L = [](const char* n) { return Val(n, "TStringList"); };
  unit.AddFunction("DescCopy", {Str("Source"), Str("Target")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(DescWrite(lib::Str(info, "Target"), DescRead(lib::Str(info, "Source"))));
  });
  unit.AddFunction("DescListCreate", {Str("Dir")}, "TStringList", [](TProgramInfo& info) {
    info.WriteResult(NewScriptStringList(info, DescListCreate(lib::Str(info, "Dir"))));
  });
  unit.AddFunction("DescListRead", {L("List"), Str("FileName")}, "String", [](TProgramInfo& info) {
    TScrStringList* list = ReadStringList(info, "List");
    info.WriteResult(list ? DescListRead(*list, lib::Str(info, "FileName")) : std::string());
  });
  unit.AddFunction("DescMove", {Str("Source"), Str("Target")}, "Boolean", [](TProgramInfo& info) {
    std::string source = lib::Str(info, "Source");
    bool copied = DescWrite(lib::Str(info, "Target"), DescRead(source));
    // The source's description is blanked only once the target has taken it, so a failed write
    // loses nothing. The result speaks for the copy alone.
    if (copied) DescWrite(source, "");
    info.WriteResult(copied);
  });
  unit.AddFunction("DescRead", {Str("FileName")}, "String",
                   [](TProgramInfo& info) { info.WriteResult(DescRead(lib::Str(info, "FileName"))); });
  unit.AddFunction("DescWrite", {Str("FileName"), Str("Desc")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(DescWrite(lib::Str(info, "FileName"), lib::Str(info, "Desc")));
  });
  unit.AddFunction("OpenDialog", {Str("FileName"), Str("InitialDir"), Str("Title"), Str("DefaultExt"), Str("Filter"), Int("FilterIndex")},
                   "String", [](TProgramInfo& info) { info.WriteResult(FileDialog(info, "FileName", false)); });
  unit.AddFunction("OpenDialogMulti",
                   {Str("FileName"), Str("InitialDir"), Str("Title"), Str("DefaultExt"), Str("Filter"), Int("FilterIndex")},
                   "TStringList", [](TProgramInfo& info) {
                     std::vector<std::string> chosen;
                     // Unlike the single-file dialogs, this does not go through FileDialog, so an
                     // exception from the dialog is not turned into an empty answer here.
                     if (!OpenFileDialogMulti(DialogOptions(info, "FileName"), chosen)) return;  // no object
                     auto list = std::make_unique<TScrStringList>();
                     for (const std::string& name : chosen) list->Add(name);
                     list->Sort();
                     info.WriteResult(NewScriptStringList(info, std::move(list)));
                   });
  unit.AddFunction("SaveDialog", {Str("Filename"), Str("InitialDir"), Str("Title"), Str("DefaultExt"), Str("Filter"), Int("FilterIndex")},
                   "String", [](TProgramInfo& info) { info.WriteResult(FileDialog(info, "Filename", true)); });
  unit.AddFunction("CDOpen", {Int("Drive")}, "Boolean",
                   [](TProgramInfo& info) { info.WriteResult(SetCdTray(lib::Int(info, "Drive"), true)); });
  unit.AddFunction("CDClose", {Int("Drive")}, "Boolean",
                   [](TProgramInfo& info) { info.WriteResult(SetCdTray(lib::Int(info, "Drive"), false)); });
  unit.AddFunction("GetCRC32FromFile", {Str("FileName")}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(FileCrc32(lib::Str(info, "FileName"))); });
  unit.AddFunction("GetDriveName", {Int("Drive")}, "String",
                   [](TProgramInfo& info) { info.WriteResult(VolumeLabel(lib::Int(info, "Drive"))); });
  unit.AddFunction("GetDriveNum", {Str("Drive")}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(DriveNumber(lib::Str(info, "Drive"))); });
  unit.AddFunction("GetDriveReady", {Int("Drive")}, "Boolean",
                   [](TProgramInfo& info) { info.WriteResult(DriveReady(lib::Int(info, "Drive"))); });
  unit.AddFunction("GetDriveSerial", {Int("Drive")}, "String", [](TProgramInfo& info) {
    std::optional<uint32_t> serial = VolumeSerial(lib::Int(info, "Drive"));
    // The two halves are printed as four hex digits each: 0x1234ABCD becomes "1234-ABCD". A drive
    // without a serial gives an empty text.
    info.WriteResult(serial ? Format("%04X-%04X", *serial >> 16, *serial & 0xFFFF) : std::string());
  });
  unit.AddFunction("GetDriveType", {Int("Drive")}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(static_cast<int32_t>(DriveType(lib::Int(info, "Drive")))); });
  unit.AddFunction("DirectoryExists", {Str("DirName")}, "Boolean",
                   [](TProgramInfo& info) { info.WriteResult(IsDirectory(lib::Str(info, "DirName"))); });
  unit.AddFunction("DirectoryList", {Str("DirName"), Bool("Recurse"), Bool("Hidden")}, "TStringList",
                   [](TProgramInfo& info) {
                     // The added mask makes ListFiles take all of DirName as the folder; otherwise
                     // its last part would be read as a mask. Only folders are reported.
                     auto list = ListFiles(lib::Str(info, "DirName") + "\\*",
                                           {lib::Flag(info, "Recurse"), lib::Flag(info, "Hidden"), true, false});
                     info.WriteResult(NewScriptStringList(info, std::move(list)));
                   });
  unit.AddFunction("CopyFile", {Str("Source"), Str("Target"), Bool("Fail")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(CopyFile(lib::Str(info, "Source"), lib::Str(info, "Target"), lib::Flag(info, "Fail")));
  });
  unit.AddFunction("FileDate", {Str("FileName"), Int("Flag")}, "DateTime", [](TProgramInfo& info) {
    info.WriteResult(TVariant::DateTime(FileDate(lib::Str(info, "FileName"), lib::Int(info, "Flag"))));
  });
  unit.AddFunction("FileList", {Str("FileName"), Bool("Recurse"), Bool("Hidden"), Bool("Dirs")}, "TStringList",
                   [](TProgramInfo& info) {
                     auto list = ListFiles(lib::Str(info, "FileName"),
                                           {lib::Flag(info, "Recurse"), lib::Flag(info, "Hidden"), lib::Flag(info, "Dirs"), true});
                     info.WriteResult(NewScriptStringList(info, std::move(list)));
                   });
  unit.AddFunction("FileSize", {Str("FileName")}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(FileSize(lib::Str(info, "FileName"))); });
  unit.AddFunction("MakePath", {Str("Drive"), Str("Dir"), Str("Name"), Str("Ext")}, "String", [](TProgramInfo& info) {
    info.WriteResult(MakePath(lib::Str(info, "Drive"), lib::Str(info, "Dir"), lib::Str(info, "Name"), lib::Str(info, "Ext")));
  });
  unit.AddFunction("MoveFile", {Str("Source"), Str("Target")}, "Boolean", [](TProgramInfo& info) {
    // This form never replaces a target but may copy across volumes; MoveFileEx leaves both to its
    // flags.
    info.WriteResult(MoveFile(lib::Str(info, "Source"), lib::Str(info, "Target"), false, true));
  });
  unit.AddFunction("MoveFileEx", {Str("Source"), Str("Target"), Int("Flags")}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(MoveFileEx(lib::Str(info, "Source"), lib::Str(info, "Target"), lib::Int(info, "Flags")));
  });
  unit.AddFunction("ReadOnlyPath", {Str("Path")}, "Boolean",
                   [](TProgramInfo& info) { info.WriteResult(ReadOnlyPath(lib::Str(info, "Path"))); });
  unit.AddProcedure("SplitPath",
                    {Str("Path"), Var("Drive", "String"), Var("Dir", "String"), Var("Name", "String"), Var("Ext", "String")},
                    [](TProgramInfo& info) {
                      std::string path = lib::Str(info, "Path");
                      std::string name = ExtractFileName(path), ext;
                      // Only the last dot separates, and it stays with the extension: "a.tar.gz"
                      // gives "a.tar" and ".gz", while ".profile" gives an empty name. Dots in
                      // folder names play no part, as the name was cut off first.
                      if (size_t dot = name.rfind('.'); dot != std::string::npos) {
                        // The extension must be copied before resize drops it from name.
                        ext = name.substr(dot);
                        name.resize(dot);
                      }
                      std::string dir = ExtractFileDir(path), drive = ExtractFileDrive(dir);
                      info.WriteVarValue("Drive", drive);
                      // The drive is the beginning of dir, so skipping its length leaves the rest:
                      // "C:\Docs\a.txt" gives "C:" and "\Docs", without a closing delimiter.
                      info.WriteVarValue("Dir", dir.substr(drive.size()));
                      info.WriteVarValue("Name", name);
                      info.WriteVarValue("Ext", ext);
                    });
  unit.AddFunction("SubdirectoryExists", {Str("Dir")}, "Boolean",
                   [](TProgramInfo& info) { info.WriteResult(SubdirectoryExists(lib::Str(info, "Dir"))); });
}

}  // namespace kv
