#include "platform/ftp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text_utils.h"

namespace kv {

TSocketAddress TSocketAddress::WithPort(int port) const {
  TSocketAddress other = *this;
  if (Storage.ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6&>(other.Storage).sin6_port = htons(uint16_t(port));
  else
    reinterpret_cast<sockaddr_in&>(other.Storage).sin_port = htons(uint16_t(port));
  return other;
}

TFtpSocket& TFtpSocket::operator=(TFtpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void TFtpSocket::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TFtpSocket::Wait(short events, int timeoutMs, const char* what) const {
  pollfd p{fd_, events, 0};
  int n;
  do n = poll(&p, 1, timeoutMs);
  while (n < 0 && errno == EINTR);
  if (n < 0) throw EFtpError(Format("%s failed: %s", what, std::strerror(errno)));
  if (n == 0) throw EFtpError(Format("%s timed out.", what));
}

TFtpSocket TFtpSocket::Connect(const TSocketAddress& address, int timeoutMs) {
  TFtpSocket s(socket(address.Storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.IsOpen()) throw EFtpError(Format("Cannot open a socket: %s", std::strerror(errno)));
  if (connect(s.fd_, address.Get(), address.Length) != 0) {
    if (errno != EINPROGRESS) throw EFtpError(std::strerror(errno));
    s.Wait(POLLOUT, timeoutMs, "Connecting");
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(s.fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) throw EFtpError(std::strerror(error));
  }
  return s;
}

TFtpSocket TFtpSocket::Connect(const std::string& host, int port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0)
    throw EFtpError(Format("Cannot resolve the host \"%s\": %s", host.c_str(), gai_strerror(error)));
  std::string failure = "no address";
  for (addrinfo* a = found; a; a = a->ai_next) {
    TSocketAddress address;
    std::memcpy(&address.Storage, a->ai_addr, a->ai_addrlen);
    address.Length = a->ai_addrlen;
    try {
      TFtpSocket s = Connect(address, timeoutMs);
      freeaddrinfo(found);
      return s;
    } catch (const EFtpError& e) {
      failure = e.Message();
    }
  }
  freeaddrinfo(found);
  throw EFtpError(Format("Cannot connect to %s:%d: %s", host.c_str(), port, failure.c_str()));
}

void TFtpSocket::SendAll(std::string_view bytes, int timeoutMs) {
  while (!bytes.empty()) {
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Wait(POLLOUT, timeoutMs, "Sending");
    } else if (n < 0 && errno != EINTR) {
      throw EFtpError(Format("Sending failed: %s", std::strerror(errno)));
    }
  }
}

size_t TFtpSocket::Receive(char* buffer, size_t size, int timeoutMs) {
  for (;;) {
    ssize_t n = recv(fd_, buffer, size, 0);
    if (n >= 0) return size_t(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      Wait(POLLIN, timeoutMs, "Reading");
    else if (errno != EINTR)
      throw EFtpError(Format("Reading failed: %s", std::strerror(errno)));
  }
}

void TFtpSocket::ShutdownSend() { shutdown(fd_, SHUT_WR); }

TSocketAddress TFtpSocket::PeerAddress() const {
  TSocketAddress address;
  address.Length = sizeof address.Storage;
  getpeername(fd_, reinterpret_cast<sockaddr*>(&address.Storage), &address.Length);
  return address;
}

}  // namespace kv
