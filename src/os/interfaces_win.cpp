// Interface list on Windows: GetAdaptersAddresses, one record per adapter with its friendly name, kind,
// IPv4 default gateways, and masks from the on-link prefix.
#include "os/interfaces_win.h"

#include <iphlpapi.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstddef>
#include <cstdint>

#include "os/socket_address.h"
#include "os/wide_text.h"

namespace {

// A mask of `bits` leading one bits over `length` bytes; empty when the prefix does not fit the family.
IpAddress maskOf(unsigned bits, std::size_t length) {
  IpAddress mask;
  if (bits > length * 8) return mask;
  mask.Bytes.assign(length, 0);
  for (std::size_t i = 0; i < length; ++i) {
    unsigned take = bits >= 8 ? 8 : bits;
    bits -= take;
    mask.Bytes[i] = static_cast<std::uint8_t>(0xFF00u >> take);
  }
  return mask;
}

}  // namespace

// Only a Preferred address is in use; Windows checks a new one for duplicates first (Tentative)
// and keeps one another device holds as Duplicate:
// https://learn.microsoft.com/windows/win32/api/nldef/ne-nldef-nl_dad_state
AddressState addressStateOf(IP_DAD_STATE state) {
  switch (state) {
    case IpDadStatePreferred:
      return AddressState::Preferred;
    case IpDadStateTentative:
      return AddressState::Tentative;
    case IpDadStateDuplicate:
      return AddressState::Duplicate;
    case IpDadStateDeprecated:
      return AddressState::Deprecated;
    default:
      return AddressState::Other;
  }
}

namespace {

// The address bytes and a mask of the same length; an empty Address for any other family.
InterfaceAddress addressOf(const IP_ADAPTER_UNICAST_ADDRESS& unicast) {
  InterfaceAddress out;
  const sockaddr* address = unicast.Address.lpSockaddr;
  if (address == nullptr) return out;
  const auto fits = [&](std::size_t size) { return unicast.Address.iSockaddrLength >= static_cast<INT>(size); };
  const bool known = (address->sa_family == AF_INET && fits(sizeof(sockaddr_in))) ||
                     (address->sa_family == AF_INET6 && fits(sizeof(sockaddr_in6)));
  if (!known) return out;
  out.Address = ipAddressOf(*address).value_or(IpAddress{});
  const std::size_t length = out.Address.Bytes.size();
  // OnLinkPrefixLength needs Vista or later (_WIN32_WINNT >= 0x0600):
  // https://learn.microsoft.com/windows/win32/api/iptypes/ns-iptypes-ip_adapter_unicast_address_lh
  out.Mask = maskOf(unicast.OnLinkPrefixLength, length);
  // DadState: https://learn.microsoft.com/windows/win32/api/iptypes/ns-iptypes-ip_adapter_unicast_address_lh
  out.State = addressStateOf(unicast.DadState);
  return out;
}

// VPN clients mostly show up as tunnels, PPP or "proprietary virtual" adapters (Wintun, many
// others); a tap-based VPN reads as Ethernet, as the system itself shows it.
AdapterKind kindOf(IFTYPE type) {
  switch (type) {
    case IF_TYPE_ETHERNET_CSMACD:
      return AdapterKind::Ethernet;
    case IF_TYPE_IEEE80211:
      return AdapterKind::Wireless;
    case IF_TYPE_TUNNEL:
    case IF_TYPE_PPP:
    case IF_TYPE_PROP_VIRTUAL:
      return AdapterKind::Tunnel;
    case IF_TYPE_SOFTWARE_LOOPBACK:
      return AdapterKind::Loopback;
    default:
      return AdapterKind::Other;
  }
}

std::vector<IpAddress> ipv4GatewaysOf(const IP_ADAPTER_ADDRESSES& adapter) {
  std::vector<IpAddress> gateways;
  for (const auto* gateway = adapter.FirstGatewayAddress; gateway != nullptr; gateway = gateway->Next) {
    const sockaddr* address = gateway->Address.lpSockaddr;
    if (address == nullptr || address->sa_family != AF_INET ||
        gateway->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in)))
      continue;
    if (auto bytes = ipAddressOf(*address)) gateways.push_back(*bytes);
  }
  return gateways;
}

}  // namespace

std::vector<InterfaceRecord> listInterfaces() {
  std::vector<InterfaceRecord> records;
  constexpr ULONG kFlags =
      GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_GATEWAYS;
  constexpr int kAttempts = 3;
  // Microsoft's advice is to start near 15 KB and grow to the size the call asks for; the list can
  // grow between two calls, so a few attempts are allowed, not an endless loop.
  ULONG size = 15 * 1024;
  std::vector<std::uint64_t> buffer;  // 8-byte aligned storage for the adapter records
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < kAttempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.assign((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    result = GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return records;

  for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    InterfaceRecord record;
    if (adapter->FriendlyName != nullptr) record.Name = toUtf8(adapter->FriendlyName);
    record.Kind = kindOf(adapter->IfType);
    record.Gateways = ipv4GatewaysOf(*adapter);
    record.Up = adapter->OperStatus == IfOperStatusUp;
    record.Loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    for (const auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
      InterfaceAddress address = addressOf(*unicast);
      if (!address.Address.Bytes.empty()) record.Addresses.push_back(address);
    }
    records.push_back(record);
  }
  return records;
}
