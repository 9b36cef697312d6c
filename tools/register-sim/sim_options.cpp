// register-sim as a program: its command line and its run from start to stop.
#include <charconv>
#include <cstdio>
#include <type_traits>

#include "discovery/address.h"
#include "register-sim/sim_options.h"
#include "register-sim/sim_state.h"

namespace {
bool parseNumber(const std::string& text, long long low, long long high, long long& out) {
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}
}  // namespace

SimOptions simProgramDefaults() {
  SimOptions options;
  options.Bind = IpAddress{{0, 0, 0, 0}};
  options.Log = true;
  return options;
}

std::string simUsage() {
  const auto defaults = simProgramDefaults();
  return "usage: register-sim [--bind ADDRESS] [--name NAME] [--http-port N] [--udp-port N] [--no-http] "
         "[--no-udp] [--quiet]\n"
         "  [--status N] [--redirect] [--lower-title] [--marker-offset N] [--body-size N] [--chunked] "
         "[--no-length]\n"
         "  [--continue] [--bare-lf] [--silent] [--reset-first N] [--header-delay-ms N] [--body-delay-ms N]\n"
         "  [--slow-headers] [--slow-body] [--slow-from N] [--slow-bytes N] [--slow-interval-ms N]\n"
         "  [--offer-text TEXT] [--offer-size N] [--offer-repeat N] [--offer-delay-ms N]\n"
         "  [--offer-junk N]\n"
         "--quiet: no log lines on stderr. --reset-first N resets the first N connections after reading\n"
         "their request. --slow-headers sends the headers one byte per --slow-interval-ms. --offer-junk N\n"
         "answers each discovery datagram with N invalid datagrams of mixed kinds after its offers\n"
         "(--offer-repeat 0: junk only).\n"
         "Defaults: --bind " + ipv4Text(*ipv4Of(defaults.Bind)) + " --name " + defaults.Name +
         " --http-port " + std::to_string(defaults.HttpPort) + " --udp-port " + std::to_string(defaults.UdpPort) +
         "; port 0 lets the system pick.\n"
         "Prints {\"httpPort\":N,\"udpPort\":N} on stdout once listening; stops on Ctrl-C or SIGTERM.";
}

std::optional<SimOptions> parseSimArgs(const std::vector<std::string>& args, std::string& error) {
  SimOptions options = simProgramDefaults();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    const auto number = [&](long long low, long long high, auto& out) {
      std::string text;
      long long parsed = 0;
      if (!value(text)) return false;
      if (!parseNumber(text, low, high, parsed)) {
        error = flag + " needs a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
      }
      out = static_cast<std::remove_reference_t<decltype(out)>>(parsed);
      return true;
    };
    constexpr long long kMaxMs = 24LL * 3600 * 1000;
    constexpr long long kMaxBytes = 64LL * 1024 * 1024;
    bool ok = true;
    if (flag == "--bind") {
      std::string text;
      ok = value(text);
      const auto address = ok ? parseIP(text) : std::nullopt;
      if (ok && !address) {
        error = "--bind needs an IP address";
        ok = false;
      }
      if (ok) options.Bind = *address;
    } else if (flag == "--name") {
      ok = value(options.Name);
    } else if (flag == "--http-port") {
      ok = number(0, 65535, options.HttpPort);
    } else if (flag == "--udp-port") {
      ok = number(0, 65535, options.UdpPort);
    } else if (flag == "--no-http") {
      options.Http = false;
    } else if (flag == "--no-udp") {
      options.Udp = false;
    } else if (flag == "--quiet") {
      options.Log = false;
    } else if (flag == "--status") {
      ok = number(100, 999, options.Status);
    } else if (flag == "--redirect") {
      options.Redirect = true;
    } else if (flag == "--lower-title") {
      options.LowerTitle = true;
    } else if (flag == "--marker-offset") {
      ok = number(0, kMaxBytes, options.MarkerOffset);
    } else if (flag == "--body-size") {
      ok = number(0, kMaxBytes, options.BodySize);
    } else if (flag == "--chunked") {
      options.Chunked = true;
    } else if (flag == "--no-length") {
      options.NoLength = true;
    } else if (flag == "--continue") {
      options.Continue = true;
    } else if (flag == "--bare-lf") {
      options.BareLf = true;
    } else if (flag == "--reset-first") {
      ok = number(0, 1000000, options.ResetFirst);
    } else if (flag == "--silent") {
      options.Silent = true;
    } else if (flag == "--header-delay-ms") {
      ok = number(0, kMaxMs, options.HeaderDelayMs);
    } else if (flag == "--body-delay-ms") {
      ok = number(0, kMaxMs, options.BodyDelayMs);
    } else if (flag == "--slow-headers") {
      options.SlowHeaders = true;
    } else if (flag == "--slow-body") {
      options.SlowBody = true;
    } else if (flag == "--slow-from") {
      ok = number(0, kMaxBytes, options.SlowFrom);
    } else if (flag == "--slow-bytes") {
      ok = number(1, kMaxBytes, options.SlowBytes);
    } else if (flag == "--slow-interval-ms") {
      ok = number(0, kMaxMs, options.SlowIntervalMs);
    } else if (flag == "--offer-text") {
      std::string text;
      ok = value(text);
      if (ok) options.OfferText = text;
    } else if (flag == "--offer-size") {
      ok = number(0, 65507, options.OfferSize);
    } else if (flag == "--offer-repeat") {
      ok = number(0, 1000, options.OfferRepeat);
    } else if (flag == "--offer-delay-ms") {
      ok = number(0, kMaxMs, options.OfferDelayMs);
    } else if (flag == "--offer-junk") {
      ok = number(0, 1000000, options.OfferJunk);
    } else {
      error = "unknown option " + flag;
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  return options;
}

int runSim(const std::vector<std::string>& args, void (*waitForStop)()) {
  std::string error;
  const auto options = parseSimArgs(args, error);
  if (!options) {
    std::fprintf(stderr, "register-sim: %s\n%s\n", error.c_str(), simUsage().c_str());
    return 2;
  }
  SimServer server;
  if (!startSim(*options, server, error)) {
    std::fprintf(stderr, "register-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("{\"httpPort\":%u,\"udpPort\":%u}\n", unsigned{server.HttpPort}, unsigned{server.UdpPort});
  std::fflush(stdout);
  logLine(*options, "serving as " + options->Name +
                        (options->Http ? ", HTTP port " + std::to_string(server.HttpPort) : "") +
                        (options->Udp ? ", UDP port " + std::to_string(server.UdpPort) : ""));
  waitForStop();
  stopSim(server);
  logLine(*options, "stopped");
  return 0;
}
