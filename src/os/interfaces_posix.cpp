// Interface list on Linux: getifaddrs grouped into one record per interface name, the kind from
// /sys/class/net and the default gateways from /proc/net/route (both of this network namespace).
#include "os/interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstddef>
#include <string>

#include "os/files.h"
#include "os/route_table.h"
#include "os/socket_address.h"

namespace {

// The bytes of an IPv4 or IPv6 socket address read as the given family; empty when absent.
// The netmask is read by the address's family: its own family field is not always filled in.
IpAddress bytesOf(const sockaddr* address, int family) {
  if (address == nullptr) return {};
  return ipAddressOf(*address, family).value_or(IpAddress{});
}

// The kind by the link type the kernel gives the device (ARPHRD_*), with the wireless (DEVTYPE=wlan)
// and tun/tap markers /sys adds: a tap VPN is an Ethernet link type but a tunnel to the user.
AdapterKind kindOf(const std::string& name, unsigned flags) {
  if ((flags & IFF_LOOPBACK) != 0) return AdapterKind::Loopback;
  const std::string device = "/sys/class/net/" + name;
  if (readWholeFile(device + "/tun_flags")) return AdapterKind::Tunnel;
  const auto events = readWholeFile(device + "/uevent");
  if (events && events->find("DEVTYPE=wlan") != std::string::npos) return AdapterKind::Wireless;
  if ((flags & IFF_POINTOPOINT) != 0) return AdapterKind::Tunnel;
  const auto typeText = readWholeFile(device + "/type");
  unsigned type = 0;
  if (!typeText || std::from_chars(typeText->data(), typeText->data() + typeText->size(), type).ec != std::errc())
    return AdapterKind::Other;
  switch (type) {
    case ARPHRD_ETHER:
      return AdapterKind::Ethernet;
    case ARPHRD_PPP:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_NONE:  // tun and WireGuard devices
      return AdapterKind::Tunnel;
    default:
      return AdapterKind::Other;
  }
}

void addGateways(std::vector<InterfaceRecord>& records) {
  const auto text = readWholeFile("/proc/net/route");
  if (!text) return;
  for (const DefaultGateway& gateway : parseProcNetRoute(*text)) {
    for (InterfaceRecord& record : records) {
      if (record.Name != gateway.Interface) continue;
      IpAddress address{{gateway.Address.begin(), gateway.Address.end()}};
      bool known = false;
      for (const IpAddress& existing : record.Gateways) known = known || existing == address;
      if (!known) record.Gateways.push_back(address);
    }
  }
}

}  // namespace

std::vector<InterfaceRecord> listInterfaces() {
  std::vector<InterfaceRecord> records;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return records;

  // getifaddrs gives one entry per address (plus a link-layer one), so the entries of one
  // interface are gathered under its name, in the order names first appear.
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    std::string name = entry->ifa_name != nullptr ? entry->ifa_name : "";
    std::size_t index = 0;
    while (index < records.size() && records[index].Name != name) ++index;
    if (index == records.size()) {
      InterfaceRecord record;
      record.Name = name;
      record.Kind = kindOf(name, entry->ifa_flags);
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
    // getifaddrs does not say whether the kernel still checks an address for duplicates (only a
    // netlink address dump carries IFA_F_TENTATIVE / IFA_F_DADFAILED), and Linux checks IPv4
    // addresses not at all: every address listed counts as Preferred here.
    records[index].Addresses.push_back(address);
  }
  freeifaddrs(list);
  addGateways(records);
  return records;
}
