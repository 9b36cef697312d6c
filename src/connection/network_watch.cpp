// The address set of this PC and the comparisons that turn its changes into one reaction each.
#include "connection/network_watch.h"

#include <set>

#include "discovery/address.h"

std::vector<std::string> privateAddressSet(const std::vector<InterfaceRecord>& interfaces) {
  std::set<std::string> addresses;
  for (const InterfaceRecord& record : interfaces) {
    if (!record.Up || record.Loopback) continue;
    for (const InterfaceAddress& entry : record.Addresses) {
      // Only addresses in use: the search cannot use a Tentative one yet, so the moment it becomes
      // Preferred is the change to react to.
      if (entry.State != AddressState::Preferred) continue;
      const auto address = ipv4Of(entry.Address);
      if (!address || (*address)[0] == 127 || !privateIP(*address)) continue;
      // The mask is part of the network: a /24 that became a /16 sweeps differently.
      const auto mask = ipv4Of(entry.Mask);
      addresses.insert(ipv4Text(*address) + "/" + (mask ? ipv4Text(*mask) : std::string()));
    }
  }
  return {addresses.begin(), addresses.end()};
}

NetworkWatch startWatch(const std::vector<std::string>& addresses) { return {addresses, addresses}; }

bool noticeAddresses(NetworkWatch& watch, const std::vector<std::string>& addresses) {
  if (addresses == watch.Seen) return false;
  watch.Seen = addresses;
  return true;
}

bool settleAddresses(NetworkWatch& watch, const std::vector<std::string>& addresses) {
  watch.Seen = addresses;
  if (addresses == watch.Reacted) return false;
  watch.Reacted = addresses;
  return true;
}
