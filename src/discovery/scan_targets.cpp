// Scan targets: from interface records to the neighbours to sweep and the broadcast addresses.
#include "discovery/scan_targets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>

#include "discovery/address.h"
#include "discovery/sweep_rule.h"

namespace {

// The restaurant's network is the one the PC reaches the world through: its adapter has the default
// gateway. Hyper-V, WSL, Docker and most VPN adapters have none, and their /24s, swept first, would
// take the workers and the time limit from it. (The gateway, not the interface metric: Windows sets
// the automatic metric by link speed, and a Hyper-V or WSL adapter reports 10 Gbit/s, so it would
// come first.)
int sweepRank(const InterfaceRecord& record) { return record.Gateways.empty() ? 1 : 0; }

// A neighbour to sweep and how early (sweepRank).
struct RankedHost {
  int Rank = 0;
  std::string Host;
};

// Lower rank first, each host once (at its lowest rank).
std::vector<std::string> sweepOrder(std::vector<RankedHost> hosts) {
  // Address order inside a rank (192.168.1.2 before .10).
  std::sort(hosts.begin(), hosts.end(), [](const RankedHost& a, const RankedHost& b) {
    return a.Rank != b.Rank ? a.Rank < b.Rank : addressLess(a.Host, b.Host);
  });
  std::vector<std::string> ordered;
  std::set<std::string> seen;
  for (RankedHost& entry : hosts) {
    if (seen.insert(entry.Host).second) ordered.push_back(std::move(entry.Host));
  }
  return ordered;
}

}  // namespace

ScanTargets networkIPsFrom(const std::vector<InterfaceRecord>& interfaces) {
  ScanTargets targets;
  targets.broadcasts.push_back("255.255.255.255");
  std::set<std::string> seenBroadcasts{"255.255.255.255"};
  std::vector<RankedHost> hosts;

  for (const auto& record : interfaces) {
    for (const auto& entry : record.Addresses) {
      if (sweepSkipOf(record, entry) != SweepSkip::None) continue;
      const auto address = ipv4Of(entry.Address);
      const Ipv4Bytes mask = *ipv4MaskOf(entry);  // a swept address has one (sweepSkipOf)

      Ipv4Bytes broadcast{};
      for (std::size_t i = 0; i < 4; ++i) {
        broadcast[i] = static_cast<std::uint8_t>((*address)[i] | ~mask[i]);
      }
      std::string broadcastText = ipv4Text(broadcast);
      if (seenBroadcasts.insert(broadcastText).second) targets.broadcasts.push_back(broadcastText);

      // Only this address's own /24 is swept, whatever the mask: a /16 would be 65 000 probes.
      for (int k = 1; k <= 254; ++k) {
        const Ipv4Bytes candidate{(*address)[0], (*address)[1], (*address)[2], static_cast<std::uint8_t>(k)};
        if (candidate == *address || !inNetwork(candidate, *address, mask)) continue;
        hosts.push_back({sweepRank(record), ipv4Text(candidate)});
      }
    }
  }

  targets.hosts = sweepOrder(std::move(hosts));
  return targets;
}

std::optional<Ipv4Bytes> ipv4MaskOf(const InterfaceAddress& entry) {
  const auto& b = entry.Mask.Bytes;
  if (b.size() != 4) return std::nullopt;
  return Ipv4Bytes{b[0], b[1], b[2], b[3]};
}

ScanTargets networkIPs() { return networkIPsFrom(listInterfaces()); }
