// The system's network interfaces as plain records (getifaddrs on Linux, GetAdaptersAddresses on Windows).
#pragma once

#include <vector>

#include "os/ip_address.h"

struct InterfaceAddress {
  IpAddress Address;
  IpAddress Mask;  // on-link prefix as a mask of the address's own length; empty when the system gave none
};

struct InterfaceRecord {
  bool Up = false;
  bool Loopback = false;
  std::vector<InterfaceAddress> Addresses;
};

// The interfaces in the order the system lists them; an enumeration error yields none.
std::vector<InterfaceRecord> listInterfaces();
