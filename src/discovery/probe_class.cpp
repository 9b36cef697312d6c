// Probe classes: read from the reason texts probeRegister gives.
#include "discovery/probe_class.h"

#include <array>
#include <string_view>

namespace {
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Failures that happen only after the connection was accepted.
constexpr std::array<std::string_view, 6> kAfterConnect = {
    "request not sent", "no response headers in time", "connection closed before headers",
    "receive failed: ", "body too slow",               "body cut short"};
}  // namespace

ProbeClass probeClassOf(const ProbeOutcome& outcome) {
  const std::string_view reason = outcome.Reason;
  if (outcome.Ok) return ProbeClass::Register;
  if (reason == "connection refused") return ProbeClass::Refused;
  // On a LAN "unreachable" means that nobody answered the address resolution: as silent as a timeout.
  if (reason == "connect timed out" || reason == "host unreachable") return ProbeClass::NoAnswer;
  if (startsWith(reason, "status ") || startsWith(reason, "bad response: ") || reason == "markers missing" ||
      reason == "title marker missing" || reason == "manifest marker missing")
    return ProbeClass::WrongPage;
  return ProbeClass::Error;
}

const char* probeClassName(ProbeClass probeClass) {
  switch (probeClass) {
    case ProbeClass::Register:
      return "register";
    case ProbeClass::WrongPage:
      return "wrong-page";
    case ProbeClass::Refused:
      return "refused";
    case ProbeClass::NoAnswer:
      return "no-answer";
    case ProbeClass::Error:
      break;
  }
  return "error";
}

bool hostAnswered(const ProbeOutcome& outcome) {
  switch (probeClassOf(outcome)) {
    case ProbeClass::Register:
    case ProbeClass::WrongPage:
    case ProbeClass::Refused:
      return true;
    case ProbeClass::NoAnswer:
      return false;
    case ProbeClass::Error:
      break;
  }
  for (const auto prefix : kAfterConnect) {
    if (startsWith(outcome.Reason, prefix)) return true;
  }
  return false;
}
