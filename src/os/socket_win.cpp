// Sockets, the Winsock backend: non-blocking sockets, select() for the waits.
#include "os/socket_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

#include "os/socket_address.h"
#include "os/socket_backend.h"

namespace sockio {
namespace {
// Not in MinGW's headers. SIO_UDP_CONNRESET = _WSAIOW(IOC_VENDOR, 12):
// https://learn.microsoft.com/windows/win32/winsock/winsock-ioctls
constexpr DWORD kUdpConnReset = 0x98000000u | 12u;
// SIO_TCP_INITIAL_RTO = _WSAIOW(IOC_VENDOR, 17) and its input record, not in MinGW's headers; a
// MaxSynRetransmissions of TCP_INITIAL_RTO_NO_SYN_RETRANSMISSIONS ((UCHAR)-2) sends the SYN once:
// https://learn.microsoft.com/windows/win32/winsock/sio-tcp-initial-rto
constexpr DWORD kTcpInitialRto = 0x98000000u | 17u;
struct TcpInitialRtoParameters {
  USHORT Rtt;  // TCP_INITIAL_RTO_UNSPECIFIED_RTT ((USHORT)-1): the system's own
  UCHAR MaxSynRetransmissions;
};
constexpr USHORT kUnspecifiedRtt = 0xFFFF;
constexpr UCHAR kNoSynRetransmissions = 0xFE;

SOCKET sock(NativeSocket socket) { return static_cast<SOCKET>(socket); }

int clampLength(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

NetStatus statusOf(int error) {
  switch (error) {
    case 0:
      return NetStatus::Ok;
    case WSAECONNREFUSED:
      return NetStatus::Refused;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
      return NetStatus::Reset;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
      return NetStatus::Unreachable;
    case WSAETIMEDOUT:
      return NetStatus::TimedOut;
    default:
      return NetStatus::Error;
  }
}

bool retryable(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS; }

Attempt failure(int error) {
  if (retryable(error)) return {NetStatus::Ok, true, 0};
  return {statusOf(error), false, 0};
}

sockaddr* asSockaddr(sockaddr_storage& storage) { return reinterpret_cast<sockaddr*>(&storage); }

void setFlag(NativeSocket socket, int level, int option, int value) {
  ::setsockopt(sock(socket), level, option, reinterpret_cast<const char*>(&value), sizeof value);
}

bool setNonBlocking(SOCKET socket) {
  u_long on = 1;
  // FIONBIO is an unsigned constant that ioctlsocket takes as a long.
  return ::ioctlsocket(socket, static_cast<long>(FIONBIO), &on) == 0;
}

NativeSocket openSocket(std::size_t addressBytes, int type, int protocol) {
  const int family = addressBytes == 16 ? AF_INET6 : AF_INET;
  // Not inherited, so that a program we start (the browser) never holds one of our sockets.
  SOCKET handle =
      ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (handle == INVALID_SOCKET && retryWithoutNoInherit(::WSAGetLastError()))
    handle = ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (handle == INVALID_SOCKET) return kNoSocket;
  if (!setNonBlocking(handle)) {
    ::closesocket(handle);
    return kNoSocket;
  }
  return static_cast<NativeSocket>(handle);
}

// fd_set filled by hand: the FD_SET macro trips our cast warnings.
void only(fd_set& set, SOCKET socket) {
  set.fd_count = 1;
  set.fd_array[0] = socket;
}
}  // namespace

// WSA_FLAG_NO_HANDLE_INHERIT needs Windows 7 SP1; an older system rejects the flag itself with
// WSAEINVAL (https://learn.microsoft.com/windows/win32/api/winsock2/nf-winsock2-wsasocketw).
bool retryWithoutNoInherit(int wsaError) { return wsaError == WSAEINVAL; }

// WSAStartup once for the process, never undone: sockets may be in use until exit.
bool startup() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

void closeSocket(NativeSocket socket) { ::closesocket(sock(socket)); }

NativeSocket openStream(std::size_t addressBytes) {
  return openSocket(addressBytes, SOCK_STREAM, IPPROTO_TCP);
}
NativeSocket openDatagram(std::size_t addressBytes) {
  return openSocket(addressBytes, SOCK_DGRAM, IPPROTO_UDP);
}

void setStreamOptions(NativeSocket socket) {
  setFlag(socket, IPPROTO_TCP, TCP_NODELAY, 1);
  setFlag(socket, SOL_SOCKET, SO_KEEPALIVE, 0);
}

RefusalReport reportRefusalAtOnce(NativeSocket socket) {
  // Windows 8 and later; Wine 8 does not know the ioctl, and the connect then keeps the retries.
  TcpInitialRtoParameters parameters{kUnspecifiedRtt, kNoSynRetransmissions};
  DWORD returned = 0;
  const int result = ::WSAIoctl(sock(socket), kTcpInitialRto, &parameters, sizeof parameters, nullptr, 0,
                                &returned, nullptr, nullptr);
  return result == 0 ? RefusalReport::AtOnce : RefusalReport::AfterRetries;
}

Attempt startConnect(NativeSocket socket, const Endpoint& to) {
  sockaddr_storage storage;
  const int length = toSockaddr(to, storage);
  if (length == 0) return {NetStatus::Error, false, 0};
  if (::connect(sock(socket), asSockaddr(storage), length) == 0) return {};
  const int error = ::WSAGetLastError();
  if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEINTR)
    return {NetStatus::Ok, true, 0};
  return {statusOf(error), false, 0};
}

NetStatus connectOutcome(NativeSocket socket) {
  int error = 0;
  int length = sizeof error;
  if (::getsockopt(sock(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return statusOf(::WSAGetLastError());
  }
  return statusOf(error);
}

WaitResult waitReady(NativeSocket socket, Readiness what, Millis slice) {
  fd_set readable{};
  fd_set writable{};
  fd_set failed{};
  fd_set* readSet = nullptr;
  fd_set* writeSet = nullptr;
  fd_set* failSet = nullptr;
  if (what == Readiness::Read) {
    only(readable, sock(socket));
    readSet = &readable;
  } else {
    only(writable, sock(socket));
    writeSet = &writable;
  }
  // A refused non-blocking connect is reported only in the exception set, never as writable:
  // https://learn.microsoft.com/windows/win32/api/winsock2/nf-winsock2-select
  if (what == Readiness::Connect) {
    only(failed, sock(socket));
    failSet = &failed;
  }
  timeval timeout{};
  timeout.tv_sec = static_cast<long>(slice.count() / 1000);
  timeout.tv_usec = static_cast<long>((slice.count() % 1000) * 1000);
  const int ready = ::select(0, readSet, writeSet, failSet, &timeout);
  if (ready > 0) return WaitResult::Ready;
  if (ready == 0 || ::WSAGetLastError() == WSAEINTR) return WaitResult::NotYet;
  return WaitResult::Failed;
}

Attempt sendSome(NativeSocket socket, std::string_view data) {
  const int sent = ::send(sock(socket), data.data(), clampLength(data.size()), 0);
  if (sent == SOCKET_ERROR) return failure(::WSAGetLastError());
  return {NetStatus::Ok, false, static_cast<std::size_t>(sent)};
}

Attempt receiveSome(NativeSocket socket, std::span<char> buffer) {
  const int received = ::recv(sock(socket), buffer.data(), clampLength(buffer.size()), 0);
  if (received == SOCKET_ERROR) return failure(::WSAGetLastError());
  if (received == 0) return {NetStatus::Closed, false, 0};
  return {NetStatus::Ok, false, static_cast<std::size_t>(received)};
}

void shutdownSend(NativeSocket socket) { ::shutdown(sock(socket), SD_SEND); }

void resetOnClose(NativeSocket socket) {
  // Linger on with a zero time-out: closesocket resets the connection ("Graceful Shutdown, Linger
  // Options, and Socket Closure", Winsock docs).
  const linger abortive{1, 0};
  ::setsockopt(sock(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
}

bool bindAndListen(NativeSocket socket, const Endpoint& at, int backlog) {
  // No SO_REUSEADDR here: on Windows it would let another program take over a port in use.
  sockaddr_storage storage;
  const int length = toSockaddr(at, storage);
  return length != 0 && ::bind(sock(socket), asSockaddr(storage), length) == 0 &&
         ::listen(sock(socket), backlog) == 0;
}

Attempt acceptOne(NativeSocket listener, NativeSocket& accepted, Endpoint* peer) {
  sockaddr_storage storage{};
  int length = sizeof storage;
  const SOCKET handle = ::accept(sock(listener), asSockaddr(storage), &length);
  if (handle == INVALID_SOCKET) {
    const int error = ::WSAGetLastError();
    if (error == WSAECONNRESET || error == WSAECONNABORTED) return {NetStatus::Ok, true, 0};
    return failure(error);
  }
  if (!setNonBlocking(handle)) {
    ::closesocket(handle);
    return {NetStatus::Error, false, 0};
  }
  accepted = static_cast<NativeSocket>(handle);
  if (peer != nullptr) *peer = fromSockaddr(storage);
  return {};
}

std::optional<Endpoint> localEndpoint(NativeSocket socket) {
  sockaddr_storage storage{};
  int length = sizeof storage;
  if (::getsockname(sock(socket), asSockaddr(storage), &length) != 0) return std::nullopt;
  return fromSockaddr(storage);
}

bool bindDatagram(NativeSocket socket, const Endpoint& at, const UdpOptions& options) {
  if (options.Broadcast) setFlag(socket, SOL_SOCKET, SO_BROADCAST, 1);
  if (options.SendBufferBytes > 0) setFlag(socket, SOL_SOCKET, SO_SNDBUF, options.SendBufferBytes);
  // Without this, an ICMP "port unreachable" for one of our sends fails the next recvfrom with
  // WSAECONNRESET. Wine does not know the ioctl; receiveFrom treats a reset as one empty wait anyway.
  BOOL report = FALSE;
  DWORD returned = 0;
  ::WSAIoctl(sock(socket), kUdpConnReset, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  sockaddr_storage storage;
  const int length = toSockaddr(at, storage);
  return length != 0 && ::bind(sock(socket), asSockaddr(storage), length) == 0;
}

NetStatus sendDatagram(NativeSocket socket, const Endpoint& to, std::string_view data) {
  sockaddr_storage storage;
  const int length = toSockaddr(to, storage);
  if (length == 0 || data.size() > INT_MAX) return NetStatus::Error;
  const int sent =
      ::sendto(sock(socket), data.data(), clampLength(data.size()), 0, asSockaddr(storage), length);
  if (sent == SOCKET_ERROR) return statusOf(::WSAGetLastError());
  return static_cast<std::size_t>(sent) == data.size() ? NetStatus::Ok : NetStatus::Error;
}

Attempt receiveDatagram(NativeSocket socket, std::span<char> buffer, Datagram& out) {
  sockaddr_storage storage{};
  int length = sizeof storage;
  const int received =
      ::recvfrom(sock(socket), buffer.data(), clampLength(buffer.size()), 0, asSockaddr(storage), &length);
  if (received == SOCKET_ERROR) {
    const int error = ::WSAGetLastError();
    // Longer than the buffer: Winsock stores the beginning, drops the rest and does not say how long it was.
    if (error == WSAEMSGSIZE) {
      out.From = fromSockaddr(storage);
      out.Length = buffer.size() + 1;
      out.Truncated = true;
      return {NetStatus::Ok, false, buffer.size()};
    }
    return failure(error);
  }
  out.From = fromSockaddr(storage);
  out.Length = static_cast<std::size_t>(received);
  out.Truncated = false;
  return {NetStatus::Ok, false, out.Length};
}

}  // namespace sockio
