/*
 * Gives the FTP client TCP streams that act like blocking calls with a deadline, although the
 * sockets underneath are non-blocking. Connecting by host name first resolves the name through the
 * system's asynchronous resolver, then tries the addresses found one after another. Sending and
 * receiving try the system call first and go to Wait only when it would block; Wait sleeps in
 * short slices, runs the caller's poll between them and raises EFtpError at the deadline. A
 * look-up is owned jointly by the caller and the resolver's thread, so either may finish first.
 */
#include "platform/ftp_socket.h"

#include <arpa/inet.h>
#include <signal.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/scope_exit.h"
#include "platform/text_utils.h"

namespace kv {

TSocketAddress TSocketAddress::WithPort(int port) const {
  TSocketAddress other = *this;
  // IPv4 and IPv6 keep the port in different structures, in network byte order; a family other
  // than AF_INET6 is treated as IPv4.
  if (Storage.ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6&>(other.Storage).sin6_port = htons(uint16_t(port));
  else
    reinterpret_cast<sockaddr_in&>(other.Storage).sin_port = htons(uint16_t(port));
  return other;
}

TFtpSocket& TFtpSocket::operator=(TFtpSocket&& other) noexcept {
  // Without this test a self-move would close the descriptor it is about to keep.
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

// A deadline already passed still looks once, without waiting: what came meanwhile counts.
void TFtpSocket::Wait(short events, const TFtpWait& wait, const char* what) const {
  using namespace std::chrono;
  const bool beganInTime = steady_clock::now() < wait.Deadline;
  for (;;) {
    // The added one keeps the last fraction from spinning: with 0.4 ms left the cast gives 0, so
    // poll sleeps 1 ms. With 120 ms left the slice is 50; 3 ms past the deadline gives -2, clamped
    // to 0, a look without waiting.
    const int64_t left = duration_cast<milliseconds>(wait.Deadline - steady_clock::now()).count() + 1;
    pollfd p{fd_, events, 0};
    const int n = poll(&p, 1, int(std::clamp<int64_t>(left, 0, TFtpWait::kSliceMs)));
    // An error or hang-up on the socket also counts as ready; the caller's next socket call
    // reports it.
    if (n > 0) return;
    if (n < 0 && errno != EINTR) throw EFtpError(Format("%s failed: %s", what, std::strerror(errno)));
    if (n == 0 && left <= 0) {
      if (wait.TimeOuts && beganInTime) ++*wait.TimeOuts;
      throw EFtpError(Format("%s timed out.", what));
    }
    // Also reached after an interrupting signal; the next round works out the remaining time
    // afresh.
    if (wait.Poll && *wait.Poll) (*wait.Poll)();
  }
}

TFtpSocket TFtpSocket::Connect(const TSocketAddress& address, const TFtpWait& wait) {
  TFtpSocket s(socket(address.Storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.IsOpen()) throw EFtpError(Format("Cannot open a socket: %s", std::strerror(errno)));
  // The socket is non-blocking, so an attempt under way reports EINPROGRESS. Every throw from here
  // on closes the descriptor, since `s` already owns it.
  if (connect(s.fd_, address.Get(), address.Length) != 0) {
    if (errno != EINPROGRESS) throw EFtpError(std::strerror(errno));
    s.Wait(POLLOUT, wait, "Connecting");
    // Becoming writable only says that the attempt ended; SO_ERROR tells whether it succeeded or,
    // for example, was refused.
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(s.fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) throw EFtpError(std::strerror(error));
  }
  return s;
}

namespace {

// One look-up of a host name by the system's resolver, which runs it on a thread of its own: the
// caller waits for it in slices and may give up (deadline, stop), and whichever of the two ends
// last frees the look-up and, when nobody took them, its addresses.
struct TNameLookup {
  // Request points into these strings and Hints, so they must live until the resolver is done,
  // even when the caller has left.
  std::string Host, Service;
  addrinfo Hints{};
  gaicb Request{};
  std::mutex Lock;
  bool Abandoned = false;  // the caller stopped waiting: the resolver's end frees the addresses
};

void NameLookupEnded(sigval value) {
  auto* held = static_cast<std::shared_ptr<TNameLookup>*>(value.sival_ptr);
  {
    std::lock_guard<std::mutex> guard((*held)->Lock);
    if ((*held)->Abandoned && (*held)->Request.ar_result) {
      freeaddrinfo((*held)->Request.ar_result);
      (*held)->Request.ar_result = nullptr;
    }
  }
  // Deleted after the guard's block, because this may be the last reference and would destroy the
  // mutex while it was still locked.
  delete held;
}

// Frees the addresses here if the look-up has already ended; otherwise the flag leaves that to
// NameLookupEnded. Both work under the lock and set the pointer to null, so the list is freed
// once.
void Abandon(TNameLookup& lookup) {
  std::lock_guard<std::mutex> guard(lookup.Lock);
  lookup.Abandoned = true;
  if (gai_error(&lookup.Request) != EAI_INPROGRESS && lookup.Request.ar_result) {
    freeaddrinfo(lookup.Request.ar_result);
    lookup.Request.ar_result = nullptr;
  }
}

// The addresses of `host`, waited for within the wait's deadline and polls.
addrinfo* Resolve(const std::string& host, int port, const TFtpWait& wait) {
  auto lookup = std::make_shared<TNameLookup>();
  lookup->Host = host;
  lookup->Service = std::to_string(port);
  lookup->Hints.ai_family = AF_UNSPEC;
  lookup->Hints.ai_socktype = SOCK_STREAM;
  lookup->Request.ar_name = lookup->Host.c_str();
  lookup->Request.ar_service = lookup->Service.c_str();
  lookup->Request.ar_request = &lookup->Hints;
  sigevent ended{};
  ended.sigev_notify = SIGEV_THREAD;
  ended.sigev_notify_function = NameLookupEnded;
  // The resolver's thread gets its own heap-held reference, which NameLookupEnded deletes; it
  // keeps the look-up alive after Resolve has thrown.
  ended.sigev_value.sival_ptr = new std::shared_ptr<TNameLookup>(lookup);
  gaicb* requests[] = {&lookup->Request};
  if (int error = getaddrinfo_a(GAI_NOWAIT, requests, 1, &ended); error != 0) {
    delete static_cast<std::shared_ptr<TNameLookup>*>(ended.sigev_value.sival_ptr);
    throw EFtpError(Format("Cannot resolve the host \"%s\": %s", host.c_str(), gai_strerror(error)));
  }
  for (;;) {
    timespec slice{0, long(TFtpWait::kSliceMs) * 1000000L};
    // The result is not needed: whether it woke early or slept the whole slice, gai_error below
    // decides.
    gai_suspend(requests, 1, &slice);
    std::unique_lock<std::mutex> guard(lookup->Lock);
    if (int error = gai_error(&lookup->Request); error != EAI_INPROGRESS) {
      if (error != 0)
        throw EFtpError(Format("Cannot resolve the host \"%s\": %s", host.c_str(), gai_strerror(error)));
      // Ownership of the list passes to the caller, who must call freeaddrinfo.
      return std::exchange(lookup->Request.ar_result, nullptr);
    }
    // Abandon takes the same non-recursive mutex, so holding it past this point would deadlock.
    guard.unlock();
    if (std::chrono::steady_clock::now() >= wait.Deadline) {
      Abandon(*lookup);
      if (wait.TimeOuts) ++*wait.TimeOuts;
      throw EFtpError(Format("Resolving the host \"%s\" timed out.", host.c_str()));
    }
    try {
      if (wait.Poll && *wait.Poll) (*wait.Poll)();
    } catch (...) {
      Abandon(*lookup);
      throw;
    }
  }
}

}  // namespace

TFtpSocket TFtpSocket::Connect(const std::string& host, int port, const TFtpWait& wait) {
  addrinfo* found = Resolve(host, port, wait);
  TScopeExit release([found] { freeaddrinfo(found); });  // also when a poll ends the wait
  std::string failure = "no address";
  for (addrinfo* a = found; a; a = a->ai_next) {
    TSocketAddress address;
    // sockaddr_storage has room for the address of either family.
    std::memcpy(&address.Storage, a->ai_addr, a->ai_addrlen);
    address.Length = a->ai_addrlen;
    try {
      return Connect(address, wait);
    } catch (const EFtpError& e) {
      failure = e.Message();
    }
  }
  throw EFtpError(Format("Cannot connect to %s:%d: %s", host.c_str(), port, failure.c_str()));
}

void TFtpSocket::SendAll(std::string_view bytes, const TFtpWait& wait) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that would end
    // the process.
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      // The kernel may take only part: of 10000 bytes with 4096 accepted, 5904 remain for the next
      // round.
      bytes.remove_prefix(size_t(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Wait(POLLOUT, wait, "Sending");
    } else if (n < 0 && errno != EINTR) {
      throw EFtpError(Format("Sending failed: %s", std::strerror(errno)));
    }
  }
}

size_t TFtpSocket::Receive(char* buffer, size_t size, const TFtpWait& wait) {
  for (;;) {
    // Reading before waiting means that bytes already here are returned even when the deadline has
    // passed.
    ssize_t n = recv(fd_, buffer, size, 0);
    if (n >= 0) return size_t(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      Wait(POLLIN, wait, "Reading");
    else if (errno != EINTR)
      throw EFtpError(Format("Reading failed: %s", std::strerror(errno)));
  }
}

void TFtpSocket::ShutdownSend() { shutdown(fd_, SHUT_WR); }

TSocketAddress TFtpSocket::PeerAddress() const {
  TSocketAddress address;
  // getpeername reads Length as the room available and overwrites it with the address's real size.
  address.Length = sizeof address.Storage;
  getpeername(fd_, reinterpret_cast<sockaddr*>(&address.Storage), &address.Length);
  return address;
}

}  // namespace kv
