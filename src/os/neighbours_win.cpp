// Neighbour table on Windows: GetIpNetTable2 for IPv4, and ResolveIpNetEntry2 for a fresh answer.
// Only reachable and permanent entries are confirmed; stale, delay and probe ones linger, and the
// rest are still resolving or given up. Wine lists unresolved addresses as stale, with no hardware
// address, so lingering must never count as present (discovery/presence.cpp).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <cstring>

#include "os/neighbours.h"
#include "os/neighbours_system.h"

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
NeighbourFreshness freshnessOf(NL_NEIGHBOR_STATE state) {
  switch (state) {
    case NlnsReachable:
    case NlnsPermanent:
      return NeighbourFreshness::Confirmed;
    case NlnsStale:
    case NlnsDelay:
    case NlnsProbe:
      return NeighbourFreshness::Lingering;
    default:
      return NeighbourFreshness::Unresolved;
  }
}

// Wine exports ResolveIpNetEntry2 as a stub that aborts the whole process, and its ntdll carries
// wine_get_version, which no Windows ntdll has.
bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
}  // namespace

std::optional<bool> systemResolveNeighbour(const Ipv4Bytes& address) {
  if (runningUnderWine()) return std::nullopt;
  IPAddr destination = 0;
  std::memcpy(&destination, address.data(), sizeof destination);
  DWORD index = 0;
  if (GetBestInterface(destination, &index) != NO_ERROR) return std::nullopt;
  MIB_IPNET_ROW2 row{};
  row.InterfaceIndex = index;
  row.Address.si_family = AF_INET;
  row.Address.Ipv4.sin_family = AF_INET;
  std::memcpy(&row.Address.Ipv4.sin_addr, address.data(), address.size());
  // Flushes the entry and waits for a new request's answer; a silent address ends in ERROR_BAD_NET_NAME.
  const DWORD result = ResolveIpNetEntry2(&row, nullptr);
  if (result == ERROR_BAD_NET_NAME) return false;
  if (result != NO_ERROR) return std::nullopt;
  return freshnessOf(row.State) == NeighbourFreshness::Confirmed;
}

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
    entry.Freshness = freshnessOf(row.State);
    // LastReachable is milliseconds since the last confirmation; Wine leaves it at 0, so 0 says nothing.
    if (row.ReachabilityTime.LastReachable != 0) entry.SinceConfirmed = Millis(row.ReachabilityTime.LastReachable);
    table.Entries.push_back(std::move(entry));
  }
  FreeMibTable(rows);
  return table;
}
