// IP address in byte form, as the OS layer hands it up: 4 bytes (IPv4) or 16 bytes (IPv6).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct IpAddress {
  std::vector<std::uint8_t> Bytes;
  bool operator==(const IpAddress&) const = default;
};

using Ipv4Bytes = std::array<std::uint8_t, 4>;

// Strict dotted IPv4: four decimal octets 0..255, no leading zeros, no sign, nothing around them.
std::optional<Ipv4Bytes> parseDottedIPv4(std::string_view text);
