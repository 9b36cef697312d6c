// Neighbour table: the portable parts, the trust rule and the /proc/net/arp reader's parser.
#include "os/neighbours.h"

#include <algorithm>
#include <cstdio>

#include "os/proc_table.h"

namespace {
constexpr unsigned kCompleted = 0x2;  // ATF_COM
constexpr unsigned kPermanent = 0x4;  // ATF_PERM

// Reads colon-separated hex bytes, "00:1a:2b" giving 0, 26, 43. One bad piece empties the whole
// result, so a partly read hardware address never gets out.
std::vector<std::uint8_t> parseHardware(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (const std::string_view part : splitProcPieces(text, ':')) {
    std::uint32_t value = 0;
    if (part.starts_with("0x") || !parseProcHex(part, value) || value > 255) return {};
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}
}  // namespace

// An all-zero or empty hardware address does not count as an answer, even when the entry is marked
// resolved.
bool answeredResolution(const NeighbourEntry& entry) {
  return entry.Resolved &&
         std::any_of(entry.Hardware.begin(), entry.Hardware.end(), [](std::uint8_t b) { return b != 0; });
}

std::string hardwareText(const std::vector<std::uint8_t>& hardware) {
  std::string text;
  // Room for a colon, two hex digits and the terminating zero.
  char part[4];
  for (std::size_t i = 0; i < hardware.size(); ++i) {
    std::snprintf(part, sizeof part, i == 0 ? "%02x" : ":%02x", hardware[i]);
    text += part;
  }
  return text;
}

std::vector<NeighbourEntry> parseProcNetArp(std::string_view text) {
  std::vector<NeighbourEntry> entries;
  // IP address, HW type, Flags, HW address, ...
  forEachProcRow(text, 4, [&entries](const std::vector<std::string>& fields) {
    // Rows whose first field is not a strict dotted address, such as a column heading, are
    // skipped.
    const auto address = parseDottedIPv4(fields[0]);
    if (!address) return;
    NeighbourEntry entry;
    entry.Address = *address;
    std::uint32_t bits = 0;
    // Unreadable flags count as none set: the row is kept, but as incomplete and Unresolved.
    if (!parseProcHex(fields[2], bits)) bits = 0;
    entry.Hardware = parseHardware(fields[3]);
    entry.Resolved = (bits & kCompleted) != 0;
    const bool permanent = (bits & kPermanent) != 0;
    // The permanent bit outranks the completed one: flags 0x6 give "permanent", 0x2 "complete" and
    // 0x0 "incomplete". Resolved follows the completed bit alone, so 0x4 reads "permanent" with
    // Resolved false.
    entry.State = permanent ? "permanent" : entry.Resolved ? "complete" : "incomplete";
    // "complete" covers Reachable and Stale alike, so only a fixed entry can be called confirmed.
    entry.Freshness = permanent        ? NeighbourFreshness::Confirmed
                      : entry.Resolved ? NeighbourFreshness::Lingering
                                       : NeighbourFreshness::Unresolved;
    entries.push_back(std::move(entry));
  });
  return entries;
}
