// The sweep's address rule. privateIP lets 127.0.0.1 through (a local register may be typed), and
// the sweep skips every 127.x address, so the loopback test comes first.
#include "discovery/sweep_rule.h"

#include <cstddef>

#include "discovery/address.h"

SweepSkip sweepSkipOf(const InterfaceRecord& record, const InterfaceAddress& entry) {
  const auto address = ipv4Of(entry.Address);
  if (!address) return SweepSkip::NotIpv4;
  if (record.Loopback || (*address)[0] == 127) return SweepSkip::Loopback;
  if (!record.Up) return SweepSkip::AdapterDown;
  if ((*address)[0] == 169 && (*address)[1] == 254) return SweepSkip::LinkLocal;
  if ((*address)[0] == 100 && ((*address)[1] & 0xC0) == 64) return SweepSkip::CarrierNat;
  if (!privateIP(*address)) return SweepSkip::Public;
  // An address still checked for duplicates, or found held by another device, carries no traffic.
  if (entry.State != AddressState::Preferred) return SweepSkip::NotInUse;
  // An IPv4-mapped address with a 16-byte prefix gives no IPv4 network to sweep.
  if (entry.Mask.Bytes.size() != 4) return SweepSkip::NoMask;
  return SweepSkip::None;
}

bool inNetwork(const Ipv4Bytes& candidate, const Ipv4Bytes& address, const Ipv4Bytes& mask) {
  for (std::size_t i = 0; i < candidate.size(); ++i) {
    if ((candidate[i] & mask[i]) != (address[i] & mask[i])) return false;
  }
  return true;
}
