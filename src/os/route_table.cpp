// Parser of /proc/net/route's default-route rows.
#include "os/route_table.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {
constexpr unsigned kRouteUp = 0x1;       // RTF_UP
constexpr unsigned kRouteGateway = 0x2;  // RTF_GATEWAY

bool parseHex(const std::string& text, std::uint32_t& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}
}  // namespace

std::vector<DefaultGateway> parseProcNetRoute(std::string_view text) {
  std::vector<DefaultGateway> gateways;
  std::istringstream lines{std::string(text)};
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refs, use, metric, mask;
    if (!(fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
    std::uint32_t destinationBits = 0, gatewayBits = 0, flagBits = 0, maskBits = 0;
    if (!parseHex(destination, destinationBits) || !parseHex(gateway, gatewayBits) || !parseHex(flags, flagBits) ||
        !parseHex(mask, maskBits))
      continue;
    const bool isDefault = destinationBits == 0 && maskBits == 0;
    const bool viaGateway = (flagBits & kRouteUp) != 0 && (flagBits & kRouteGateway) != 0 && gatewayBits != 0;
    if (!isDefault || !viaGateway) continue;
    DefaultGateway entry;
    entry.Interface = name;
    // The kernel prints the address word as it lies in memory, which is network order byte for byte.
    std::memcpy(entry.Address.data(), &gatewayBits, entry.Address.size());
    gateways.push_back(std::move(entry));
  }
  return gateways;
}
