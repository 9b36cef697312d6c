// register-sim's command line: its flags, their usage text and the program's defaults.
#include <algorithm>
#include <charconv>
#include <functional>

#include "discovery/address.h"
#include "register-sim/sim_options.h"

namespace {
// Turns command-line words into SimOptions through one table of flags, from which the usage text
// is built as well. Each entry holds a Set function that writes its option or reports why the
// value is refused; numberFlag, textFlag and switchFlag make the common kinds from a pointer to
// the field. parseSimArgs starts from simProgramDefaults, looks up each word in the table and
// stops at the first failure. A flag added to the table is therefore both parsed and listed
// without further changes.
bool parseNumber(const std::string& text, long long low, long long high, long long& out) {
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end-pointer test refuses trailing text such as "80x"; from_chars itself refuses empty
  // text, leading blanks and a plus sign. On refusal `out` keeps its old value.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

// One command-line flag: its name, the placeholder of its value (none for a switch), what it sets,
// and a note for the usage text where the name alone does not say enough.
struct SimFlag {
  const char* Name;
  // Being null or not decides whether parseSimArgs consumes the next argument, besides showing in
  // the usage.
  const char* Value;
  // Returns false after filling `error`, which parseSimArgs hands on unchanged. It is a
  // std::function because the lambdas stored here capture their field and limits.
  std::function<bool(SimOptions& options, const std::string& value, std::string& error)> Set;
  const char* Note = nullptr;
};

// The lambda copies its captures, since it outlives this call; `name` is copied as a pointer only,
// so it must be a literal or something equally long-lived. The limits must fit Field, because they
// are the only check before the cast.
template <typename Field>
SimFlag numberFlag(const char* name, Field SimOptions::*field, long long low, long long high,
                   const char* note = nullptr) {
  return {name, "N",
          [=](SimOptions& options, const std::string& value, std::string& error) {
            long long parsed = 0;
            if (!parseNumber(value, low, high, parsed)) {
              error = std::string(name) + " needs a number from " + std::to_string(low) + " to " +
                      std::to_string(high);
              return false;
            }
            options.*field = static_cast<Field>(parsed);
            return true;
          },
          note};
}

// Field may be a std::string or an optional one. For OfferText even an empty argument leaves the
// optional set, which differs from not giving the flag.
template <typename Field>
SimFlag textFlag(const char* name, const char* placeholder, Field SimOptions::*field) {
  return {name, placeholder, [=](SimOptions& options, const std::string& value, std::string&) {
            options.*field = value;
            return true;
          }};
}

// `value` is what the flag's presence stores: --no-http puts false in Http, --chunked puts true in
// Chunked. There is no opposite flag, so repeating one changes nothing.
SimFlag switchFlag(const char* name, bool SimOptions::*field, bool value, const char* note = nullptr) {
  return {name, nullptr,
          [=](SimOptions& options, const std::string&, std::string&) {
            options.*field = value;
            return true;
          },
          note};
}

// Every flag, in the order the usage text lists them.
const std::vector<SimFlag>& simFlags() {
  // Both ceilings, 86,400,000 ms and 67,108,864 bytes, fit a 32-bit int, as numberFlag's cast to
  // the int fields requires.
  constexpr long long kMaxMs = 24LL * 3600 * 1000;
  constexpr long long kMaxBytes = 64LL * 1024 * 1024;
  // Built on the first call and kept for the whole run, so references and iterators into it stay
  // valid for the callers.
  static const std::vector<SimFlag> flags = {
      {"--bind", "ADDRESS",
       [](SimOptions& options, const std::string& value, std::string& error) {
         const auto address = parseIP(value);
         if (!address) error = "--bind needs an IP address";
         // Bind is written only after a successful parse; the dereference needs a value.
         if (address) options.Bind = *address;
         return address.has_value();
       }},
      textFlag("--name", "NAME", &SimOptions::Name),
      numberFlag("--http-port", &SimOptions::HttpPort, 0, 65535),
      numberFlag("--udp-port", &SimOptions::UdpPort, 0, 65535),
      switchFlag("--no-http", &SimOptions::Http, false),
      switchFlag("--no-udp", &SimOptions::Udp, false),
      switchFlag("--quiet", &SimOptions::Log, false, "no log lines on stderr"),
      numberFlag("--status", &SimOptions::Status, 100, 999),
      switchFlag("--redirect", &SimOptions::Redirect, true),
      switchFlag("--lower-title", &SimOptions::LowerTitle, true),
      numberFlag("--marker-offset", &SimOptions::MarkerOffset, 0, kMaxBytes),
      numberFlag("--body-size", &SimOptions::BodySize, 0, kMaxBytes),
      switchFlag("--chunked", &SimOptions::Chunked, true),
      switchFlag("--no-length", &SimOptions::NoLength, true),
      switchFlag("--continue", &SimOptions::Continue, true),
      switchFlag("--bare-lf", &SimOptions::BareLf, true),
      switchFlag("--silent", &SimOptions::Silent, true),
      numberFlag("--reset-first", &SimOptions::ResetFirst, 0, 1000000,
                 "resets the first N connections after reading their request"),
      numberFlag("--silent-first", &SimOptions::SilentFirst, 0, 1000000,
                 "answers nothing on the first N connections"),
      numberFlag("--header-delay-ms", &SimOptions::HeaderDelayMs, 0, kMaxMs),
      numberFlag("--body-delay-ms", &SimOptions::BodyDelayMs, 0, kMaxMs),
      switchFlag("--slow-headers", &SimOptions::SlowHeaders, true,
                 "sends the headers one byte per --slow-interval-ms"),
      switchFlag("--slow-body", &SimOptions::SlowBody, true),
      numberFlag("--slow-from", &SimOptions::SlowFrom, 0, kMaxBytes),
      numberFlag("--slow-bytes", &SimOptions::SlowBytes, 1, kMaxBytes),
      numberFlag("--slow-interval-ms", &SimOptions::SlowIntervalMs, 0, kMaxMs),
      textFlag("--offer-text", "TEXT", &SimOptions::OfferText),
      numberFlag("--offer-size", &SimOptions::OfferSize, 0, 65507),
      numberFlag("--offer-repeat", &SimOptions::OfferRepeat, 0, 1000),
      numberFlag("--offer-delay-ms", &SimOptions::OfferDelayMs, 0, kMaxMs),
      numberFlag("--offer-junk", &SimOptions::OfferJunk, 0, 1000000,
                 "answers each discovery datagram with N invalid datagrams of mixed kinds after its offers "
                 "(--offer-repeat 0: junk only)"),
  };
  return flags;
}

// Gives "--name NAME" for a flag with a value and just "--quiet" for a switch.
std::string flagSynopsis(const SimFlag& flag) {
  return std::string(flag.Name) + (flag.Value ? std::string(" ") + flag.Value : "");
}
}  // namespace

SimOptions simProgramDefaults() {
  SimOptions options;
  options.Bind = IpAddress{{0, 0, 0, 0}};
  // Logging has to start on here for --quiet to have an effect.
  options.Log = true;
  return options;
}

std::string simUsage() {
  constexpr std::size_t kWidth = 100;
  std::string usage = "usage: register-sim";
  std::size_t lineStart = 0;
  for (const SimFlag& flag : simFlags()) {
    const std::string item = "[" + flagSynopsis(flag) + "]";
    // Current line length, plus a space, plus the item: the first line has 19 characters and
    // "[--bind ADDRESS]" 16, so it reaches 36. An item that would pass the width moves whole to
    // the next line.
    if (usage.size() - lineStart + 1 + item.size() > kWidth) {
      usage += "\n ";
      // Index of the newline just added; it is followed by one space here and another before the
      // item, so continuation lines are indented by two.
      lineStart = usage.size() - 2;
    }
    usage += " " + item;
  }
  usage += "\n";
  for (const SimFlag& flag : simFlags()) {
    // Only flags with a note get a line of their own; the others appear in the synopsis alone.
    if (flag.Note) usage += flagSynopsis(flag) + ": " + flag.Note + ".\n";
  }
  const auto defaults = simProgramDefaults();
  return usage + "Defaults: --bind " + ipv4Text(*ipv4Of(defaults.Bind)) + " --name " + defaults.Name +
         " --http-port " + std::to_string(defaults.HttpPort) + " --udp-port " + std::to_string(defaults.UdpPort) +
         "; port 0 lets the system pick.\n"
         "Prints {\"httpPort\":N,\"udpPort\":N} on stdout once listening; stops on Ctrl-C or SIGTERM.";
}

std::optional<SimOptions> parseSimArgs(const std::vector<std::string>& args, std::string& error) {
  SimOptions options = simProgramDefaults();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    const auto& flags = simFlags();
    // The whole word must match, so "--name=X" is an unknown option; the value has to be a
    // separate argument.
    const auto flag = std::find_if(flags.begin(), flags.end(), [&](const SimFlag& f) { return name == f.Name; });
    if (flag == flags.end()) {
      error = "unknown option " + name;
      return std::nullopt;
    }
    std::string value;
    if (flag->Value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      // Taken as it stands, even if it looks like a flag: "--name --quiet" sets the name to
      // "--quiet" and leaves logging on.
      value = args[++i];
    }
    // Flags apply in order, so a repeated one overrides the earlier value. A failure discards
    // everything set so far.
    if (!flag->Set(options, value, error)) return std::nullopt;
  }
  return options;
}
