// The socket calls that truly differ between Winsock and POSIX, implemented by socket_posix.cpp and
// socket_win.cpp. Only socket.cpp uses them; it builds every wait, deadline and retry on top.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "os/socket.h"

namespace sockio {

// One attempt that never blocks. Again: would block or was interrupted, so wait and try again.
struct Attempt {
  NetStatus Status = NetStatus::Ok;
  bool Again = false;
  std::size_t Bytes = 0;
};

enum class Readiness { Read, Write, Connect };
enum class WaitResult { Ready, NotYet, Failed };

bool startup();
void closeSocket(NativeSocket socket);

// A non-blocking, non-inheritable socket for IPv4 (addressBytes 4) or IPv6 (16); kNoSocket on failure.
NativeSocket openStream(std::size_t addressBytes);
NativeSocket openDatagram(std::size_t addressBytes);

// Nagle off, keep-alive off.
void setStreamOptions(NativeSocket socket);

// Before a connect: where the system answers a reset to the first SYN by sending it again (Windows),
// asks it not to, so that a refused port reads as refused at once. Says how that went.
RefusalReport reportRefusalAtOnce(NativeSocket socket);

// Starts a connect. Again: in progress, wait for Readiness::Connect and then ask connectOutcome.
Attempt startConnect(NativeSocket socket, const Endpoint& to);
NetStatus connectOutcome(NativeSocket socket);

// Waits at most `slice` (a short time) for readiness. NotYet also after an interrupted wait, so the
// caller recomputes its remaining time. Ready also when an error is pending: the next call reports it.
WaitResult waitReady(NativeSocket socket, Readiness what, Millis slice);

Attempt sendSome(NativeSocket socket, std::string_view data);
Attempt receiveSome(NativeSocket socket, std::span<char> buffer);  // Closed at end of stream
void shutdownSend(NativeSocket socket);
void resetOnClose(NativeSocket socket);

bool bindAndListen(NativeSocket socket, const Endpoint& at, int backlog);
Attempt acceptOne(NativeSocket listener, NativeSocket& accepted, Endpoint* peer);
std::optional<Endpoint> localEndpoint(NativeSocket socket);

bool bindDatagram(NativeSocket socket, const Endpoint& at, const UdpOptions& options);
NetStatus sendDatagram(NativeSocket socket, const Endpoint& to, std::string_view data);
// Fills everything of `out` but Status on success; Again when nothing is waiting.
Attempt receiveDatagram(NativeSocket socket, std::span<char> buffer, Datagram& out);

}  // namespace sockio
