// The file library (whole files as byte strings, tests, renames, directories, parts of names) and
// the dialog library (messages, questions, a line of text) on the platform's dialog service.
#include "platform/dialogs.h"
#include "scriptlib/builtins.h"
#include "scriptlib/file_ops.h"

namespace kv::lib {

namespace {
using namespace fileops;

// A Boolean function of one name.
[[gnu::cold]] void RegisterNameTest(const char* name, const char* param, bool (*test)(std::string_view)) {
  // Neither Fold nor FastPath is passed. The answers depend on the disk or the current directory,
  // and some of the functions registered here, such as DeleteFile and CreateDir, act on it and
  // return whether they succeeded.
  RegisterUnary(name, param, "String", "Boolean", [test](const TVariant& v) { return TVariant(test(v.AsString())); });
}
// A String function of one name.
[[gnu::cold]] void RegisterNamePart(const char* name, std::string (*part)(std::string_view)) {
  // Fold fits here because the parts are cut from the text of the name, without a look at the
  // disk.
  RegisterUnary(name, "fName", "String", "String", [part](const TVariant& v) { return TVariant(part(v.AsString())); }, Fold);
}
// A system message box with its caption and style; a function true when `yes` answers it, or a
// procedure when `yes` is 0.
[[gnu::cold]] void RegisterBox(const char* name, const char* caption, unsigned style, int yes) {
  // The callback captures this copy of the caption, so it does not depend on the caller's pointer
  // later on.
  std::string text = caption;
  // `yes` is used twice: now, to declare a Boolean function or a procedure, and at each call, to
  // decide whether a result is written. The two must agree.
  RegisterInternalFunction(name, {{"msg", "String"}}, yes ? "Boolean" : "", [text, style, yes](TProgramInfo& info) {
    int answer = MessageBox(Str(info, "msg"), text, style);
    // For QuestionDlg, IDYES gives true and any other answer gives false.
    if (yes) info.WriteResult(answer == yes);
  });
}
}  // namespace

void RegisterDialogFunctions() {
  // A procedure has no result type, but the callback must still return a variant, hence the empty
  // one.
  RegisterUnary("ShowMessage", "msg", "String", "", [](const TVariant& msg) { ShowMessage(msg.AsString()); return TVariant(); }, FastPath);
  RegisterInternalFunction("InputBox", {{"aCaption", "String"}, {"aPrompt", "String"}, {"aDefault", "String"}}, "String",
                           [](TProgramInfo& info) {
                             info.WriteResult(InputBox(Str(info, "aCaption"), Str(info, "aPrompt"), Str(info, "aDefault")));
                           });
  // 0 can stand for "no answer wanted" because the button codes IDYES and IDOK are not zero.
  RegisterBox("ErrorDlg", "Error", MB_OK | MB_ICONERROR | MB_TOPMOST, 0);
  RegisterBox("InformationDlg", "Information", MB_OK | MB_ICONINFORMATION | MB_TOPMOST, 0);
  RegisterBox("QuestionDlg", "Question", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, IDYES);
  RegisterBox("OkCancelDlg", "Confirmation", MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST, IDOK);
}

void RegisterFileFunctions() {
  // A procedure without a success result: when the file cannot be created or written, the script
  // gets an exception.
  RegisterInternalFunction("SaveStringToFile", {{"fileName", "String"}, {"data", "String"}}, "",
                           [](TProgramInfo& info) { SaveStringToFile(Str(info, "fileName"), Str(info, "data")); });
  // Registered without Fold, since the file may hold something else at the next call.
  RegisterUnary("LoadStringFromFile", "fileName", "String", "String",
                [](const TVariant& v) { return TVariant(LoadStringFromFile(v.AsString())); });
  RegisterInternalFunction("AppendStringToFile", {{"fileName", "String"}, {"data", "String"}}, "",
                           [](TProgramInfo& info) { AppendStringToFile(Str(info, "fileName"), Str(info, "data")); });
  RegisterNameTest("FileExists", "fileName", FileExists);
  RegisterNameTest("DeleteFile", "fileName", DeleteFile);
  // Takes two names, so RegisterNameTest does not fit. False covers each kind of failure,
  // including a new name that is already taken.
  RegisterInternalFunction("RenameFile", {{"oldName", "String"}, {"newName", "String"}}, "Boolean", [](TProgramInfo& info) {
    info.WriteResult(RenameFile(Str(info, "oldName"), Str(info, "newName")));
  });
  // Makes the same change as SetCurrentDir below, but raises an error on failure where that one
  // returns false.
  RegisterUnary("ChDir", "s", "String", "", [](const TVariant& s) { ChDir(s.AsString()); return TVariant(); }, FastPath);
  RegisterNameTest("CreateDir", "dir", CreateDir);
  RegisterNameTest("RemoveDir", "dir", RemoveDir);
  // Asks the system at each call, because ChDir and SetCurrentDir change the answer.
  RegisterInternalDirect("GetCurrentDir", {}, "String", [](std::span<const TVariant>) { return TVariant(GetCurrentDir()); }, FastPath);
  RegisterNameTest("SetCurrentDir", "dir", SetCurrentDir);
  // An empty result means that the file was found nowhere.
  RegisterInternalFunction("FileSearch", {{"name", "String"}, {"dirList", "String"}}, "String", [](TProgramInfo& info) {
    info.WriteResult(FileSearch(Str(info, "name"), Str(info, "dirList")));
  });
  RegisterNamePart("ExtractFileDrive", ExtractFileDrive);
  RegisterNamePart("ExtractFileDir", ExtractFileDir);
  RegisterNamePart("ExtractFileName", ExtractFileName);
  RegisterNamePart("ExtractFilePath", ExtractFilePath);
  RegisterNamePart("ExtractFileExt", ExtractFileExt);
  // `ext` has to bring its own dot: "a.txt" with ".bak" gives "a.bak", but with "bak" it gives
  // "abak".
  RegisterInternalFunction("ChangeFileExt", {{"fName", "String"}, {"ext", "String"}}, "String", [](TProgramInfo& info) {
    info.WriteResult(ChangeFileExt(Str(info, "fName"), Str(info, "ext")));
  });
}

}  // namespace kv::lib
