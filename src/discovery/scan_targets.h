// Scan targets: the neighbour addresses to sweep and the broadcast addresses for discovery datagrams,
// computed from this computer's network interfaces.
#pragma once

#include <string>
#include <vector>

#include "os/interfaces.h"

struct ScanTargets {
  std::vector<std::string> hosts;       // in sweep order (sweepOrder), each once
  std::vector<std::string> broadcasts;  // "255.255.255.255" first, then in order of first appearance
};

// A neighbour to sweep and how early: rank 0 for the networks of adapters with a default gateway,
// 1 for the rest.
struct RankedHost {
  int Rank = 0;
  std::string Host;
};

// The order of the sweep: lower rank first, each rank in text order, each host once (at its lowest
// rank). The workers take the hosts in this order, and the sweep's time limit may cut its end.
std::vector<std::string> sweepOrder(std::vector<RankedHost> hosts);

// Pure rule from interface records to targets; every interface edge case is tested through it.
ScanTargets scanTargetsFrom(const std::vector<InterfaceRecord>& interfaces);

// scanTargetsFrom over the system's own interfaces.
ScanTargets networkIPs();
