// Linux only: the IPv4 neighbour table through rtnetlink, which, unlike /proc/net/arp, gives each
// entry's real state (reachable, stale, delay, ...) and the age of its last confirmation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "os/neighbours.h"

struct NetlinkNeighbour {
  NeighbourEntry Entry;
  int InterfaceIndex = 0;
  std::uint16_t KernelState = 0;  // NUD_*
};

// What one reply of a neighbour dump held: its IPv4 rows, and whether the dump ended (NLMSG_DONE)
// or the kernel refused it (NLMSG_ERROR).
struct NeighbourDumpPart {
  std::vector<NetlinkNeighbour> Rows;
  bool Done = false;
  bool Failed = false;
};

// Reads the RTM_NEWNEIGH messages of `size` bytes; `ticksPerSecond` converts the cache info's clock
// ticks (USER_HZ) to milliseconds. Truncated or malformed messages end the reading there.
NeighbourDumpPart parseNeighbourMessages(const std::uint8_t* data, std::size_t size, long ticksPerSecond);

// The state word, the trust and the freshness of a NUD_* state.
const char* neighbourStateName(std::uint16_t state);
NeighbourFreshness neighbourFreshness(std::uint16_t state);

// The whole IPv4 table of this network namespace; nullopt when netlink is not available.
std::optional<std::vector<NetlinkNeighbour>> dumpNeighbours();

// Forgets the entry for `address` on interface `index` and starts a fresh address-resolution
// request for it, as Windows' ResolveIpNetEntry2 does; false when the kernel refused (it needs
// CAP_NET_ADMIN).
bool restartResolution(const Ipv4Bytes& address, int index);
