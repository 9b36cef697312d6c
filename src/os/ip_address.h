// IP address in byte form, as the OS layer hands it up: 4 bytes (IPv4) or 16 bytes (IPv6).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct IpAddress {
  std::vector<std::uint8_t> Bytes;
  bool operator==(const IpAddress&) const = default;
};

using Ipv4Bytes = std::array<std::uint8_t, 4>;
