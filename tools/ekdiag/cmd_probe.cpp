// ekdiag probe: the register probe against one address, with the reason when it fails.
#include <charconv>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "command_texts.h"
#include "discovery/probe.h"
#include "discovery/probe_class.h"
#include "ekdiag.h"
#include "os/context.h"
#include "typed_check.h"

namespace {
// Accepts a whole decimal number from 1 to 65535. `port` is written only on success, so a refused
// text leaves the caller's value as it was.
bool parsePort(const std::string& text, int& port) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit: "80x" parses as 80 with the pointer
  // short of the end, and is refused here. Empty text and a number too large for int come back as
  // an error code.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1 || value > 65535)
    return false;
  port = value;
  return true;
}
}  // namespace

int runProbe(const Args& args, const Say& say) {
  std::string address;
  bool haveAddress = false;
  int port = kRegisterHttpPort;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--port") {
      if (i + 1 >= args.size() || !parsePort(args[i + 1], port)) return usageError(portRangeText(say), say);
      ++i;
    } else if (!haveAddress) {
      // The first argument other than --port is kept as typed, with no check of its form here; a
      // second one is a usage error.
      address = args[i];
      haveAddress = true;
    } else {
      return usageError(takesOneAddressText("probe", say), say);
    }
  }
  if (!haveAddress) return usageError(needsAddressText("probe", say), say);

  const auto started = Clock::now();
  const auto outcome = checkTypedAddress(address, port);
  const auto elapsed = std::chrono::duration_cast<Millis>(Clock::now() - started).count();
  printJson({{"address", address},
             {"port", port},
             {"ok", outcome.Ok},
             {"reason", probeReason(outcome)},
             {"elapsedMs", elapsed}});
  // The JSON is printed for both outcomes; a failure adds the sentence on stderr and its own exit
  // code.
  if (!outcome.Ok) {
    std::cerr << notConfirmedText(address, port, outcome, say) << '\n';
    return kExitNotFound;
  }
  return kExitOk;
}
