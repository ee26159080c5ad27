#include "platform/ftp_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/scope_exit.h"
#include "platform/text_utils.h"

namespace kv {

namespace {
constexpr size_t kLongestReply = 64 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number that starts at `at` (advanced past it); -1 when there is none. Numbers past 10^15
// stay there.
int64_t ReadNumber(std::string_view text, size_t& at) {
  if (at >= text.size() || !IsDigit(text[at])) return -1;
  int64_t n = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) n = std::min<int64_t>(n * 10 + (text[at] - '0'), 1000000000000000);
  return n;
}

// The data port of an EPSV reply "229 Entering Extended Passive Mode (|||6446|)".
int64_t ExtendedPassivePort(std::string_view text) {
  size_t at = text.find("|||");
  if (at == std::string_view::npos) return -1;
  at += 3;
  int64_t port = ReadNumber(text, at);
  return at < text.size() && text[at] == '|' ? port : -1;
}

// The data port of a PASV reply "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)".
int64_t PassivePort(std::string_view text) {
  size_t at = text.find('(');
  if (at == std::string_view::npos) at = 3;
  while (at < text.size() && !IsDigit(text[at])) ++at;
  int64_t numbers[6];
  for (int i = 0; i < 6; ++i) {
    numbers[i] = ReadNumber(text, at);
    if (numbers[i] < 0 || numbers[i] > 255 || (i < 5 && (at >= text.size() || text[at++] != ','))) return -1;
  }
  return numbers[4] * 256 + numbers[5];
}

// The folder of a PWD reply: the quoted text, "" standing for one quote (RFC 959).
std::string QuotedFolder(std::string_view text) {
  size_t at = text.find('"');
  if (at == std::string_view::npos) return Trim(text.substr(std::min<size_t>(3, text.size())));
  std::string folder;
  for (++at; at < text.size(); ++at) {
    if (text[at] == '"') {
      if (at + 1 >= text.size() || text[at + 1] != '"') break;
      ++at;
    }
    folder += text[at];
  }
  return folder;
}
}  // namespace

void TFtpClient::Connect() {
  if (Connected()) throw EFtpError("Already connected.");
  Status(Format("Connecting to %s:%d.", Host.c_str(), Port));
  Heard();
  control_ = TFtpSocket::Connect(Host, Port, Waiting());
  pending_.clear();
  try {
    TFtpReply reply = Await();
    while (reply.Code / 100 == 1) reply = Await();
    if (reply.Code != 220) throw EFtpError(reply.Text);
    Status("Connected.");
    reply = Exchange("USER " + Username);
    if (reply.Code == 331) reply = Exchange("PASS " + Password);
    if (reply.Code != 230 && reply.Code != 202) throw EFtpError(reply.Text);
    Status("Logged in.");
  } catch (...) {
    if (Connected()) Lost();
    throw;
  }
}

void TFtpClient::Disconnect() {
  if (!Connected()) return;
  Status("Disconnecting.");
  // The reply only confirms the end, and a destructor may be waiting here outside any script run:
  // a short wait will do.
  TRestoreOnExit keepTimeout(TimeoutMs);
  TimeoutMs = std::min(TimeoutMs, kQuitReplyMs);
  TScopeExit close([this] { Lost(); });  // the connection ends either way, also when a poll raises
  try {
    Heard();
    control_.SendAll("QUIT\r\n", Waiting());
    ReadReply();
  } catch (const EFtpError&) {
  }
}

void TFtpClient::Lost() {
  control_.Close();
  pending_.clear();
  if (OnDisconnected) OnDisconnected();
}

TFtpReply TFtpClient::SendCmd(std::string_view line) { return Exchange(line); }

TFtpReply TFtpClient::Exchange(std::string_view line) {
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    throw EFtpError("An FTP command cannot hold a line break.");
  if (!Connected()) throw EFtpError("Not connected.");
  try {
    Heard();
    control_.SendAll(std::string(line) + "\r\n", Waiting());
  } catch (...) {
    Lost();  // a command cut short leaves the exchange out of step
    throw;
  }
  Heard();  // the server's silence counts from the request
  TFtpReply reply = Await();
  if (reply.Code == 421) Lost();  // the server is closing the connection
  return reply;
}

TFtpReply TFtpClient::Expect(std::string_view line, int lowest, int highest) {
  TFtpReply reply = Exchange(line);
  if (reply.Code < lowest || reply.Code > highest) throw EFtpError(reply.Text);
  return reply;
}

// A wait that failed or was cut short by a poll leaves the reply unread: the exchange is out of step.
TFtpReply TFtpClient::Await() {
  try {
    return ReadReply();
  } catch (...) {
    Lost();
    throw;
  }
}

std::string TFtpClient::ReadLine() {
  for (;;) {
    if (size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end && pending_[end - 1] == '\r' ? end - 1 : end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (pending_.size() > kLongestReply) throw EFtpError("The server's reply is too long.");
    char buffer[4096];
    size_t n = control_.Receive(buffer, sizeof buffer, Waiting());
    if (n == 0) throw EFtpError("The server closed the connection.");
    Heard();
    pending_.append(buffer, n);
  }
}

TFtpReply TFtpClient::ReadReply() {
  std::string line = ReadLine();
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]))
    throw EFtpError("The server's reply is not FTP: " + line.substr(0, 80));
  TFtpReply reply{std::stoi(line.substr(0, 3)), line};
  if (line.size() > 3 && line[3] == '-') {
    // A reply of several lines ends with the line that starts with the code and a blank.
    std::string last = line.substr(0, 3) + " ";
    do {
      line = ReadLine();
      reply.Text += "\r\n" + line;
      if (reply.Text.size() > kLongestReply) throw EFtpError("The server's reply is too long.");
    } while (line.compare(0, 4, last) != 0 && line != last.substr(0, 3));
  }
  return reply;
}

void TFtpClient::ChangeDir(std::string_view dir) { Expect("CWD " + std::string(dir), 200, 299); }

std::string TFtpClient::RetrieveCurrentDir() { return QuotedFolder(Expect("PWD", 257, 257).Text); }

void TFtpClient::SetTransferType(bool binary) { Expect(binary ? "TYPE I" : "TYPE A", 200, 299); }

void TFtpClient::MakeDir(std::string_view dir) { Expect("MKD " + std::string(dir), 200, 299); }

void TFtpClient::RemoveDir(std::string_view dir) { Expect("RMD " + std::string(dir), 200, 299); }

void TFtpClient::Delete(std::string_view name) { Expect("DELE " + std::string(name), 200, 299); }

int64_t TFtpClient::Size(std::string_view name) {
  TFtpReply reply = Exchange("SIZE " + std::string(name));
  size_t at = 4;
  return reply.Code == 213 ? ReadNumber(reply.Text, at) : -1;
}

TFtpSocket TFtpClient::OpenPassiveData() {
  TFtpReply reply = Exchange("EPSV");
  int64_t port = reply.Code == 229 ? ExtendedPassivePort(reply.Text) : -1;
  if (reply.Code != 229) {
    reply = Exchange("PASV");
    if (reply.Code != 227) throw EFtpError(reply.Text);
    port = PassivePort(reply.Text);
  }
  if (port < 1 || port > 65535) throw EFtpError("The server named no data port: " + reply.Text);
  // Always the control connection's server: the address a PASV reply names is not trusted, so a
  // server cannot point the data connection at a third host.
  return TFtpSocket::Connect(control_.PeerAddress().WithPort(int(port)), Waiting());
}

void TFtpClient::Transfer(std::string_view command, const std::function<void(TFtpSocket&)>& move) {
  TFtpSocket data = OpenPassiveData();
  TFtpReply start = Exchange(command);
  if (start.Code / 100 != 1) throw EFtpError(start.Text);
  Status("Transferring.");
  try {
    move(data);
  } catch (...) {
    data.Close();
    // The server's word on the broken transfer, within the same silence: a server that went quiet
    // in the middle is not waited for a second time. A poll that raises here drops the connection.
    try {
      Await();
    } catch (const EFtpError&) {
    }
    throw;
  }
  data.Close();
  TFtpReply done = Await();
  if (done.Code >= 400) throw EFtpError(done.Text);
  if (OnTransferEnd) OnTransferEnd();
}

std::vector<std::string> TFtpClient::List(std::string_view spec) {
  std::string text;
  Transfer(spec.empty() ? std::string("LIST") : "LIST " + std::string(spec), [&](TFtpSocket& data) {
    char buffer[16384];
    while (size_t n = data.Receive(buffer, sizeof buffer, Waiting())) {
      Heard();
      if (n > MaxListingBytes - text.size())
        throw EFtpError(Format("The folder listing from %s is longer than %zu bytes.", Host.c_str(), MaxListingBytes));
      text.append(buffer, n);
      Poll();
    }
  });
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

void TFtpClient::TooLarge(std::string_view remote) const {
  throw EFtpError(Format("The file \"%s\" from %s is larger than %lld bytes.", std::string(remote).c_str(), Host.c_str(),
                         static_cast<long long>(MaxDownloadBytes)));
}

void TFtpClient::Get(std::string_view remote, const std::string& localPath) {
  if (Size(remote) > MaxDownloadBytes) TooLarge(remote);
  TAtomicFileWriter file(localPath);  // its temporary file goes unless committed
  int64_t taken = 0;
  Transfer("RETR " + std::string(remote), [&](TFtpSocket& data) {
    char buffer[65536];
    while (size_t n = data.Receive(buffer, sizeof buffer, Waiting())) {
      Heard();
      if (int64_t(n) > MaxDownloadBytes - taken) TooLarge(remote);
      taken += int64_t(n);
      file.Write({buffer, n});
      Poll();
    }
  });
  file.Commit();
}

void TFtpClient::Put(const std::string& localPath, std::string_view remote) {
  int fd = open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(Format("Cannot open file \"%s\". %s", localPath.c_str(), std::strerror(errno)));
  TScopeExit closeFile([fd] { close(fd); });
  Transfer("STOR " + std::string(remote), [&](TFtpSocket& data) {
    char buffer[65536];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EReadError(Format("Cannot read file \"%s\". %s", localPath.c_str(), std::strerror(errno)));
      if (n == 0) break;
      data.SendAll({buffer, size_t(n)}, Waiting());
      Heard();
      Poll();
    }
    data.ShutdownSend();
  });
}

void TFtpClient::Pause(int ms) const {
  using namespace std::chrono;
  const steady_clock::time_point end = steady_clock::now() + milliseconds(ms);
  for (steady_clock::time_point now; (now = steady_clock::now()) < end;) {
    std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(TFtpWait::kSliceMs)));
    Poll();
  }
}

}  // namespace kv
