// Unit FTP: the script class TFTPConnection, each script object wrapping one TFtpClientObject.
#include "hostlib/ftp_client_object.h"
#include "hostlib/host_units.h"
#include "platform/scope_exit.h"
#include "script/program.h"
#include "scriptlib/builtins.h"

namespace kv {

namespace {

using F = TFtpClientObject;

// A method handler on Self's client object. While it waits for the server, the run's stop request
// and time limit are looked at.
template <class H>
TMethodEvalEvent OnFtp(H handler) {
  return [handler](TProgramInfo& info, TExternalObject* obj) {
    auto* ftp = dynamic_cast<F*>(obj);
    if (!ftp) throw Exception("Invalid external object.");
    // The hook is set anew for each call, since it holds the program making that call; without a
    // program none is set.
    if (TProgram* program = info.CallerProgram) ftp->Client.OnPoll = [program] { program->PollStop(); };
    // Runs on a normal return and on an exception alike, so the client keeps no pointer to the
    // program after the call. It touches ftp once the handler is done, so a handler must not
    // delete the object.
    TScopeExit unhook([ftp] { ftp->Client.OnPoll = nullptr; });
    handler(info, *ftp);
  };
}

// A string field with its getter and setter.
void AddTextAccess(TScrClass& cls, const char* setter, const char* getter, std::string F::*field) {
  // The declared parameter name and the one read must agree. The handlers copy field, as they run
  // after this function has returned.
  cls.AddMethod(setter, {Str("Value")}, "", OnFtp([field](TProgramInfo& info, F& f) { f.*field = lib::Str(info, "Value"); }));
  cls.AddMethod(getter, {}, "String", OnFtp([field](TProgramInfo& info, F& f) { info.WriteResult(f.*field); }));
}

}  // namespace

// Registers the class with its constructor, methods and properties. Create, Free and
// OnObjectDestroy work on the bare object pointer; the other handlers go through OnFtp for the
// type check and polling.
void DeclareFTP(TScrUnit& unit) {
  TScrClass& ftp = unit.AddClass("TFTPConnection");
  // An object already there is kept; otherwise a new one is handed over through obj.
  ftp.AddConstructor("Create", {}, nullptr, [](TProgramInfo&, TExternalObject*& obj) {
    if (!obj) obj = new F;
  });
  // Not wrapped in OnFtp, whose unhook would write to the deleted object.
  ftp.AddMethod("Free", {}, "", [](TProgramInfo&, TExternalObject* obj) { delete obj; });  // closes first
  ftp.OnObjectDestroy = [](TExternalObject* obj) { delete obj; };
  ftp.AddMethod("Open", {Str("Host"), Str("UserID"), Str("PWD")}, "Boolean", OnFtp([](TProgramInfo& info, F& f) {
                  f.Host = lib::Str(info, "Host");
                  f.UserID = lib::Str(info, "UserID");
                  f.PWD = lib::Str(info, "PWD");
                  // Connect closes a connection that is already open. Open then only stores the
                  // new values and answers for the closing; a second call logs in with them.
                  info.WriteResult(f.Connect());
                }));
  ftp.AddMethod("Connect", {}, "Boolean", OnFtp([](TProgramInfo& info, F& f) { info.WriteResult(f.Connect()); }));
  for (const char* name : {"Close", "Disconnect"})
    ftp.AddMethod(name, {}, "", OnFtp([](TProgramInfo&, F& f) { f.Disconnect(); }));
  using DirOperation = bool (F::*)(const std::string&);
  for (auto [name, operation, param] : {std::tuple<const char*, DirOperation, const char*>{"ChangeDir", &F::ChangeDir, "Dirname"},
                                        {"MakeDir", &F::MakeDir, "Dirname"},
                                        {"RemoveDir", &F::RemoveDir, "Dirname"},
                                        {"DeleteFile", &F::DeleteFile, "FileName"}}) {
    // The init captures copy the row's values into the handler, which outlives the temporary list
    // the loop walks.
    ftp.AddMethod(name, {Str(param)}, "Boolean", OnFtp([operation = operation, param = param](TProgramInfo& info, F& f) {
                    info.WriteResult((f.*operation)(lib::Str(info, param)));
                  }));
  }
  ftp.AddMethod("GetFile", {Str("Source"), Str("Dest")}, "Boolean", OnFtp([](TProgramInfo& info, F& f) {
                  // Source is the server's name and Dest the local script path; PutFile has them
                  // the other way round.
                  info.WriteResult(f.GetFile(lib::Str(info, "Source"), lib::Str(info, "Dest")));
                }));
  ftp.AddMethod("PutFile", {Str("Source"), Str("Dest")}, "Boolean", OnFtp([](TProgramInfo& info, F& f) {
                  info.WriteResult(f.PutFile(lib::Str(info, "Source"), lib::Str(info, "Dest")));
                }));
  ftp.AddMethod("Execute", {Str("Command")}, "Integer", OnFtp([](TProgramInfo& info, F& f) {
                  // Gives the server's reply code. SendCommand does not use Record, so a failure
                  // reaches the script as an exception and LastError stays as it was.
                  info.WriteResult(f.SendCommand(lib::Str(info, "Command")));
                }));
  ftp.AddMethod("CreateSAVF", {Str("Library"), Str("File"), Str("Description")}, "Integer",
                OnFtp([](TProgramInfo& info, F& f) {
                  // Library LIB, file F and description Notes send: RMCD CRTSAVF FILE(LIB/F)
                  // TEXT('Notes').
                  info.WriteResult(f.SendCommand("RMCD CRTSAVF FILE(" + lib::Str(info, "Library") + "/" +
                                                 lib::Str(info, "File") + ") TEXT('" + lib::Str(info, "Description") + "')"));
                }));
  ftp.AddMethod("Abort", {}, "", OnFtp([](TProgramInfo&, F& f) { f.AbortRequested = true; }));
  ftp.AddMethod("Filesize", {Str("Filename")}, "Integer", OnFtp([](TProgramInfo& info, F& f) {
                  TFtpListingEntry entry;
                  bool file = f.LookUp(lib::Str(info, "Filename"), entry) && !entry.IsDir;
                  // Answered from the stored listing without asking the server. A missing name, a
                  // folder and a line without a size all give -1; LastError gets a text only for
                  // the missing name.
                  info.WriteResult(file ? entry.Size : -1);
                }));
  ftp.AddMethod("IsDirectory", {Str("Value")}, "Boolean", OnFtp([](TProgramInfo& info, F& f) {
                  TFtpListingEntry entry;
                  // False for a file as for a missing name; LastError tells them apart.
                  info.WriteResult(f.LookUp(lib::Str(info, "Value"), entry) && entry.IsDir);
                }));
  // A walk is FindFirst, then FindNext until an empty name, then FindClose. Without the last, the
  // specifier goes on narrowing later refreshes.
  ftp.AddMethod("FindFirst", {Str("Specifier")}, "String",
                OnFtp([](TProgramInfo& info, F& f) { info.WriteResult(f.FindFirst(lib::Str(info, "Specifier"))); }));
  ftp.AddMethod("FindNext", {}, "String", OnFtp([](TProgramInfo& info, F& f) { info.WriteResult(f.FindNext()); }));
  ftp.AddMethod("FindClose", {}, "", OnFtp([](TProgramInfo&, F& f) { f.FindClose(); }));
  for (auto [name, field] : {std::pair{"Status", &F::Status}, std::pair{"CurrentDir", &F::CurrentDir},
                             std::pair{"LastError", &F::LastError}, std::pair{"LastResponse", &F::LastResponse}}) {
    // Reads the field outside Record, so asking for LastError does not clear it.
    ftp.AddMethod(name, {}, "String", OnFtp([field = field](TProgramInfo& info, F& f) { info.WriteResult(f.*field); }));
  }
  AddTextAccess(ftp, "SetHost", "GetHost", &F::Host);
  AddTextAccess(ftp, "SetUserID", "GetUserID", &F::UserID);
  AddTextAccess(ftp, "SetPwd", "GetPWD", &F::PWD);  // given back in clear, as scripts expect
  AddTextAccess(ftp, "SetDefaultDir", "GetDefaultDir", &F::DefaultDir);
  ftp.AddMethod("SetMaskPassword", {Val("Value", "Boolean")}, "",
                OnFtp([](TProgramInfo& info, F& f) { f.MaskPassword = info.ReadVarValue("Value").AsBoolean(); }));
  ftp.AddMethod("GetMaskPassword", {}, "Boolean", OnFtp([](TProgramInfo& info, F& f) { info.WriteResult(f.MaskPassword); }));
  // Accessors are given by name, so a method renamed above must be renamed here too.
  ftp.AddProperty("Host", "String", "GetHost", "SetHost");
  ftp.AddProperty("Username", "String", "GetUserID", "SetUserID");
  ftp.AddProperty("Password", "String", "GetPwd", "SetPwd");
  ftp.AddProperty("DefaultDir", "String", "GetDefaultDir", "SetDefaultDir");
  ftp.AddProperty("MaskPassword", "Boolean", "GetMaskPassword", "SetMaskPassword");
}

}  // namespace kv
