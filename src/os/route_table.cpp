// Parser of /proc/net/route's default-route rows.
#include "os/route_table.h"

#include <cstdint>
#include <cstring>

#include "os/proc_table.h"

namespace {
constexpr unsigned kRouteUp = 0x1;       // RTF_UP
constexpr unsigned kRouteGateway = 0x2;  // RTF_GATEWAY
}  // namespace

std::vector<DefaultGateway> parseProcNetRoute(std::string_view text) {
  std::vector<DefaultGateway> gateways;
  // Iface, Destination, Gateway, Flags, RefCnt, Use, Metric, Mask, ...
  forEachProcRow(text, 8, [&gateways](const std::vector<std::string>& fields) {
    std::uint32_t destinationBits = 0, gatewayBits = 0, flagBits = 0, maskBits = 0;
    if (!parseProcHex(fields[1], destinationBits) || !parseProcHex(fields[2], gatewayBits) ||
        !parseProcHex(fields[3], flagBits) || !parseProcHex(fields[7], maskBits))
      return;
    const bool isDefault = destinationBits == 0 && maskBits == 0;
    const bool viaGateway = (flagBits & kRouteUp) != 0 && (flagBits & kRouteGateway) != 0 && gatewayBits != 0;
    if (!isDefault || !viaGateway) return;
    DefaultGateway entry;
    entry.Interface = fields[0];
    // The kernel prints the address word as it lies in memory, which is network order byte for byte.
    std::memcpy(entry.Address.data(), &gatewayBits, entry.Address.size());
    gateways.push_back(std::move(entry));
  });
  return gateways;
}
