// Scan targets: the neighbour addresses to sweep and the broadcast addresses for discovery datagrams,
// computed from this computer's network interfaces.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/interfaces.h"
#include "os/ip_address.h"

struct ScanTargets {
  std::vector<std::string> hosts;       // in sweep order, each once (see networkIPsFrom)
  std::vector<std::string> broadcasts;  // "255.255.255.255" first, then in order of first appearance
};

// networkIPs' pure rule, from interface records to targets; every interface edge case is tested
// through it. The hosts come in the order of the sweep: the networks of adapters with a default
// gateway first, each group in address order (addressLess), each host once (in its earliest group).
// The workers take the hosts in this order, and the sweep's time limit may cut its end.
ScanTargets networkIPsFrom(const std::vector<InterfaceRecord>& interfaces);

// The address's IPv4 mask as bytes; nullopt when the system gave none of four bytes.
std::optional<Ipv4Bytes> ipv4MaskOf(const InterfaceAddress& entry);

// networkIPsFrom over the system's own interfaces.
ScanTargets networkIPs();
