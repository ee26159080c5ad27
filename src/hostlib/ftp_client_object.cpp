/*
 * Carries out FTP operations on one client connection and keeps what scripts ask about afterwards:
 * status, current folder, last listing and last error. Connecting, transfers and folder operations
 * run inside Record, which turns an exception into LastError and a false answer. The find walk and
 * LookUp read names from the stored raw listing, which uploads and folder changes fetch anew.
 * FindSpec narrows those refreshes while a walk runs.
 */
#include "hostlib/ftp_client_object.h"

#include <charconv>

#include "hostlib/script_paths.h"
#include "platform/text_encoding.h"
#include "script/messages.h"

namespace kv {

TFtpListingEntry ParseListingLine(std::string_view line) {
  // Columns before the name: DOS date, time, size or "<DIR>"; Unix rights, links, owner, group,
  // size, month, day, time or year. A line with fewer columns leaves its last one as the name.
  bool dos = !line.empty() && line[0] >= '0' && line[0] <= '9';
  int columns = dos ? 3 : 8, sizeColumn = dos ? 2 : 4;
  std::string_view rest = line, size;
  // For a DOS line the third round takes "<DIR>" or the size and leaves the name in rest. "total
  // 12" has no second blank, so the loop stops with "12" as the name.
  for (int i = 0; i < columns; ++i) {
    size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) break;
    if (i == sizeColumn) size = rest.substr(0, blank);
    rest.remove_prefix(blank);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  }
  TFtpListingEntry entry;
  entry.Name = rest;
  entry.IsDir = dos ? size == "<DIR>" : line.substr(0, 1) == "d";
  int value = 0;
  auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), value);
  // The whole column must be a number that fits an int; "<DIR>" or a larger value leaves Size at
  // -1.
  if (error == std::errc() && end == size.data() + size.size() && !size.empty()) entry.Size = value;
  return entry;
}

namespace {
// "host", "host:port" or "[v6 address]:port"; a bare IPv6 address keeps port 21.
void SetAddress(TFtpClient& client, const std::string& host) {
  client.Host = host;
  client.Port = 21;
  size_t colon = host.rfind(':');
  // Several colons without a leading bracket mean a bare IPv6 address, whose last group must not
  // be taken for a port. The npos test also keeps front() off an empty host.
  if (colon == std::string::npos || (host.find(':') != colon && host.front() != '[')) return;
  int port = 0;
  auto [end, error] = std::from_chars(host.data() + colon + 1, host.data() + host.size(), port);
  if (error != std::errc() || end != host.data() + host.size() || port < 1 || port > 65535) return;
  client.Host = host.substr(0, colon);
  if (client.Host.size() >= 2 && client.Host.front() == '[' && client.Host.back() == ']')
    client.Host = client.Host.substr(1, client.Host.size() - 2);
  client.Port = port;
}

// Names and commands go to the server as UTF-8; its texts come back as Windows-1252.
std::string Remote(const std::string& text) { return Cp1252ToUtf8(text); }
std::string Local(const std::string& text) { return Utf8ToCp1252(text); }
}  // namespace

TFtpClientObject::TFtpClientObject() {
  Client.OnStatus = [this](const std::string& text) { Status = Local(text); };
  Client.OnTransferEnd = [this] { Status = "Transfer complete."; };
  Client.OnDisconnected = [this] { Status = "Disconnected."; };
}

TFtpClientObject::~TFtpClientObject() {
  // The callbacks write Status, and Client, declared before it, is destroyed after it, so they are
  // cut before the closing starts.
  Client.OnStatus = nullptr;
  Client.OnTransferEnd = nullptr;
  Client.OnDisconnected = nullptr;
  Client.Disconnect();
}

template <class F>
bool TFtpClientObject::Record(F&& operation) {
  try {
    operation();
    // Also wipes an error left by a Record nested inside the operation, so only an exception that
    // reaches this level counts.
    LastError.clear();
  } catch (const EScriptStopped&) {
    throw;  // the run is over, not the operation's failure
  } catch (const std::exception& e) {
    LastError = Local(e.what());
    // An empty LastError means success, so a failure without a message needs a text.
    if (LastError.empty()) LastError = "FTP error.";
  }
  return LastError.empty();
}

bool TFtpClientObject::RequireConnection() {
  if (Client.Connected()) return true;
  LastError = "not connected";
  return false;
}

void TFtpClientObject::Refresh(const std::string& dir) {
  Client.ChangeDir(Remote(dir));
  Client.SetTransferType(false);
  CurrentDir = Local(Client.RetrieveCurrentDir());
  Relist(FindSpec);
}

void TFtpClientObject::Relist(const std::string& spec) {
  // Fetched before the clear, so a failed listing leaves the old lines in place.
  std::vector<std::string> lines = Client.List(Remote(spec));
  Listing.clear();
  for (const std::string& line : lines) Listing.push_back(Local(line));
}

// The listing of the folder the server is in; its failure is not the operation's.
void TFtpClientObject::RefreshCurrent() {
  std::string dir = Local(Client.RetrieveCurrentDir());
  // ChangeDir has its own Record: its failure ends there, and the caller's Record then clears the
  // text.
  ChangeDir(dir);
}

bool TFtpClientObject::Connect() {
  return Record([&] {
    if (Client.Connected()) {
      Client.Disconnect();
      return;
    }
    Client.Username = Remote(UserID);
    Client.Password = Remote(PWD);
    SetAddress(Client, Remote(Host));
    Client.Connect();
    ChangeDir(DefaultDir);
  });
}

bool TFtpClientObject::Disconnect() {
  return Record([&] { Client.Disconnect(); });
}

bool TFtpClientObject::ChangeDir(const std::string& dir) {
  return Record([&] { Refresh(dir); });
}

bool TFtpClientObject::GetFile(const std::string& source, const std::string& dest) {
  if (!RequireConnection()) return false;
  return Record([&] {
    Client.SetTransferType(true);
    Client.Get(Remote(source), HostPath(dest));  // SIZE, then RETR
  });
}

bool TFtpClientObject::PutFile(const std::string& source, const std::string& dest) {
  if (!RequireConnection()) return false;
  return Record([&] {
    Client.SetTransferType(true);
    for (int attempt = 1;; ++attempt) {
      try {
        Client.Put(HostPath(source), Remote(dest));
        break;
      } catch (const EScriptStopped&) {
        throw;
      } catch (const std::exception&) {
        Client.Pause(RetryDelayMs);
        // Tested after the pause: with 1000 ms, five failures wait about five seconds in all
        // before the last exception goes on to Record.
        if (attempt == 5) throw;
      }
    }
    // Outside the retry loop, so trouble with the listing does not repeat the upload.
    RefreshCurrent();
  });
}

bool TFtpClientObject::MakeDir(const std::string& dir) {
  if (!RequireConnection()) return false;
  return Record([&] {
    Client.MakeDir(Remote(dir));
    RefreshCurrent();
  });
}

bool TFtpClientObject::RemoveDir(const std::string& dir) {
  if (!RequireConnection()) return false;
  return Record([&] {
    Client.RemoveDir(Remote(dir));
    RefreshCurrent();
  });
}

bool TFtpClientObject::DeleteFile(const std::string& name) {
  if (!RequireConnection()) return false;
  return Record([&] {
    Client.Delete(Remote(name));
    // Relisting during a walk would shift the entries under FindIndex: after deleting the first of
    // A, B, C, FindNext would read index 1 and give C, skipping B.
    if (FindSpec.empty()) RefreshCurrent();
  });
}

std::string TFtpClientObject::ListingName(int index) const {
  // An index past the end gives an empty name, which is how a walk ends.
  if (index < 0 || size_t(index) >= Listing.size()) return "";
  return ParseListingLine(Listing[size_t(index)]).Name;
}

std::string TFtpClientObject::FindFirst(const std::string& spec) {
  FindIndex = 0;
  FindSpec = spec;
  Relist(spec);
  return ListingName(0);
}

std::string TFtpClientObject::FindNext() { return ListingName(++FindIndex); }

void TFtpClientObject::FindClose() {
  FindSpec.clear();
  // With the specifier cleared, this brings back the folder's full listing, so closing a walk asks
  // the server and can raise.
  Relist("");
  FindIndex = 0;
}

int TFtpClientObject::SendCommand(const std::string& line) { return Client.SendCmd(Remote(line)).Code; }

bool TFtpClientObject::LookUp(const std::string& name, TFtpListingEntry& entry) {
  bool found = false;
  entry = {};
  entry.Size = 0;
  for (const std::string& line : Listing) {
    TFtpListingEntry e = ParseListingLine(line);
    if (e.Name != name) continue;
    found = true;
    entry = e;
  }
  LastError = found ? "" : "File does not exists";
  return found;
}

}  // namespace kv
