// Default gateways read from /proc/net/route rows.
#include <gtest/gtest.h>

#include "os/route_table.h"

namespace {
TEST(RouteTable, OnlyDefaultRoutesViaAGatewayCount) {
  // As a PC with a LAN (default via 192.168.1.1), a VPN default route without a gateway, a second
  // adapter's on-link subnet, a default route that is down, and a malformed row.
  const auto gateways = parseProcNetRoute(
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
      "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
      "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
      "eth1\t00000000\t0102000A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
      "eth2\t00000000\tXYZ\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
      "eth3\t00000000\t01011EAC\t0003\t0\t0\t10\t00000000\t0\t0\t0\n");
  ASSERT_EQ(gateways.size(), 2u);
  EXPECT_EQ(gateways[0].Interface, "eth0");
  EXPECT_EQ(gateways[0].Address, (Ipv4Bytes{192, 168, 1, 1}));
  EXPECT_EQ(gateways[1].Interface, "eth3");
  EXPECT_EQ(gateways[1].Address, (Ipv4Bytes{172, 30, 1, 1}));
}
}  // namespace
