// Neighbour table on Windows: GetIpNetTable2 for IPv4. Entries still resolving or given up
// (incomplete, unreachable) and any entry without a hardware address prove nothing.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "os/neighbours.h"

namespace {
const char* stateName(NL_NEIGHBOR_STATE state) {
  switch (state) {
    case NlnsUnreachable:
      return "unreachable";
    case NlnsIncomplete:
      return "incomplete";
    case NlnsProbe:
      return "probe";
    case NlnsDelay:
      return "delay";
    case NlnsStale:
      return "stale";
    case NlnsReachable:
      return "reachable";
    case NlnsPermanent:
      return "permanent";
    default:
      return "unknown";
  }
}

bool resolvedState(NL_NEIGHBOR_STATE state) {
  return state == NlnsProbe || state == NlnsDelay || state == NlnsStale || state == NlnsReachable ||
         state == NlnsPermanent;
}
}  // namespace

NeighbourTable readNeighbours() {
  NeighbourTable table;
  PMIB_IPNET_TABLE2 rows = nullptr;
  if (GetIpNetTable2(AF_INET, &rows) != NO_ERROR || rows == nullptr) return table;
  table.Readable = true;
  for (ULONG i = 0; i < rows->NumEntries; ++i) {
    const MIB_IPNET_ROW2& row = rows->Table[i];
    if (row.Address.si_family != AF_INET) continue;
    NeighbourEntry entry;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&row.Address.Ipv4.sin_addr);
    entry.Address = {bytes[0], bytes[1], bytes[2], bytes[3]};
    const ULONG length = row.PhysicalAddressLength < IF_MAX_PHYS_ADDRESS_LENGTH ? row.PhysicalAddressLength
                                                                                : IF_MAX_PHYS_ADDRESS_LENGTH;
    entry.Hardware.assign(row.PhysicalAddress, row.PhysicalAddress + length);
    entry.State = stateName(row.State);
    entry.Resolved = resolvedState(row.State);
    table.Entries.push_back(std::move(entry));
  }
  FreeMibTable(rows);
  return table;
}
