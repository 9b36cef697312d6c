// Interface list on Linux: getifaddrs, grouped into one record per interface name.
#include "os/interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <string>

#include "os/socket_address.h"

namespace {

// The bytes of an IPv4 or IPv6 socket address read as the given family; empty when absent.
// The netmask is read by the address's family: its own family field is not always filled in.
IpAddress bytesOf(const sockaddr* address, int family) {
  if (address == nullptr) return {};
  return ipAddressOf(*address, family).value_or(IpAddress{});
}

}  // namespace

std::vector<InterfaceRecord> listInterfaces() {
  std::vector<InterfaceRecord> records;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return records;

  // getifaddrs gives one entry per address (plus a link-layer one), so the entries of one
  // interface are gathered under its name, in the order names first appear.
  std::vector<std::string> names;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    std::string name = entry->ifa_name != nullptr ? entry->ifa_name : "";
    std::size_t index = 0;
    while (index < names.size() && names[index] != name) ++index;
    if (index == names.size()) {
      names.push_back(name);
      InterfaceRecord record;
      record.Up = (entry->ifa_flags & IFF_UP) != 0;
      record.Loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
      records.push_back(record);
    }
    if (entry->ifa_addr == nullptr) continue;
    int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    InterfaceAddress address;
    address.Address = bytesOf(entry->ifa_addr, family);
    address.Mask = bytesOf(entry->ifa_netmask, family);
    records[index].Addresses.push_back(address);
  }
  freeifaddrs(list);
  return records;
}
