// The system's IPv4 neighbour (ARP) table: which addresses on the local links answered address
// resolution, and how recently. Linux reads rtnetlink (or /proc/net/arp), Windows GetIpNetTable2.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/context.h"
#include "os/ip_address.h"
#include "os/task_group.h"

// How much an entry says about the host being there now.
// Confirmed: Reachable or Permanent (may still be up to about a minute old);
// Lingering: Stale, Delay, Probe (proves nothing: the host may have left);
// Unresolved: Incomplete, Failed, or the state is unknown.
enum class NeighbourFreshness { Confirmed, Lingering, Unresolved };

struct NeighbourEntry {
  Ipv4Bytes Address{};
  std::vector<std::uint8_t> Hardware;  // as the system lists it; may be all zeros or empty
  std::string State;                   // the system's own word for the entry ("complete", "stale", ...)
  bool Resolved = false;               // the system calls the hardware address usable
  NeighbourFreshness Freshness = NeighbourFreshness::Unresolved;
  // How long ago the system last confirmed the host, where it says (Linux netlink; Windows
  // LastReachable, which Wine leaves at 0 and is then not trusted).
  std::optional<Millis> SinceConfirmed;
};

struct NeighbourTable {
  bool Readable = false;  // false: the table could not be read at all
  std::vector<NeighbourEntry> Entries;
};

NeighbourTable readNeighbours();

// True only for a resolved entry with a hardware address that is not all zeros: an incomplete or
// failed resolution leaves entries behind that look like neighbours but prove nothing.
bool answeredResolution(const NeighbourEntry& entry);

// "aa:bb:cc:dd:ee:ff", lower case; "" for none.
std::string hardwareText(const std::vector<std::uint8_t>& hardware);

// Parses /proc/net/arp ("IP address  HW type  Flags  HW address  Mask  Device" and one row per entry).
// Flags bit 0x2 (ATF_COM) marks a completed resolution, 0x4 (ATF_PERM) a fixed entry.
std::vector<NeighbourEntry> parseProcNetArp(std::string_view text);

// Asks the system afresh whether `address` answers address resolution now (Windows: ResolveIpNetEntry2,
// which flushes the entry and sends a new request; Linux: the same through rtnetlink, for an address
// the table holds and with CAP_NET_ADMIN). nullopt where the platform gives no fresh evidence (Linux
// without the privilege; Wine, whose ResolveIpNetEntry2 is a stub that aborts the process). A request
// still unanswered when `limit` runs out is false: a host on the link answers within milliseconds,
// while the system itself takes seconds to give up. The call runs on a thread made by `starter`
// (std::thread when empty); when none can be made, nullopt: no fresh evidence.
std::optional<bool> resolveNeighbourNow(const Ipv4Bytes& address, Millis limit, const ThreadStarter& starter = {});

// The system call behind resolveNeighbourNow, replaceable so tests can stand in for it; it may block.
using NeighbourResolver = std::function<std::optional<bool>(const Ipv4Bytes& address)>;
// Installs `resolver` (an empty one restores the system's) and returns the one it replaced.
// Not thread-safe: swap it only while nothing resolves.
NeighbourResolver replaceNeighbourResolver(NeighbourResolver resolver);
