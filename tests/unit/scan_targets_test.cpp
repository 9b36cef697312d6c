// Scan targets: interface records in, sweep hosts and broadcast addresses out, one table row per situation.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "discovery/address.h"
#include "discovery/scan_targets.h"
#include "interface_records.h"

namespace {

// Texts prefix + k for k in [from, to] except the listed k, in address order as the result must be.
std::vector<std::string> range(const std::string& prefix, int from, int to, std::initializer_list<int> except = {}) {
  std::vector<std::string> out;
  for (int k = from; k <= to; ++k) {
    if (std::find(except.begin(), except.end(), k) == except.end()) out.push_back(prefix + std::to_string(k));
  }
  std::sort(out.begin(), out.end(), AddressOrder{});
  return out;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end(), AddressOrder{});
  return a;
}

const std::string kAll = "255.255.255.255";

struct TargetsCase {
  const char* Name;
  std::vector<InterfaceRecord> Interfaces;
  std::vector<std::string> Hosts;
  std::vector<std::string> Broadcasts;
};

TEST(ScanTargetsFrom, CoversEachInterfaceSituation) {
  InterfaceAddress noMask = net("192.168.1.50/24");
  noMask.Mask = {};
  InterfaceAddress mappedWide = net("::ffff:192.168.1.50/120");  // 16-byte mask
  InterfaceAddress mappedNarrow{*parseIP("::ffff:10.0.0.7"), net("10.0.0.7/24").Mask};

  const TargetsCase cases[] = {
      {"single /24", {up({net("192.168.1.50/24")})}, range("192.168.1.", 1, 254, {50}), {kAll, "192.168.1.255"}},
      {"two addresses of one /24 on one interface",
       {up({net("192.168.1.50/24"), net("192.168.1.60/24")})},
       range("192.168.1.", 1, 254),
       {kAll, "192.168.1.255"}},
      {"two addresses of one /24 on two interfaces",
       {up({net("192.168.1.50/24")}), up({net("192.168.1.60/24")})},
       range("192.168.1.", 1, 254),
       {kAll, "192.168.1.255"}},
      {"/16 sweeps only its own /24", {up({net("172.16.5.9/16")})}, range("172.16.5.", 1, 254, {9}),
       {kAll, "172.16.255.255"}},
      {"/8 sweeps only its own /24", {up({net("10.1.2.3/8")})}, range("10.1.2.", 1, 254, {3}),
       {kAll, "10.255.255.255"}},
      {"/25 lower half includes its broadcast .127", {up({net("192.168.1.10/25")})},
       range("192.168.1.", 1, 127, {10}), {kAll, "192.168.1.127"}},
      {"/25 upper half includes its network address .128", {up({net("192.168.1.200/25")})},
       range("192.168.1.", 128, 254, {200}), {kAll, "192.168.1.255"}},
      {"/32 gives no hosts and itself as broadcast", {up({net("10.8.0.6/32")})}, {}, {kAll, "10.8.0.6"}},
      {"/30 point-to-point link", {up({net("10.8.0.5/30")})}, {"10.8.0.4", "10.8.0.6", "10.8.0.7"},
       {kAll, "10.8.0.7"}},
      {"public, link-local, shared, loopback and IPv6 addresses give nothing",
       {up({net("8.8.8.8/24"), net("169.254.3.4/16"), net("100.64.0.1/10"), net("127.0.0.1/8"),
            net("127.0.0.2/8"), net("::1/128"), net("fe80::1/64"), net("fd00::5/64")})},
       {},
       {kAll}},
      {"interface down is skipped", {record(false, false, {net("192.168.1.50/24")})}, {}, {kAll}},
      {"loopback-flagged interface is skipped", {record(true, true, {net("10.0.0.1/8")})}, {}, {kAll}},
      {"address without a mask is skipped", {up({noMask})}, {}, {kAll}},
      {"mapped address with a 16-byte mask is skipped", {up({mappedWide})}, {}, {kAll}},
      {"mapped address with a 4-byte mask counts as IPv4", {up({mappedNarrow})}, range("10.0.0.", 1, 254, {7}),
       {kAll, "10.0.0.255"}},
      {"broadcasts keep the order of first appearance across interfaces",
       {up({net("10.0.0.5/24")}), record(false, false, {net("172.20.0.1/24")}), up({net("192.168.7.5/24")}),
        up({net("fe80::2/64"), net("10.0.0.9/24")})},
       joined(range("10.0.0.", 1, 254), range("192.168.7.", 1, 254, {5})),
       {kAll, "10.0.0.255", "192.168.7.255"}},
      {"no interfaces", {}, {}, {kAll}},
      // Windows uses an address only once it is Preferred: a Tentative one is still being checked,
      // a Duplicate one is held by another device, a Deprecated one is on its way out.
      {"addresses not in use are not swept",
       {up({inState(AddressState::Tentative, net("192.168.1.50/24")),
            inState(AddressState::Duplicate, net("192.168.2.50/24")),
            inState(AddressState::Deprecated, net("192.168.3.50/24")),
            inState(AddressState::Other, net("192.168.4.50/24"))})},
       {},
       {kAll}},
      {"a duplicate beside a preferred address: only the preferred one's network",
       {up({inState(AddressState::Duplicate, net("10.0.0.7/24")), net("192.168.1.50/24")})},
       range("192.168.1.", 1, 254, {50}),
       {kAll, "192.168.1.255"}},
  };
  for (const auto& c : cases) {
    ScanTargets targets = networkIPsFrom(c.Interfaces);
    EXPECT_EQ(targets.hosts, c.Hosts) << c.Name;
    EXPECT_EQ(targets.broadcasts, c.Broadcasts) << c.Name;
  }
}

// Inside one network the sweep goes in the documented text order: .10 before .2.
TEST(ScanTargetsFrom, SortsHostsByTextNotByNumber) {
  ScanTargets targets = networkIPsFrom({up({net("192.168.1.50/24")})});
  ASSERT_EQ(targets.hosts.size(), 253u);
  const std::vector<std::string> head(targets.hosts.begin(), targets.hosts.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"192.168.1.1", "192.168.1.10", "192.168.1.100", "192.168.1.101",
                                            "192.168.1.102"}));
  EXPECT_EQ(targets.hosts.back(), "192.168.1.99");
  EXPECT_EQ(std::count(targets.hosts.begin(), targets.hosts.end(), "192.168.1.50"), 0);
}

// Hyper-V, WSL, Docker and VPN adapters are up with 10.x and 172.x addresses and no gateway, and are
// often listed before the restaurant's adapter: the sweep's workers must reach its network first.
TEST(ScanTargetsFrom, SweepsTheGatewaysNetworkFirst) {
  const InterfaceRecord wsl = up({net("172.28.16.1/20")});
  const InterfaceRecord docker = up({net("10.0.75.1/24")});
  const InterfaceRecord vpn = up({net("10.8.0.6/24")});
  const InterfaceRecord restaurant = withGateway(up({net("192.168.1.50/24")}), "192.168.1.1");
  const std::vector<std::string> virtualNets =
      joined(joined(range("172.28.16.", 2, 254), range("10.0.75.", 2, 254)), range("10.8.0.", 1, 254, {6}));
  const std::vector<std::string> restaurantNet = range("192.168.1.", 1, 254, {50});
  const struct {
    const char* Name;
    std::vector<InterfaceRecord> Interfaces;
    std::vector<std::vector<std::string>> Ranks;  // each in address order, one after the other
  } cases[] = {
      {"virtual adapters listed first", {wsl, docker, vpn, restaurant}, {restaurantNet, virtualNets}},
      {"virtual adapters listed last", {restaurant, vpn, docker, wsl}, {restaurantNet, virtualNets}},
      {"no adapter has a gateway: all in address order",
       {wsl, up({net("192.168.1.50/24")}), docker, vpn},
       {joined(virtualNets, restaurantNet)}},
      {"two gateways: both networks first",
       {wsl, withGateway(docker, "10.0.75.254"), restaurant},
       {joined(range("10.0.75.", 2, 254), restaurantNet), range("172.28.16.", 2, 254)}},
      // A host of both ranks is swept once, early: only .50, this PC's address on the gateway's
      // adapter, comes from the second adapter alone.
      {"one network on two adapters, one with the gateway",
       {up({net("192.168.1.60/24")}), wsl, restaurant},
       {restaurantNet, joined(range("172.28.16.", 2, 254), {"192.168.1.50"})}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    for (const auto& rank : c.Ranks) expected.insert(expected.end(), rank.begin(), rank.end());
    EXPECT_EQ(networkIPsFrom(c.Interfaces).hosts, expected) << c.Name;
  }
}

}  // namespace
