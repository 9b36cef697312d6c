// This PC's adapters and addresses for the report, each address judged by the sweep's own rule.
#include "doctor/doctor_addresses.h"

#include "discovery/address.h"

std::vector<PcAddress> pcAddresses(const std::vector<InterfaceRecord>& interfaces) {
  std::vector<PcAddress> out;
  for (const auto& record : interfaces) {
    for (const auto& entry : record.Addresses) {
      if (entry.Address.Bytes.size() != 4) continue;
      const auto address = ipv4Of(entry.Address);
      if (!address) continue;
      PcAddress item;
      item.IP = ipv4Text(*address);
      if (entry.Mask.Bytes.size() == 4) {
        item.Mask = ipv4Text({entry.Mask.Bytes[0], entry.Mask.Bytes[1], entry.Mask.Bytes[2], entry.Mask.Bytes[3]});
      }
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
    PcAdapter adapter{record.Name, record.Kind, record.Up, {}};
    for (const auto& gateway : record.Gateways) {
      if (const auto address = ipv4Of(gateway)) adapter.Gateways.push_back(ipv4Text(*address));
    }
    out.push_back(std::move(adapter));
  }
  return out;
}
