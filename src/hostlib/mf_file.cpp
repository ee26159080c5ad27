// Unit MFFile: files, directories, drives, checksums, file dialogs and file descriptions.
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

void DeclareMFFile(TScrUnit& unit) {
  unit.AddFunction("DescCopy", {Str("Source"), Str("Target")}, "Boolean", nullptr);
  unit.AddFunction("DescListCreate", {Str("Dir")}, "TStringList", nullptr);
  unit.AddFunction("DescListRead", {Val("List", "TStringList"), Str("FileName")}, "String", nullptr);
  unit.AddFunction("DescMove", {Str("Source"), Str("Target")}, "Boolean", nullptr);
  unit.AddFunction("DescRead", {Str("FileName")}, "String", nullptr);
  unit.AddFunction("DescWrite", {Str("FileName"), Str("Desc")}, "Boolean", nullptr);
  unit.AddFunction("OpenDialog", {Str("FileName"), Str("InitialDir"), Str("Title"), Str("DefaultExt"), Str("Filter"), Int("FilterIndex")},
                   "String", nullptr);
  unit.AddFunction("OpenDialogMulti",
                   {Str("FileName"), Str("InitialDir"), Str("Title"), Str("DefaultExt"), Str("Filter"), Int("FilterIndex")},
                   "TStringList", nullptr);
  unit.AddFunction("SaveDialog", {Str("Filename"), Str("InitialDir"), Str("Title"), Str("DefaultExt"), Str("Filter"), Int("FilterIndex")},
                   "String", nullptr);
  unit.AddFunction("CDOpen", {Int("Drive")}, "Boolean", nullptr);
  unit.AddFunction("CDClose", {Int("Drive")}, "Boolean", nullptr);
  unit.AddFunction("GetCRC32FromFile", {Str("FileName")}, "Integer", nullptr);
  unit.AddFunction("GetDriveName", {Int("Drive")}, "String", nullptr);
  unit.AddFunction("GetDriveNum", {Str("Drive")}, "Integer", nullptr);
  unit.AddFunction("GetDriveReady", {Int("Drive")}, "Boolean", nullptr);
  unit.AddFunction("GetDriveSerial", {Int("Drive")}, "String", nullptr);
  unit.AddFunction("GetDriveType", {Int("Drive")}, "Integer", nullptr);
  unit.AddFunction("DirectoryExists", {Str("DirName")}, "Boolean", nullptr);
  unit.AddFunction("DirectoryList", {Str("DirName"), Bool("Recurse"), Bool("Hidden")}, "TStringList", nullptr);
  unit.AddFunction("CopyFile", {Str("Source"), Str("Target"), Bool("Fail")}, "Boolean", nullptr);
  unit.AddFunction("FileDate", {Str("FileName"), Int("Flag")}, "DateTime", nullptr);
  unit.AddFunction("FileList", {Str("FileName"), Bool("Recurse"), Bool("Hidden"), Bool("Dirs")}, "TStringList", nullptr);
  unit.AddFunction("FileSize", {Str("FileName")}, "Integer", nullptr);
  unit.AddFunction("MakePath", {Str("Drive"), Str("Dir"), Str("Name"), Str("Ext")}, "String", nullptr);
  unit.AddFunction("MoveFile", {Str("Source"), Str("Target")}, "Boolean", nullptr);
  unit.AddFunction("MoveFileEx", {Str("Source"), Str("Target"), Int("Flags")}, "Boolean", nullptr);
  unit.AddFunction("ReadOnlyPath", {Str("Path")}, "Boolean", nullptr);
  unit.AddProcedure("SplitPath", {Str("Path"), Var("Drive", "String"), Var("Dir", "String"), Var("Name", "String"),
                                  Var("Ext", "String")},
                    nullptr);
  unit.AddFunction("SubdirectoryExists", {Str("Dir")}, "Boolean", nullptr);
  constexpr const char* kPending[] = {
      "DescCopy",     "DescListCreate", "DescListRead",     "DescMove",      "DescRead",       "DescWrite",
      "OpenDialog",   "OpenDialogMulti", "SaveDialog",      "CDOpen",        "CDClose",        "GetCRC32FromFile",
      "GetDriveName", "GetDriveNum",    "GetDriveReady",    "GetDriveSerial", "GetDriveType",  "DirectoryExists",
      "DirectoryList", "CopyFile",      "FileDate",         "FileList",      "FileSize",       "MakePath",
      "MoveFile",     "MoveFileEx",     "ReadOnlyPath",     "SplitPath",     "SubdirectoryExists"};
  BindPendingRoutines(unit, kPending);
}

}  // namespace kv
