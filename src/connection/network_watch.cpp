// The address set of this PC and the comparisons that turn its changes into one reaction each.
#include "connection/network_watch.h"

#include <set>

#include "discovery/address.h"
#include "discovery/sweep_rule.h"

std::vector<std::string> privateAddressSet(const std::vector<InterfaceRecord>& interfaces) {
  std::set<std::string> addresses;
  for (const InterfaceRecord& record : interfaces) {
    for (const InterfaceAddress& entry : record.Addresses) {
      // Exactly the addresses the sweep starts from (sweep_rule.h): a change to any other address
      // leaves the search as it was. So a Tentative address counts from the moment it becomes
      // Preferred, and one without a mask from the moment the system gives it one.
      if (sweepSkipOf(record, entry) != SweepSkip::None) continue;
      // The mask is part of the network: a /24 that became a /16 sweeps differently.
      addresses.insert(ipv4Text(*ipv4Of(entry.Address)) + "/" + ipv4Text(*ipv4Of(entry.Mask)));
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
