// Interface records written the short way for table tests: net("192.168.1.50/24"), up({...}).
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "discovery/address.h"
#include "os/interfaces.h"

// "192.168.1.50/24" -> the address and a mask of its own length. The texts here are all well formed.
inline InterfaceAddress net(const std::string& text) {
  auto slash = text.find('/');
  IpAddress address = *parseIP(text.substr(0, slash));
  unsigned bits = static_cast<unsigned>(std::stoi(text.substr(slash + 1)));
  IpAddress mask;
  for (std::size_t i = 0; i < address.Bytes.size(); ++i) {
    unsigned take = std::min(bits, 8u);
    bits -= take;
    mask.Bytes.push_back(static_cast<std::uint8_t>(0xFF00u >> take));
  }
  return {address, mask};
}

// Field by field: the records have more fields than these three.
inline InterfaceRecord record(bool isUp, bool loopback, std::vector<InterfaceAddress> addresses) {
  InterfaceRecord made;
  made.Up = isUp;
  made.Loopback = loopback;
  made.Addresses = std::move(addresses);
  return made;
}
inline InterfaceRecord up(std::vector<InterfaceAddress> addresses) { return record(true, false, std::move(addresses)); }

// The same address in another duplicate-detection state: inState(AddressState::Tentative, net(...)).
inline InterfaceAddress inState(AddressState state, InterfaceAddress address) {
  address.State = state;
  return address;
}

// An adapter with an IPv4 default gateway, as the restaurant's LAN adapter has.
inline InterfaceRecord withGateway(InterfaceRecord made, const std::string& gateway) {
  made.Gateways.push_back(*parseIP(gateway));
  return made;
}
