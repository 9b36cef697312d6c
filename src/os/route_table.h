// Default gateways from Linux's /proc/net/route, one per interface row that routes 0.0.0.0/0 via a gateway.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/ip_address.h"

struct DefaultGateway {
  std::string Interface;
  Ipv4Bytes Address{};
};

// Rows "Iface Destination Gateway Flags RefCnt Use Metric Mask ..." with addresses in hex, in the
// kernel's byte order (as stored in memory, so little-endian hosts list them reversed).
std::vector<DefaultGateway> parseProcNetRoute(std::string_view text);
