// Neighbour table on Linux: rtnetlink, which gives each entry's real state; /proc/net/arp of this
// network namespace where netlink is not available (it only says "completed or not").
#include <linux/neighbour.h>

#include <thread>

#include "os/files.h"
#include "os/neighbour_netlink.h"
#include "os/neighbours.h"
#include "os/neighbours_system.h"

namespace {
// ARP gives up after three requests a second apart; a little more and the answer is in.
constexpr Millis kResolutionCap{3500};
constexpr Millis kResolutionPoll{20};

std::optional<NetlinkNeighbour> rowFor(const Ipv4Bytes& address) {
  const auto rows = dumpNeighbours();
  if (!rows) return std::nullopt;
  for (const auto& row : *rows) {
    if (row.Entry.Address == address) return row;
  }
  return std::nullopt;
}
}  // namespace

NeighbourTable readNeighbours() {
  NeighbourTable table;
  if (auto rows = dumpNeighbours()) {
    table.Readable = true;
    for (auto& row : *rows) table.Entries.push_back(std::move(row.Entry));
    return table;
  }
  const auto text = readWholeFile("/proc/net/arp");
  if (!text) return table;
  table.Readable = true;
  table.Entries = parseProcNetArp(*text);
  return table;
}

// As ResolveIpNetEntry2 on Windows: forget the entry, ask afresh, and wait for the kernel's verdict.
// Only an address the kernel has an entry for (the sweep made one) and only with CAP_NET_ADMIN;
// otherwise there is no fresh evidence to give.
std::optional<bool> systemResolveNeighbour(const Ipv4Bytes& address) {
  const auto before = rowFor(address);
  if (!before || !restartResolution(address, before->InterfaceIndex)) return std::nullopt;
  const auto deadline = Clock::now() + kResolutionCap;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(kResolutionPoll);
    const auto now = rowFor(address);
    if (!now) continue;
    if (now->Entry.Freshness == NeighbourFreshness::Confirmed) return true;
    if ((now->KernelState & NUD_FAILED) != 0) return false;
  }
  return std::nullopt;
}
