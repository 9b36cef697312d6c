// Register probe: one plain-HTTP GET of /pc that tells whether an address runs the main register's
// waiter server (status 200 and both page markers within the first 8192 body bytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "discovery/http_response.h"
#include "os/context.h"
#include "os/socket.h"

inline constexpr int kRegisterHttpPort = 8787;  // the waiter server's port on every register
inline constexpr std::string_view kWaiterPagePath = "/pc";  // the waiter page on that port
// What the waiter page's title starts with; Edge titles the application's window with it.
inline constexpr std::string_view kWaiterTitleMarker = "VELMOR RESTORAN";
inline constexpr std::size_t kProbeBodyBytes = 8192;

// How long one probe may take. Connect: the TCP connect. Headers: the response headers, from the
// moment the request is written. Overall: the whole exchange, from the start of the connect.
struct ProbeLimits {
  Millis Connect;
  Millis Headers;
  Millis Overall;
  bool operator==(const ProbeLimits&) const = default;
};

// A candidate among many (a sweep's address, an offer's sender, an answer of the name lookup):
// short, so that hundreds of silent addresses fit in one search.
inline constexpr ProbeLimits kCandidateProbeLimits{Millis(550), Millis(1200), Millis(1800)};
// The one address already known (the remembered one, a typed one, the watch's and the re-check's):
// room for a slow link's round trip of 600-1200 ms and one lost SYN or SYN-ACK, whose retransmission
// leaves 1 s after the SYN (TCP's initial retransmission time), so the connect ends by 1.6-2.2 s.
inline constexpr ProbeLimits kKnownAddressProbeLimits{Millis(2500), Millis(2500), Millis(4500)};

// Where a probe failed, set at the point of failure. Code decides on this value; probeReason
// (probe_class.h) gives the English words for ekdiag, the benchmarks and the logs of the tests.
enum class ProbeFailure {
  None,                   // the waiter page answered
  NotProbed,              // "not probed": the search skipped the address (an observer's placeholder)
  NotPrivate,             // "not a private address": nothing sent
  BadPort,                // "bad port": nothing sent
  Cancelled,              // "cancelled": the caller's context ended
  Refused,                // "connection refused"
  ConnectTimedOut,        // "connect timed out"
  Unreachable,            // "host unreachable": no route, or (on a LAN) no ARP answer
  ConnectFailed,          // "connect failed": any other connect error
  RequestNotSent,         // "request not sent"
  NoHeadersInTime,        // "no response headers in time"
  ClosedBeforeHeaders,    // "connection closed before headers"
  BadResponse,            // "bad response: " + the reader's error (Response)
  ReceiveFailed,          // "receive failed: " + the socket's status (Receive)
  HttpStatus,             // "status N": any status but 200 (Status)
  BodyTooSlow,            // "body too slow"
  BodyCutShort,           // "body cut short"
  MarkersMissing,         // "markers missing"
  TitleMarkerMissing,     // "title marker missing"
  ManifestMarkerMissing,  // "manifest marker missing"
};

// Why a probe passed or failed; the program itself only uses Ok.
struct ProbeOutcome {
  bool Ok = false;
  ProbeFailure Failure = ProbeFailure::None;
  int Status = 0;                        // with HttpStatus: the status code
  HttpError Response = HttpError::None;  // with BadResponse: what was wrong with the response
  NetStatus Receive = NetStatus::Ok;     // with ReceiveFailed: the socket's status
};

// Probes http://address:port/pc. The address text is parsed as typed (no trimming) and must be
// private, otherwise nothing is sent. Bounded by `limits` and by the context.
ProbeOutcome probeRegister(const Context& context, const std::string& address, int port,
                           const ProbeLimits& limits = kCandidateProbeLimits);

// Whether a probe of a known address that failed this way is worth a second try: it ran out of
// time (a slow or lossy link), rather than being told no.
bool timedOut(const ProbeOutcome& outcome);

// One known address: probeRegister with the known-address limits, tried a second time within the
// context when the first try timed out. True when either try found the waiter page.
bool verifyPC(const Context& context, const std::string& address, int port);
