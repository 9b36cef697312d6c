// Neighbour table: the /proc/net/arp reader and the rule for which entries prove a host is there.
#include <gtest/gtest.h>

#include "os/neighbours.h"

namespace {
TEST(Neighbours, ProcNetArpRowsAndTheirTrust) {
  // Rows as Linux lists them after a sweep: a reachable or stale host (0x2), a resolution still
  // running or failed (0x0, zero address), a fixed entry (0x6), and a completed one with zeros.
  const auto entries = parseProcNetArp(
      "IP address       HW type     Flags       HW address            Mask     Device\n"
      "192.168.1.20     0x1         0x2         5a:0b:9c:11:22:33     *        eth0\n"
      "192.168.1.77     0x1         0x0         00:00:00:00:00:00     *        eth0\n"
      "192.168.1.1      0x1         0x6         02:00:00:00:00:01     *        eth0\n"
      "192.168.1.78     0x1         0x2         00:00:00:00:00:00     *        eth0\n"
      "not-an-address   0x1         0x2         02:00:00:00:00:02     *        eth0\n");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].Address, (Ipv4Bytes{192, 168, 1, 20}));
  EXPECT_EQ(hardwareText(entries[0].Hardware), "5a:0b:9c:11:22:33");
  EXPECT_EQ(entries[0].State, "complete");
  EXPECT_TRUE(answeredResolution(entries[0]));
  EXPECT_EQ(entries[1].State, "incomplete");
  EXPECT_FALSE(answeredResolution(entries[1]));
  EXPECT_EQ(entries[2].State, "permanent");
  EXPECT_TRUE(answeredResolution(entries[2]));
  EXPECT_FALSE(answeredResolution(entries[3])) << "a zero hardware address proves nothing";
  // /proc/net/arp cannot tell Reachable from Stale, so only the fixed entry counts as confirmed.
  EXPECT_EQ(entries[0].Freshness, NeighbourFreshness::Lingering);
  EXPECT_EQ(entries[1].Freshness, NeighbourFreshness::Unresolved);
  EXPECT_EQ(entries[2].Freshness, NeighbourFreshness::Confirmed);
}

TEST(Neighbours, EntryWithoutHardwareAddressIsNotTrusted) {
  NeighbourEntry entry;
  entry.Resolved = true;  // what Wine may report for an entry Linux still resolves
  EXPECT_FALSE(answeredResolution(entry));
  entry.Hardware = {0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(answeredResolution(entry));
  entry.Hardware[5] = 1;
  EXPECT_TRUE(answeredResolution(entry));
}
}  // namespace
