// Neighbour table on Linux: /proc/net/arp of this network namespace. It holds no finer state than
// "completed or not": stale entries count as completed, incomplete and failed ones as not.
#include "os/files.h"
#include "os/neighbours.h"
#include "os/neighbours_system.h"

NeighbourTable readNeighbours() {
  NeighbourTable table;
  const auto text = readWholeFile("/proc/net/arp");
  if (!text) return table;
  table.Readable = true;
  table.Entries = parseProcNetArp(*text);
  return table;
}

// Linux offers no unprivileged way to make the kernel forget an entry and ask again.
std::optional<bool> systemResolveNeighbour(const Ipv4Bytes&) { return std::nullopt; }
