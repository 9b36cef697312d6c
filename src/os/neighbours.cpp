// Neighbour table: the portable parts, the trust rule and the /proc/net/arp reader's parser.
#include "os/neighbours.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace {
constexpr unsigned kCompleted = 0x2;  // ATF_COM
constexpr unsigned kPermanent = 0x4;  // ATF_PERM

std::vector<std::uint8_t> parseHardware(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::istringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ':')) {
    unsigned value = 0;
    const auto result = std::from_chars(part.data(), part.data() + part.size(), value, 16);
    if (result.ec != std::errc() || result.ptr != part.data() + part.size() || value > 255) return {};
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}
}  // namespace

bool answeredResolution(const NeighbourEntry& entry) {
  return entry.Resolved &&
         std::any_of(entry.Hardware.begin(), entry.Hardware.end(), [](std::uint8_t b) { return b != 0; });
}

std::string hardwareText(const std::vector<std::uint8_t>& hardware) {
  std::string text;
  char part[4];
  for (std::size_t i = 0; i < hardware.size(); ++i) {
    std::snprintf(part, sizeof part, i == 0 ? "%02x" : ":%02x", hardware[i]);
    text += part;
  }
  return text;
}

std::vector<NeighbourEntry> parseProcNetArp(std::string_view text) {
  std::vector<NeighbourEntry> entries;
  std::istringstream lines{std::string(text)};
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string ip, type, flags, hardware;
    if (!(fields >> ip >> type >> flags >> hardware)) continue;
    const auto address = parseDottedIPv4(ip);
    if (!address) continue;
    NeighbourEntry entry;
    entry.Address = *address;
    unsigned bits = 0;
    const auto hex = std::string_view(flags).substr(flags.rfind('x') == std::string::npos ? 0 : flags.rfind('x') + 1);
    std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
    entry.Hardware = parseHardware(hardware);
    entry.Resolved = (bits & kCompleted) != 0;
    const bool permanent = (bits & kPermanent) != 0;
    entry.State = permanent ? "permanent" : entry.Resolved ? "complete" : "incomplete";
    // "complete" covers Reachable and Stale alike, so only a fixed entry can be called confirmed.
    entry.Freshness = permanent        ? NeighbourFreshness::Confirmed
                      : entry.Resolved ? NeighbourFreshness::Lingering
                                       : NeighbourFreshness::Unresolved;
    entries.push_back(std::move(entry));
  }
  return entries;
}
