// Sockets, the POSIX (Linux) backend: non-blocking BSD sockets, poll() for the waits.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/socket_address.h"
#include "os/socket_backend.h"

namespace sockio {
namespace {
int fd(NativeSocket socket) { return static_cast<int>(socket); }

NetStatus statusOf(int error) {
  switch (error) {
    case 0:
      return NetStatus::Ok;
    case ECONNREFUSED:
      return NetStatus::Refused;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
      return NetStatus::Reset;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return NetStatus::Unreachable;
    case ETIMEDOUT:
      return NetStatus::TimedOut;
    default:
      return NetStatus::Error;
  }
}

bool retryable(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

Attempt failure(int error) {
  if (retryable(error)) return {NetStatus::Ok, true, 0};
  return {statusOf(error), false, 0};
}

sockaddr* asSockaddr(sockaddr_storage& storage) { return reinterpret_cast<sockaddr*>(&storage); }

NativeSocket openSocket(std::size_t addressBytes, int type) {
  const int family = addressBytes == 16 ? AF_INET6 : AF_INET;
  const int handle = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  return handle < 0 ? kNoSocket : static_cast<NativeSocket>(handle);
}

void setFlag(NativeSocket socket, int level, int option, int value) {
  ::setsockopt(fd(socket), level, option, &value, sizeof value);
}
}  // namespace

// Nothing to start on Linux; SIGPIPE is avoided per call with MSG_NOSIGNAL, never by a process-wide handler.
bool startup() { return true; }

void closeSocket(NativeSocket socket) {
  ::close(fd(socket));
}  // no retry on EINTR: the fd is gone either way

NativeSocket openStream(std::size_t addressBytes) { return openSocket(addressBytes, SOCK_STREAM); }
NativeSocket openDatagram(std::size_t addressBytes) { return openSocket(addressBytes, SOCK_DGRAM); }

void setStreamOptions(NativeSocket socket) {
  setFlag(socket, IPPROTO_TCP, TCP_NODELAY, 1);
  setFlag(socket, SOL_SOCKET, SO_KEEPALIVE, 0);
}

// Linux answers a reset to the SYN with ECONNREFUSED at once; there is nothing to turn off.
RefusalReport reportRefusalAtOnce(NativeSocket) { return RefusalReport::Native; }

Attempt startConnect(NativeSocket socket, const Endpoint& to) {
  sockaddr_storage storage;
  const auto length = static_cast<socklen_t>(toSockaddr(to, storage));
  if (length == 0) return {NetStatus::Error, false, 0};
  if (::connect(fd(socket), asSockaddr(storage), length) == 0) return {};
  const int error = errno;
  // EINTR: the connect goes on in the background, exactly like EINPROGRESS.
  if (error == EINPROGRESS || error == EINTR) return {NetStatus::Ok, true, 0};
  return {statusOf(error), false, 0};
}

NetStatus connectOutcome(NativeSocket socket) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return statusOf(errno);
  return statusOf(error);
}

WaitResult waitReady(NativeSocket socket, Readiness what, Millis slice) {
  pollfd entry{};
  entry.fd = fd(socket);
  entry.events = what == Readiness::Read ? POLLIN : POLLOUT;
  const int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
  if (ready > 0) return WaitResult::Ready;  // POLLERR / POLLHUP included: the next call reports them
  if (ready == 0 || errno == EINTR) return WaitResult::NotYet;
  return WaitResult::Failed;
}

Attempt sendSome(NativeSocket socket, std::string_view data) {
  const ssize_t sent = ::send(fd(socket), data.data(), data.size(), MSG_NOSIGNAL);
  if (sent < 0) return failure(errno);
  return {NetStatus::Ok, false, static_cast<std::size_t>(sent)};
}

Attempt receiveSome(NativeSocket socket, std::span<char> buffer) {
  const ssize_t received = ::recv(fd(socket), buffer.data(), buffer.size(), 0);
  if (received < 0) return failure(errno);
  if (received == 0) return {NetStatus::Closed, false, 0};
  return {NetStatus::Ok, false, static_cast<std::size_t>(received)};
}

void shutdownSend(NativeSocket socket) { ::shutdown(fd(socket), SHUT_WR); }

void resetOnClose(NativeSocket socket) {
  const linger abortive{1, 0};  // linger on, zero seconds: close sends RST (socket(7))
  ::setsockopt(fd(socket), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

bool bindAndListen(NativeSocket socket, const Endpoint& at, int backlog) {
  // A restarted register-sim must get its fixed port back while old connections sit in TIME_WAIT.
  setFlag(socket, SOL_SOCKET, SO_REUSEADDR, 1);
  sockaddr_storage storage;
  const auto length = static_cast<socklen_t>(toSockaddr(at, storage));
  return length != 0 && ::bind(fd(socket), asSockaddr(storage), length) == 0 &&
         ::listen(fd(socket), backlog) == 0;
}

Attempt acceptOne(NativeSocket listener, NativeSocket& accepted, Endpoint* peer) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  const int handle = ::accept4(fd(listener), asSockaddr(storage), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (handle < 0) {
    const int error = errno;
    // A connection that was reset while queued is simply gone; wait for the next one.
    if (error == ECONNABORTED) return {NetStatus::Ok, true, 0};
    return failure(error);
  }
  accepted = static_cast<NativeSocket>(handle);
  if (peer != nullptr) *peer = fromSockaddr(storage);
  return {};
}

std::optional<Endpoint> localEndpoint(NativeSocket socket) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(fd(socket), asSockaddr(storage), &length) != 0) return std::nullopt;
  return fromSockaddr(storage);
}

bool bindDatagram(NativeSocket socket, const Endpoint& at, const UdpOptions& options) {
  if (options.Broadcast) setFlag(socket, SOL_SOCKET, SO_BROADCAST, 1);
  if (options.SendBufferBytes > 0) setFlag(socket, SOL_SOCKET, SO_SNDBUF, options.SendBufferBytes);
  sockaddr_storage storage;
  const auto length = static_cast<socklen_t>(toSockaddr(at, storage));
  return length != 0 && ::bind(fd(socket), asSockaddr(storage), length) == 0;
}

NetStatus sendDatagram(NativeSocket socket, const Endpoint& to, std::string_view data) {
  sockaddr_storage storage;
  const auto length = static_cast<socklen_t>(toSockaddr(to, storage));
  if (length == 0) return NetStatus::Error;
  for (;;) {
    const ssize_t sent =
        ::sendto(fd(socket), data.data(), data.size(), MSG_NOSIGNAL, asSockaddr(storage), length);
    if (sent >= 0) return static_cast<std::size_t>(sent) == data.size() ? NetStatus::Ok : NetStatus::Error;
    if (errno != EINTR) return statusOf(errno);
  }
}

Attempt receiveDatagram(NativeSocket socket, std::span<char> buffer, Datagram& out) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  // MSG_TRUNC makes Linux return the datagram's real length even when the buffer is shorter.
  const ssize_t received =
      ::recvfrom(fd(socket), buffer.data(), buffer.size(), MSG_TRUNC, asSockaddr(storage), &length);
  if (received < 0) return failure(errno);
  out.From = fromSockaddr(storage);
  out.Length = static_cast<std::size_t>(received);
  out.Truncated = out.Length > buffer.size();
  return {NetStatus::Ok, false, std::min(out.Length, buffer.size())};
}

}  // namespace sockio
