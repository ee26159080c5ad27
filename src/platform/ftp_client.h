// A client for FTP servers: one control connection that sends commands and reads their numbered
// replies, and a passive data connection for each listing or transfer.
//
//   TFtpClient ftp;
//   ftp.Host = "files.example.org"; ftp.Username = "anna"; ftp.Password = secret;
//   ftp.Connect();                         // greeting, USER, PASS
//   for (auto& line : ftp.List("")) ...    // LIST, raw lines
//   ftp.Get("notes.txt", "/tmp/notes.txt"); // RETR into a local file
//
// Every failure raises EFtpError with the server's reply ("550 No such file.") or the network
// failure as its message; a lost control connection leaves the client disconnected. A server that
// stays silent for TimeoutMs ends the operation ("Reading timed out."), counted from the last
// byte that came or the last command sent, so a broken transfer waits no second time-out for the
// server's word on it. Waits go in short slices that call OnPoll, whose exception ends the
// operation (and the connection, when it cut an exchange short). Messages and
// status texts never hold the password. Names are sent as given (UTF-8 on modern servers); a
// command holding a line break is refused, since the server would read it as two commands.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp_socket.h"

namespace kv {

// One reply: its three-digit code and its text, every line of it (joined by CR LF).
struct TFtpReply {
  int Code = 0;
  std::string Text;
};

class TFtpClient {
public:
  TFtpClient() = default;
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;
  ~TFtpClient() = default;  // closes without QUIT

  // Login data and address, used at the next Connect.
  std::string Host;
  int Port = 21;
  std::string Username, Password;
  // The longest the server may stay silent: connecting, each reply, each piece of a transfer.
  int TimeoutMs = 60000;
  // The longest folder listing taken: a server that sends more ends the listing with an error
  // rather than filling the memory.
  size_t MaxListingBytes = 16 * 1024 * 1024;
  // The largest file Get takes: a larger one (as SIZE announces it, or as it comes) ends the
  // download with an error rather than filling the disk.
  int64_t MaxDownloadBytes = int64_t(1) << 30;
  // Called every few milliseconds while an operation waits for the server or moves data (the
  // script host's stop request and time limit); may raise to end the operation.
  std::function<void()> OnPoll;

  // Events: a status text ("Connecting to host:21.", "Connected.", "Transferring."), the end of a
  // transfer, the end of the connection (QUIT or lost).
  std::function<void(const std::string&)> OnStatus;
  std::function<void()> OnTransferEnd;
  std::function<void()> OnDisconnected;

  bool Connected() const { return control_.IsOpen(); }
  // How many times the client gave up on a silent server since it was made: the waits that ran
  // to their TimeoutMs (the look at a reply after a transfer cut by silence waits for nothing).
  int TimeOuts() const { return timeOuts_; }
  // Opens the control connection and logs in (USER, PASS). A failed login leaves it closed.
  void Connect();
  // QUIT (its reply awaited for at most kQuitReplyMs) and close; nothing when not connected.
  void Disconnect();
  static constexpr int kQuitReplyMs = 2000;

  // Sends one command line and answers the reply, whatever its code.
  TFtpReply SendCmd(std::string_view line);
  // CWD; PWD (the quoted folder of the reply); TYPE A or TYPE I; MKD; RMD; DELE.
  void ChangeDir(std::string_view dir);
  std::string RetrieveCurrentDir();
  void SetTransferType(bool binary);
  void MakeDir(std::string_view dir);
  void RemoveDir(std::string_view dir);
  void Delete(std::string_view name);
  // SIZE; -1 when the server does not tell.
  int64_t Size(std::string_view name);
  // LIST with an optional specifier: the lines as sent, without line ends. A listing longer than
  // MaxListingBytes raises EFtpError "The folder listing from <host> is longer than N bytes.".
  std::vector<std::string> List(std::string_view spec);
  // SIZE, then RETR into a local file (native path), which changes only when the whole file came;
  // a failed or cut download leaves no temporary file. A file larger than MaxDownloadBytes raises
  // EFtpError "The file \"<remote>\" from <host> is larger than N bytes.".
  void Get(std::string_view remote, const std::string& localPath);
  // STOR of a local file (native path).
  void Put(const std::string& localPath, std::string_view remote);
  // Waits `ms` milliseconds, calling OnPoll in slices.
  void Pause(int ms) const;

private:
  TFtpReply Exchange(std::string_view line);
  TFtpReply Expect(std::string_view line, int lowest, int highest);
  TFtpReply Await();  // the next reply; a failure loses the connection
  TFtpReply ReadReply();
  std::string ReadLine();
  TFtpSocket OpenPassiveData();
  void Transfer(std::string_view command, const std::function<void(TFtpSocket&)>& move);
  void Lost();
  void Status(const std::string& text) const {
    if (OnStatus) OnStatus(text);
  }
  // The server was heard from, or was sent a request: its silence counts from now.
  void Heard() { quietSince_ = std::chrono::steady_clock::now(); }
  TFtpWait Waiting() const { return {quietSince_ + std::chrono::milliseconds(TimeoutMs), &OnPoll, &timeOuts_}; }
  void Poll() const {
    if (OnPoll) OnPoll();
  }
  [[noreturn]] void TooLarge(std::string_view remote) const;

  TFtpSocket control_;
  std::string pending_;  // bytes of the control stream read past the last line
  std::chrono::steady_clock::time_point quietSince_;
  mutable int timeOuts_ = 0;  // counted by the waits, which the const Waiting hands out
};

}  // namespace kv
