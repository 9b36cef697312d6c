// Sockets, the platform-free half: deadlines, cancellation slices and retries over the backend calls.
#include "os/socket.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "os/socket_backend.h"

namespace {
// Waits until the socket is ready, the deadline passes or the context ends, in short slices.
NetStatus awaitReady(const Context& context, NativeSocket socket, sockio::Readiness what,
                     Clock::time_point deadline) {
  for (;;) {
    const auto now = Clock::now();
    // The deadline is tested before the context, so when both have passed the caller sees
    // TimedOut, not Cancelled; expired() keeps the same order.
    if (now >= deadline) return NetStatus::TimedOut;
    if (done(context)) return NetStatus::Cancelled;
    // The wait is cut to the nearer of the two ends: with 250 ms left and a 100 ms slice, the
    // rounds wait about 100, 100 and 50 ms, and the checks above then name which end was reached.
    const auto limit = std::min(deadline, deadlineOf(context));
    // Round up, so a wait never ends a fraction of a millisecond early and comes back to spin.
    const auto slice = std::min(kCancelSlice, std::chrono::ceil<Millis>(limit - now));
    switch (sockio::waitReady(socket, what, slice)) {
      case sockio::WaitResult::Ready:
        return NetStatus::Ok;
      case sockio::WaitResult::Failed:
        return NetStatus::Error;
      case sockio::WaitResult::NotYet:
        break;
    }
  }
}

// Shared by every connect in the process and atomic because connects may run on several threads;
// the last store wins.
std::atomic<RefusalReport> lastRefusalReport{RefusalReport::Unknown};

// Before any attempt: a call made after the deadline or the context's end does nothing.
NetStatus expired(const Context& context, Clock::time_point deadline) {
  if (Clock::now() >= deadline) return NetStatus::TimedOut;
  if (done(context)) return NetStatus::Cancelled;
  return NetStatus::Ok;
}
}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this test a self-move would close the handle and leave the socket empty.
  if (this != &other) {
    close();
    handle_ = other.release();
  }
  return *this;
}

NativeSocket Socket::release() {
  // Ownership passes to the caller: the object is empty afterwards, so its destructor closes
  // nothing.
  const NativeSocket handle = handle_;
  handle_ = kNoSocket;
  return handle;
}

void Socket::close() {
  // release() empties the object before the system close, so a second close(), or the destructor
  // after one, does nothing.
  if (handle_ != kNoSocket) sockio::closeSocket(release());
}

const char* netStatusText(NetStatus status) {
  switch (status) {
    case NetStatus::Ok:
      return "ok";
    case NetStatus::Closed:
      return "closed";
    case NetStatus::TimedOut:
      return "timed out";
    case NetStatus::Cancelled:
      return "cancelled";
    case NetStatus::Refused:
      return "refused";
    case NetStatus::Reset:
      return "reset";
    case NetStatus::Unreachable:
      return "unreachable";
    case NetStatus::Error:
      break;
  }
  return "error";
}

bool networkStartup() { return sockio::startup(); }

RefusalReport refusalReport() { return lastRefusalReport.load(); }

const char* refusalReportText(RefusalReport report) {
  switch (report) {
    case RefusalReport::Unknown:
      break;
    case RefusalReport::AtOnce:
      return "SYN retries off: a refused connect is reported at once";
    case RefusalReport::AfterRetries:
      return "SYN retries as the system sets them: on this PC a refused connect is reported after its "
             "retries";
    case RefusalReport::Native:
      return "a refused connect is reported at once";
  }
  return "no connect made yet";
}

NetStatus connectTcp(const Context& context, const Endpoint& to, Clock::time_point deadline, Socket& out) {
  // Emptied before any check, so every early return leaves `out` empty, and a connection it held
  // is closed even when this attempt fails.
  out.close();
  if (const auto status = expired(context, deadline); status != NetStatus::Ok) return status;
  if (!networkStartup()) return NetStatus::Error;
  // The byte count picks the address family in openStream, so only the IPv4 and IPv6 sizes go
  // further.
  if (to.Address.Bytes.size() != 4 && to.Address.Bytes.size() != 16) return NetStatus::Error;
  Socket socket(sockio::openStream(to.Address.Bytes.size()));
  if (!socket.valid()) return NetStatus::Error;
  sockio::setStreamOptions(socket.native());
  // Before the connect: the option governs the SYNs the connect sends. Its failure costs nothing
  // but the early refusal, so the connect goes ahead either way.
  lastRefusalReport.store(sockio::reportRefusalAtOnce(socket.native()));
  const auto started = sockio::startConnect(socket.native(), to);
  // Three ways on: a final failure returns here, Again means the connect is still under way and
  // must be waited for, and Ok without Again is already connected and skips the wait.
  if (!started.Again && started.Status != NetStatus::Ok) return started.Status;
  if (started.Again) {
    const auto waited = awaitReady(context, socket.native(), sockio::Readiness::Connect, deadline);
    if (waited != NetStatus::Ok) return waited;
    // Readiness only says the attempt has ended, not that it succeeded; a refused connect also
    // ends the wait, so the result is asked for separately.
    const auto outcome = sockio::connectOutcome(socket.native());
    if (outcome != NetStatus::Ok) return outcome;
  }
  // Handed over only once connected; on the earlier returns the local socket's destructor closes
  // the unfinished one.
  out = std::move(socket);
  return NetStatus::Ok;
}

NetStatus sendAll(const Context& context, const Socket& socket, std::string_view data,
                  Clock::time_point deadline) {
  // Empty data returns Ok at once, without looking at the deadline, the context or the socket.
  while (!data.empty()) {
    // Checked in each round, so a peer that drains a few bytes at a time cannot stretch the call
    // past its deadline.
    if (const auto status = expired(context, deadline); status != NetStatus::Ok) return status;
    const auto sent = sockio::sendSome(socket.native(), data);
    if (sent.Again) {
      const auto waited = awaitReady(context, socket.native(), sockio::Readiness::Write, deadline);
      if (waited != NetStatus::Ok) return waited;
      continue;
    }
    if (sent.Status != NetStatus::Ok) return sent.Status;
    // The system may take only part: of 10 bytes with 4 taken, the next round offers the last 6.
    // When a later round fails, the bytes already taken stay sent and the caller is not told how
    // many.
    data.remove_prefix(std::min(sent.Bytes, data.size()));
  }
  return NetStatus::Ok;
}

ReceiveResult receiveSome(const Context& context, const Socket& socket, std::span<char> buffer,
                          Clock::time_point deadline) {
  // A zero-byte read could not be told from the peer's orderly end of stream, so an empty buffer
  // is an error.
  if (buffer.empty()) return {NetStatus::Error, 0};
  for (;;) {
    if (const auto status = expired(context, deadline); status != NetStatus::Ok) return {status, 0};
    // Reads before waiting, so data already queued is returned without a wait; only Again leads to
    // awaitReady and another try.
    const auto received = sockio::receiveSome(socket.native(), buffer);
    if (!received.Again) return {received.Status, received.Bytes};
    const auto waited = awaitReady(context, socket.native(), sockio::Readiness::Read, deadline);
    if (waited != NetStatus::Ok) return {waited, 0};
  }
}

void shutdownSend(const Socket& socket) {
  if (socket.valid()) sockio::shutdownSend(socket.native());
}

void closeWithReset(Socket& socket) {
  if (!socket.valid()) return;
  // Must come before the close, since the setting decides how that close ends the connection.
  sockio::resetOnClose(socket.native());
  socket.close();
}

Socket listenTcp(const Endpoint& at, int backlog) {
  if (!networkStartup()) return {};
  Socket socket(sockio::openStream(at.Address.Bytes.size()));
  // Returning an empty socket here also closes the opened one, through its destructor.
  if (!socket.valid() || !sockio::bindAndListen(socket.native(), at, backlog)) return {};
  return socket;
}

NetStatus acceptTcp(const Context& context, const Socket& listener, Clock::time_point deadline, Socket& out,
                    Endpoint* peer) {
  out.close();
  for (;;) {
    if (const auto status = expired(context, deadline); status != NetStatus::Ok) return status;
    NativeSocket accepted = kNoSocket;
    // Readiness is only a hint: a pending connection can be gone by the time it is accepted, so
    // Again goes back to waiting within the same deadline.
    const auto attempt = sockio::acceptOne(listener.native(), accepted, peer);
    if (!attempt.Again) {
      if (attempt.Status != NetStatus::Ok) return attempt.Status;
      // Owned by `out` before anything else is done with it, so the raw handle cannot leak.
      out = Socket(accepted);
      sockio::setStreamOptions(out.native());
      return NetStatus::Ok;
    }
    const auto waited = awaitReady(context, listener.native(), sockio::Readiness::Read, deadline);
    if (waited != NetStatus::Ok) return waited;
  }
}

std::optional<Endpoint> localEndpoint(const Socket& socket) {
  if (!socket.valid()) return std::nullopt;
  return sockio::localEndpoint(socket.native());
}

Socket openUdp(const Endpoint& at, const UdpOptions& options) {
  if (!networkStartup()) return {};
  if (at.Address.Bytes.size() != 4 && at.Address.Bytes.size() != 16) return {};
  Socket socket(sockio::openDatagram(at.Address.Bytes.size()));
  if (!socket.valid() || !sockio::bindDatagram(socket.native(), at, options)) return {};
  return socket;
}

NetStatus sendTo(const Socket& socket, const Endpoint& to, std::string_view data) {
  if (!socket.valid()) return NetStatus::Error;
  return sockio::sendDatagram(socket.native(), to, data);
}

Datagram receiveFrom(const Context& context, const Socket& socket, std::span<char> buffer,
                     Clock::time_point deadline) {
  Datagram datagram;
  for (;;) {
    if (const auto status = expired(context, deadline); status != NetStatus::Ok) {
      datagram.Status = status;
      return datagram;
    }
    // The backend fills in the sender, length and truncation directly in `datagram`; the status is
    // set here, on each way out of the loop.
    const auto received = sockio::receiveDatagram(socket.native(), buffer, datagram);
    if (!received.Again) {
      datagram.Status = received.Status;
      return datagram;
    }
    const auto waited = awaitReady(context, socket.native(), sockio::Readiness::Read, deadline);
    if (waited != NetStatus::Ok) {
      datagram.Status = waited;
      return datagram;
    }
  }
}
