// Register probe: one plain-HTTP GET of /pc that tells whether an address runs the main register's
// waiter server (status 200 and both page markers within the first 8192 body bytes).
#pragma once

#include <cstddef>
#include <string>

#include "os/context.h"

inline constexpr int kRegisterHttpPort = 8787;  // the waiter server's port on every register
inline constexpr Millis kProbeConnectLimit{550};   // TCP connect
inline constexpr Millis kProbeHeaderLimit{1200};   // response headers, from the moment the request is written
inline constexpr Millis kProbeOverallLimit{1800};  // the whole exchange, from the start of the connect
inline constexpr std::size_t kProbeBodyBytes = 8192;

// Why a probe passed or failed, for ekdiag and the benchmarks; the program itself only uses Ok.
// Reasons: "ok", "not a private address", "bad port", "connection refused", "connect timed out",
// "host unreachable", "connect failed", "request not sent", "no response headers in time",
// "connection closed before headers", "bad response: ...", "receive failed: ...", "status N",
// "body too slow", "body cut short", "markers missing", "title marker missing",
// "manifest marker missing", "cancelled".
struct ProbeOutcome {
  bool Ok = false;
  std::string Reason;
};

// Probes http://address:port/pc. The address text is parsed as typed (no trimming) and must be
// private, otherwise nothing is sent. Bounded by the limits above and by the context.
ProbeOutcome probeRegister(const Context& context, const std::string& address, int port);

// True exactly when probeRegister says Ok.
bool verifyPC(const Context& context, const std::string& address, int port);
