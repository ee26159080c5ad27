// The host object behind the script class TFTPConnection: an FTP client with remembered login
// data, a cached listing of the current folder with a find walk over it, an upload retry, and the
// status and last-error texts scripts read.
//
// Operations that record an error never raise: they store the failure's text in LastError (empty
// after a success) and answer true exactly when it is empty. Only the run's stop (EScriptStopped,
// raised by the client's OnPoll while it waits) passes through them. FindFirst, FindClose and SendCommand
// let failures reach the caller. The refresh of the listing run inside Connect, PutFile, MakeDir,
// RemoveDir and DeleteFile does not decide their result. Texts are Windows-1252 on this side and
// UTF-8 towards the server; local names are script paths (script_paths.h). The password is never
// part of Status or LastError.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp_client.h"
#include "script/external_object.h"

namespace kv {

// What a listing line says: the name (inner blanks kept), whether it is a folder, and its size
// (-1 when the line gives none). DOS-style lines start with the date ("12-31-99  10:00PM  <DIR>
// name"); every other line is read as Unix-style ("drwxr-xr-x 2 owner group 4096 Dec 31 1999 name").
struct TFtpListingEntry {
  std::string Name;
  bool IsDir = false;
  int Size = -1;
};
TFtpListingEntry ParseListingLine(std::string_view line);

class TFtpClientObject : public TExternalObject {
public:
  KV_HOST_CLASS(TFtpClientObject, TExternalObject)
  TFtpClientObject();
  ~TFtpClientObject() override;  // closes an open connection

  TFtpClient Client;
  bool AbortRequested = false;  // set by the script's Abort; no transfer reads it
  std::string Host, UserID, PWD;  // used at the next Connect; Host may carry ":port"
  std::string DefaultDir = "/";   // entered after each connect
  std::string CurrentDir;         // the server's answer to the last PWD
  std::string Status;
  bool MaskPassword = true;  // kept for scripts; nothing else reads it
  std::string FindSpec;      // the specifier of a running find walk, also used by every refresh
  int FindIndex = 0;
  std::string LastError;
  std::string LastResponse;  // nothing writes it
  std::vector<std::string> Listing;  // the raw lines of the last listing
  int RetryDelayMs = 1000;           // the wait after each failed upload try

  // Not connected: logs in with the stored values and enters DefaultDir. Connected: closes.
  bool Connect();
  bool Disconnect();
  bool ChangeDir(const std::string& dir);
  bool GetFile(const std::string& source, const std::string& dest);
  bool PutFile(const std::string& source, const std::string& dest);  // up to five tries
  bool MakeDir(const std::string& dir);
  bool RemoveDir(const std::string& dir);
  bool DeleteFile(const std::string& name);  // refreshes the listing only outside a find walk
  std::string FindFirst(const std::string& spec);
  std::string FindNext();
  void FindClose();
  int SendCommand(const std::string& line);
  // The last entry of Listing named exactly `name`; false with LastError "File does not exists"
  // when there is none. Sends nothing.
  bool LookUp(const std::string& name, TFtpListingEntry& entry);

private:
  template <class F>
  bool Record(F&& operation);
  bool RequireConnection();  // false with "not connected"
  void Refresh(const std::string& dir);
  void Relist(const std::string& spec);
  void RefreshCurrent();
  std::string ListingName(int index) const;
};

}  // namespace kv
