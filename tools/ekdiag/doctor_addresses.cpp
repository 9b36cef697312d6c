// The skip reasons follow the order of the sweep's own rule (scanTargetsFrom), most telling first.
#include "doctor_addresses.h"

#include "discovery/address.h"

namespace {
std::string skipReason(const InterfaceRecord& record, const Ipv4Bytes& address, const IpAddress& mask) {
  if (record.Loopback || address[0] == 127) return "loopback";
  if (!record.Up) return "adapter down";
  if (address[0] == 169 && address[1] == 254) return "link-local (no DHCP answer)";
  if (address[0] == 100 && (address[1] & 0xC0) == 64) return "carrier-grade NAT";
  if (!privateIP(address)) return "public";
  if (mask.Bytes.size() != 4) return "no mask";
  return {};
}

const char* kindName(AdapterKind kind) {
  switch (kind) {
    case AdapterKind::Ethernet:
      return "ethernet";
    case AdapterKind::Wireless:
      return "wireless";
    case AdapterKind::Tunnel:
      return "tunnel";
    case AdapterKind::Loopback:
      return "loopback";
    case AdapterKind::Other:
      break;
  }
  return "other";
}
}  // namespace

std::vector<PcAddress> pcAddresses(const std::vector<InterfaceRecord>& interfaces) {
  std::vector<PcAddress> out;
  for (const auto& record : interfaces) {
    for (const auto& entry : record.Addresses) {
      if (entry.Address.Bytes.size() != 4) continue;
      const auto address = ipv4Of(entry.Address);
      if (!address) continue;
      PcAddress item;
      item.IP = ipv4Text(*address);
      // Without a four-byte mask the field stays empty but the address is still listed; skipReason
      // then says "no mask" unless an earlier reason applies.
      if (entry.Mask.Bytes.size() == 4) {
        item.Mask = ipv4Text({entry.Mask.Bytes[0], entry.Mask.Bytes[1], entry.Mask.Bytes[2], entry.Mask.Bytes[3]});
      }
      item.Skipped = skipReason(record, *address, entry.Mask);
      item.Adapter = record.Name;
      out.push_back(item);
    }
  }
  return out;
}

std::vector<PcAdapter> pcAdapters(const std::vector<InterfaceRecord>& interfaces) {
  std::vector<PcAdapter> out;
  for (const auto& record : interfaces) {
    // Adapters that are down or have no gateway are listed too; only gateways that ipv4Of cannot
    // turn into IPv4 are dropped.
    PcAdapter adapter{record.Name, kindName(record.Kind), record.Up, {}};
    for (const auto& gateway : record.Gateways) {
      if (const auto address = ipv4Of(gateway)) adapter.Gateways.push_back(ipv4Text(*address));
    }
    out.push_back(std::move(adapter));
  }
  return out;
}
