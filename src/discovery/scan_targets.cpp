// Scan targets: from interface records to the neighbours to sweep and the broadcast addresses.
#include "discovery/scan_targets.h"

#include <cstddef>
#include <cstdint>
#include <set>

#include "discovery/address.h"
#include "discovery/sweep_rule.h"

ScanTargets scanTargetsFrom(const std::vector<InterfaceRecord>& interfaces) {
  ScanTargets targets;
  targets.broadcasts.push_back("255.255.255.255");
  std::set<std::string> seenBroadcasts{"255.255.255.255"};
  // A set keeps the hosts unique and already in bytewise text order (192.168.1.10 before .2).
  std::set<std::string> hosts;

  for (const auto& record : interfaces) {
    for (const auto& entry : record.Addresses) {
      if (sweepSkipOf(record, entry) != SweepSkip::None) continue;
      const auto address = ipv4Of(entry.Address);
      const Ipv4Bytes mask{entry.Mask.Bytes[0], entry.Mask.Bytes[1], entry.Mask.Bytes[2], entry.Mask.Bytes[3]};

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
        hosts.insert(ipv4Text(candidate));
      }
    }
  }

  targets.hosts.assign(hosts.begin(), hosts.end());
  return targets;
}

ScanTargets networkIPs() { return scanTargetsFrom(listInterfaces()); }
