// Scan targets: the neighbour addresses to sweep and the broadcast addresses for discovery datagrams,
// computed from this computer's network interfaces.
#pragma once

#include <string>
#include <vector>

#include "os/interfaces.h"

struct ScanTargets {
  std::vector<std::string> hosts;       // sorted by text, each once
  std::vector<std::string> broadcasts;  // "255.255.255.255" first, then in order of first appearance
};

// Pure rule from interface records to targets; every interface edge case is tested through it.
ScanTargets scanTargetsFrom(const std::vector<InterfaceRecord>& interfaces);

// scanTargetsFrom over the system's own interfaces.
ScanTargets networkIPs();
