// Register probe: a one-shot HTTP/1.1 client on the os/ sockets with its three limits (connect,
// headers, overall), each wait also bounded by the caller's context.
#include "discovery/probe.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "discovery/address.h"
#include "discovery/http_response.h"
#include "os/socket.h"

namespace {
constexpr std::string_view kManifestMarker = "/pc-manifest.json";

ProbeOutcome failed(ProbeFailure failure) { return ProbeOutcome{false, failure}; }

ProbeFailure connectFailure(NetStatus status) {
  switch (status) {
    case NetStatus::Refused:
      return ProbeFailure::Refused;
    case NetStatus::TimedOut:
      return ProbeFailure::ConnectTimedOut;
    case NetStatus::Cancelled:
      return ProbeFailure::Cancelled;
    case NetStatus::Unreachable:  // no route, or (on a LAN) no ARP answer for the address
      return ProbeFailure::Unreachable;
    default:
      return ProbeFailure::ConnectFailed;
  }
}

// Only Host and Connection: no Accept-Encoding, so the body arrives as the page itself.
std::string requestText(const std::string& address, int port) {
  const bool v6 = address.find(':') != std::string::npos;
  const std::string host = (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
  return "GET " + std::string(kWaiterPagePath) + " HTTP/1.1\r\nHost: " + host +
         "\r\nConnection: close\r\n\r\n";
}

ProbeOutcome judgePage(std::string_view body) {
  body = body.substr(0, kProbeBodyBytes);
  static const std::string titleMarker = "<title>" + std::string(kWaiterTitleMarker);
  const bool title = body.find(titleMarker) != std::string_view::npos;
  const bool manifest = body.find(kManifestMarker) != std::string_view::npos;
  if (title && manifest) return ProbeOutcome{true};
  if (title) return failed(ProbeFailure::ManifestMarkerMissing);
  if (manifest) return failed(ProbeFailure::TitleMarkerMissing);
  return failed(ProbeFailure::MarkersMissing);
}

// Reads the response until the status is known and the first kProbeBodyBytes of the body (or the
// whole of a shorter body) are in. The socket is closed by the caller on every path.
ProbeOutcome readResponse(const Context& context, const Socket& socket, Clock::time_point headerDeadline,
                          Clock::time_point overall) {
  HttpResponse response;
  response.BodyLimit = kProbeBodyBytes;
  std::array<char, 16 * 1024> buffer;
  for (;;) {
    // Redirects and every other status are final answers: only 200 goes on to the body.
    if (response.HeadersComplete && response.Status != 200) {
      ProbeOutcome outcome = failed(ProbeFailure::HttpStatus);
      outcome.Status = response.Status;
      return outcome;
    }
    if (response.Phase == HttpPhase::Failed) {
      if (response.Error != HttpError::Truncated) {
        ProbeOutcome outcome = failed(ProbeFailure::BadResponse);
        outcome.Response = response.Error;
        return outcome;
      }
      return failed(response.HeadersComplete ? ProbeFailure::BodyCutShort : ProbeFailure::ClosedBeforeHeaders);
    }
    if (bodyReady(response)) return judgePage(response.Body);

    const auto deadline = response.HeadersComplete ? overall : headerDeadline;
    const auto received = receiveSome(context, socket, buffer, deadline);
    switch (received.Status) {
      case NetStatus::Ok:
        feedResponse(response, std::string_view(buffer.data(), received.Bytes));
        break;
      case NetStatus::Closed:
        endOfResponse(response);
        break;
      case NetStatus::TimedOut:
        return failed(response.HeadersComplete ? ProbeFailure::BodyTooSlow : ProbeFailure::NoHeadersInTime);
      case NetStatus::Cancelled:
        return failed(ProbeFailure::Cancelled);
      default: {
        ProbeOutcome outcome = failed(ProbeFailure::ReceiveFailed);
        outcome.Receive = received.Status;
        return outcome;
      }
    }
  }
}
}  // namespace

ProbeOutcome probeRegister(const Context& context, const std::string& address, int port,
                           const ProbeLimits& limits) {
  const auto started = Clock::now();
  const auto parsed = parseIP(address);
  if (!parsed || !privateIP(*parsed)) return failed(ProbeFailure::NotPrivate);
  if (port < 1 || port > 65535) return failed(ProbeFailure::BadPort);
  const auto v4 = ipv4Of(*parsed);  // privateIP holds only for IPv4 and IPv4-mapped addresses
  if (!v4) return failed(ProbeFailure::NotPrivate);
  if (done(context)) return failed(ProbeFailure::Cancelled);

  const auto overall = started + limits.Overall;
  const Endpoint to{IpAddress{{v4->begin(), v4->end()}}, static_cast<std::uint16_t>(port)};
  Socket socket;
  const auto connected = connectTcp(context, to, std::min(started + limits.Connect, overall), socket);
  if (connected != NetStatus::Ok) return failed(connectFailure(connected));

  const auto sent = sendAll(context, socket, requestText(address, port), overall);
  if (sent == NetStatus::Cancelled) return failed(ProbeFailure::Cancelled);
  if (sent != NetStatus::Ok) return failed(ProbeFailure::RequestNotSent);

  const auto headerDeadline = std::min(Clock::now() + limits.Headers, overall);
  return readResponse(context, socket, headerDeadline, overall);
}

bool timedOut(const ProbeOutcome& outcome) {
  switch (outcome.Failure) {
    case ProbeFailure::ConnectTimedOut:
    case ProbeFailure::NoHeadersInTime:
    case ProbeFailure::BodyTooSlow:
      return true;
    default:
      return false;
  }
}

bool verifyPC(const Context& context, const std::string& address, int port) {
  const auto first = probeRegister(context, address, port, kKnownAddressProbeLimits);
  if (first.Ok) return true;
  return timedOut(first) && probeRegister(context, address, port, kKnownAddressProbeLimits).Ok;
}
