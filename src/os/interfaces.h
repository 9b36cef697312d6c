// The system's network interfaces as plain records (getifaddrs on Linux, GetAdaptersAddresses on Windows).
#pragma once

#include <string>
#include <vector>

#include "os/ip_address.h"

// Whether the system has finished checking an address for duplicates and uses it. Only a Preferred
// address may carry traffic: a fresh DHCP address is Tentative for a moment, and one that another
// device already holds is Duplicate (Windows' DadState; Linux flags such addresses tentative/dadfailed).
enum class AddressState { Preferred, Tentative, Duplicate, Deprecated, Other };

struct InterfaceAddress {
  IpAddress Address;
  IpAddress Mask;  // on-link prefix as a mask of the address's own length; empty when the system gave none
  AddressState State = AddressState::Preferred;
};

// What kind of link an adapter is, as far as a technician needs to know: a VPN or a second NIC
// explains addresses nobody at the restaurant answers on.
enum class AdapterKind { Ethernet, Wireless, Tunnel, Loopback, Other };  // Tunnel: VPN, PPP, tunnels

struct InterfaceRecord {
  bool Up = false;
  bool Loopback = false;
  std::vector<InterfaceAddress> Addresses;
  std::string Name{};  // as the system shows it: "Wi-Fi", "Ethernet 2" (FriendlyName) / "eth0"
  AdapterKind Kind = AdapterKind::Other;
  std::vector<IpAddress> Gateways{};  // IPv4 default gateways of this adapter (brace initialisers may leave it out)
};

// The interfaces in the order the system lists them; an enumeration error yields none.
std::vector<InterfaceRecord> listInterfaces();
