// This PC's adapters and addresses for the report, each address judged by the sweep's own rule.
#include "doctor/doctor_addresses.h"

#include "discovery/address.h"
#include "discovery/scan_targets.h"

std::vector<PcAddress> pcAddresses(const std::vector<InterfaceRecord>& interfaces) {
  std::vector<PcAddress> out;
  for (const auto& record : interfaces) {
    for (const auto& entry : record.Addresses) {
      // Only four-byte addresses go on to ipv4Of, so a sixteen-byte IPv6 entry is dropped here.
      if (entry.Address.Bytes.size() != 4) continue;
      const auto address = ipv4Of(entry.Address);
      if (!address) continue;
      PcAddress item;
      item.IP = ipv4Text(*address);
      if (const auto mask = ipv4MaskOf(entry)) item.Mask = ipv4Text(*mask);
      // The rule gets the adapter as well as the address. A skipped address is still listed, with
      // the reason in Skipped.
      item.Skipped = sweepSkipOf(record, entry);
      item.State = entry.State;
      item.Adapter = record.Name;
      out.push_back(item);
    }
  }
  return out;
}

std::vector<PcAdapter> pcAdapters(const std::vector<InterfaceRecord>& interfaces) {
  std::vector<PcAdapter> out;
  for (const auto& record : interfaces) {
    // An adapter that is down is listed too, with Up telling them apart. Its gateway list starts
    // empty and stays so when no gateway converts to IPv4.
    PcAdapter adapter{record.Name, record.Kind, record.Up, {}};
    for (const auto& gateway : record.Gateways) {
      if (const auto address = ipv4Of(gateway)) adapter.Gateways.push_back(ipv4Text(*address));
    }
    out.push_back(std::move(adapter));
  }
  return out;
}
