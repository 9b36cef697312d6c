// Sockets: TCP and UDP with deadlines and cancellation, one function list over Winsock and POSIX.
// The backends normalise the platform quirks (would-block, EINTR, UDP resets, truncation) so callers never
// see them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "os/context.h"
#include "os/ip_address.h"

// The OS handle: an int on POSIX, a SOCKET (pointer-sized) on Windows; both fit here.
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket kNoSocket = ~NativeSocket{0};

// Owns one OS socket and closes it on destruction. Move-only.
class Socket {
 public:
  Socket() = default;
  explicit Socket(NativeSocket handle) : handle_(handle) {}
  Socket(Socket&& other) noexcept : handle_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(); }

  bool valid() const { return handle_ != kNoSocket; }
  NativeSocket native() const { return handle_; }
  NativeSocket release();
  void close();

 private:
  NativeSocket handle_ = kNoSocket;
};

// An IPv4 (4-byte) or IPv6 (16-byte) address with a port.
struct Endpoint {
  IpAddress Address;
  std::uint16_t Port = 0;
  bool operator==(const Endpoint&) const = default;
};

// How a socket call ended.
enum class NetStatus {
  Ok,
  Closed,       // the peer ended the stream in order (receive only)
  TimedOut,     // the call's own deadline passed
  Cancelled,    // the context ended (cancelled, or its deadline passed)
  Refused,      // connection refused; on UDP, an earlier datagram's port was unreachable
  Reset,        // connection reset by the peer
  Unreachable,  // no route to the network or host
  Error,        // anything else (bad address, no buffers, ...)
};

// Short English name of a status ("refused", "timed out", ...), for logs and diagnostics.
const char* netStatusText(NetStatus status);

// Starts the socket library once per process (WSAStartup on Windows; nothing on Linux, where sends
// use MSG_NOSIGNAL instead of touching SIGPIPE). Thread-safe and idempotent; every function below calls it.
bool networkStartup();

// ---- TCP -----------------------------------------------------------------------------------------
// Every wait below ends at the earlier of `deadline` and the context's end, and notices a
// cancellation within one short wait slice (`kCancelSlice`, 100 ms); no call spins.

// How a refused connect is reported. Windows answers a reset to the first SYN by sending the SYN
// again and reports the refusal only after every retry was refused, a second or two later: past a
// probe's limit, so a stopped server would read as silent. Each connect first asks the system to
// turn those retries off, and goes ahead whatever the answer.
enum class RefusalReport {
  Unknown,       // no connect made yet
  AtOnce,        // the retries are off: a reset ends the connect at once
  AfterRetries,  // the system refused to turn them off (Windows 7, Wine 8): a refusal may time out
  Native,        // the system reports the first reset anyway (Linux)
};

// The answer the latest connect of this process got (Unknown before the first). EkKullanici.exe
// writes it to its log once (logRefusalReportOnce).
RefusalReport refusalReport();
// "refused at once", "refused only after SYN retries", ... for logs and diagnostics.
const char* refusalReportText(RefusalReport report);

// Connects to `to` without blocking past the deadline. TCP keep-alive stays off and Nagle is off.
// On Ok `out` holds the connected socket; on any other status `out` is left empty.
NetStatus connectTcp(const Context& context, const Endpoint& to, Clock::time_point deadline, Socket& out);

// Sends all of `data`; Ok only when every byte was handed to the system.
NetStatus sendAll(const Context& context, const Socket& socket, std::string_view data,
                  Clock::time_point deadline);

struct ReceiveResult {
  NetStatus Status = NetStatus::Error;
  std::size_t Bytes = 0;  // bytes placed at the start of the buffer (Status Ok only, never 0 then)
};

// Receives what is available (at least one byte), waiting for some until the deadline.
ReceiveResult receiveSome(const Context& context, const Socket& socket, std::span<char> buffer,
                          Clock::time_point deadline);

// Ends our sending direction (the peer reads end of stream) while we may still receive.
void shutdownSend(const Socket& socket);

// Closes the connection abortively: the peer sees it reset, not ended.
void closeWithReset(Socket& socket);

// Opens a TCP listener on `at` (port 0: the system picks one). Returns the socket, or an empty one.
Socket listenTcp(const Endpoint& at, int backlog = 64);

// Waits for one connection. On Ok `out` holds it (non-blocking like every socket here), `peer` its address.
NetStatus acceptTcp(const Context& context, const Socket& listener, Clock::time_point deadline, Socket& out,
                    Endpoint* peer = nullptr);

// The address and port a socket is bound to (the port the system picked for port 0).
std::optional<Endpoint> localEndpoint(const Socket& socket);

// ---- UDP -----------------------------------------------------------------------------------------

struct UdpOptions {
  bool Broadcast = false;   // permit sending to broadcast addresses (SO_BROADCAST)
  int SendBufferBytes = 0;  // SO_SNDBUF; 0 keeps the system's size
};

// Opens a UDP socket bound to `at` (port 0: the system picks). On Windows the "port unreachable"
// resets of SIO_UDP_CONNRESET are switched off where the system supports it. Empty socket on failure.
Socket openUdp(const Endpoint& at, const UdpOptions& options = {});

// Sends one datagram without waiting; Ok when the system took all of it.
NetStatus sendTo(const Socket& socket, const Endpoint& to, std::string_view data);

struct Datagram {
  NetStatus Status = NetStatus::Error;
  Endpoint From;
  std::size_t Length = 0;  // the datagram's length; when Truncated, at least buffer.size() + 1 on
                           // Linux (the real length) and exactly buffer.size() + 1 on Windows (unknown)
  bool Truncated = false;  // longer than the buffer: only its first buffer.size() bytes were stored
};

// Waits for one datagram until the deadline. Refused / Reset (an ICMP error from an earlier send)
// end this wait only; the socket stays usable.
Datagram receiveFrom(const Context& context, const Socket& socket, std::span<char> buffer,
                     Clock::time_point deadline);
