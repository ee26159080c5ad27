// Unit FTP: the script class TFTPConnection over an FTP client object.
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"

namespace kv {

void DeclareFTP(TScrUnit& unit) {
  TScrClass& ftp = unit.AddClass("TFTPConnection");
  ftp.AddConstructor("Create", {}, nullptr);
  ftp.AddMethod("Free", {}, "", nullptr);
  ftp.AddMethod("Open", {Str("Host"), Str("UserID"), Str("PWD")}, "Boolean", nullptr);
  ftp.AddMethod("Connect", {}, "Boolean", nullptr);
  ftp.AddMethod("Close", {}, "", nullptr);
  ftp.AddMethod("Disconnect", {}, "", nullptr);
  ftp.AddMethod("ChangeDir", {Str("Dirname")}, "Boolean", nullptr);
  ftp.AddMethod("MakeDir", {Str("Dirname")}, "Boolean", nullptr);
  ftp.AddMethod("RemoveDir", {Str("Dirname")}, "Boolean", nullptr);
  ftp.AddMethod("DeleteFile", {Str("FileName")}, "Boolean", nullptr);
  ftp.AddMethod("GetFile", {Str("Source"), Str("Dest")}, "Boolean", nullptr);
  ftp.AddMethod("PutFile", {Str("Source"), Str("Dest")}, "Boolean", nullptr);
  ftp.AddMethod("Execute", {Str("Command")}, "Integer", nullptr);
  ftp.AddMethod("CreateSAVF", {Str("Library"), Str("File"), Str("Description")}, "Integer", nullptr);
  ftp.AddMethod("Abort", {}, "", nullptr);
  ftp.AddMethod("Filesize", {Str("Filename")}, "Integer", nullptr);
  ftp.AddMethod("IsDirectory", {Str("Value")}, "Boolean", nullptr);
  ftp.AddMethod("FindFirst", {Str("Specifier")}, "String", nullptr);
  ftp.AddMethod("FindNext", {}, "String", nullptr);
  ftp.AddMethod("FindClose", {}, "", nullptr);
  for (const char* name : {"Status", "CurrentDir", "LastError", "LastResponse"}) ftp.AddMethod(name, {}, "String", nullptr);
  for (auto [setter, getter] : {std::pair{"SetHost", "GetHost"}, std::pair{"SetUserID", "GetUserID"},
                                std::pair{"SetPwd", "GetPWD"}, std::pair{"SetDefaultDir", "GetDefaultDir"}}) {
    ftp.AddMethod(setter, {Str("Value")}, "", nullptr);
    ftp.AddMethod(getter, {}, "String", nullptr);
  }
  ftp.AddMethod("SetMaskPassword", {Val("Value", "Boolean")}, "", nullptr);
  ftp.AddMethod("GetMaskPassword", {}, "Boolean", nullptr);
  ftp.AddProperty("Host", "String", "GetHost", "SetHost");
  ftp.AddProperty("Username", "String", "GetUserID", "SetUserID");
  ftp.AddProperty("Password", "String", "GetPwd", "SetPwd");
  ftp.AddProperty("DefaultDir", "String", "GetDefaultDir", "SetDefaultDir");
  ftp.AddProperty("MaskPassword", "Boolean", "GetMaskPassword", "SetMaskPassword");
  constexpr const char* kPending[] = {"TFTPConnection.*"};
  BindPendingRoutines(unit, kPending);
}

}  // namespace kv
