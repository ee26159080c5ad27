// The TCP connections of the FTP client: blocking calls with a time limit on every wait, so a
// silent server ends an operation with an error instead of holding the game for ever.
#pragma once
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/exceptions.h"

namespace kv {

// A failed connection, transfer or exchange with an FTP server; the message says what failed.
KV_EXCEPTION(EFtpError, Exception);

// A socket address with its length, as the socket calls take it.
struct TSocketAddress {
  sockaddr_storage Storage{};
  socklen_t Length = 0;
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&Storage); }
  // The same host with another port.
  TSocketAddress WithPort(int port) const;
};

// How long a socket call may wait for its peer, and what it looks at meanwhile: it waits in slices
// of kSliceMs and calls Poll (when set) after each, which may raise to end the wait.
struct TFtpWait {
  static constexpr int kSliceMs = 50;
  std::chrono::steady_clock::time_point Deadline;
  const std::function<void()>* Poll = nullptr;
  // When set, counts the waits that ran out: begun before the deadline and ended at it (a look
  // past a deadline already gone waited for nothing and is not counted).
  int* TimeOuts = nullptr;
};

// One connected TCP stream. Moves, closes when destroyed.
class TFtpSocket {
public:
  TFtpSocket() = default;
  TFtpSocket(TFtpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TFtpSocket& operator=(TFtpSocket&& other) noexcept;
  ~TFtpSocket() { Close(); }

  // Connects to the first address of `host` that answers on `port`; raises EFtpError naming the
  // host when it cannot be resolved or reached before the wait's deadline. The name is resolved
  // on the resolver's own thread, so a silent name server holds the caller no longer than the
  // wait's deadline or poll allow.
  static TFtpSocket Connect(const std::string& host, int port, const TFtpWait& wait);
  // Connects to one address.
  static TFtpSocket Connect(const TSocketAddress& address, const TFtpWait& wait);

  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // Sends every byte; raises EFtpError when the peer is gone or stops reading.
  void SendAll(std::string_view bytes, const TFtpWait& wait);
  // Up to `size` bytes into `buffer`; 0 when the peer closed the stream. Raises EFtpError on a
  // failure or when nothing came before the wait's deadline ("Reading timed out.").
  size_t Receive(char* buffer, size_t size, const TFtpWait& wait);
  // Ends the sending side: the peer reads the end of the stream.
  void ShutdownSend();
  TSocketAddress PeerAddress() const;

private:
  explicit TFtpSocket(int fd) : fd_(fd) {}
  void Wait(short events, const TFtpWait& wait, const char* what) const;
  int fd_ = -1;
};

}  // namespace kv
