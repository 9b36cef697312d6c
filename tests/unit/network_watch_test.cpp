// The network watch: which interface changes count as a new network, and how a burst of looks ends
// in one reaction while a set that did not change asks for none.
#include "connection/network_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_records.h"

namespace {

using Set = std::vector<std::string>;

TEST(PrivateAddressSet, KeepsOnlyUpPrivateIpv4WithTheirMasksInOneOrder) {
  InterfaceRecord down = up({net("192.168.9.9/24")});
  down.Up = false;
  InterfaceRecord loopback = up({net("127.0.0.1/8"), net("10.9.9.9/8")});
  loopback.Loopback = true;
  const std::vector<InterfaceRecord> interfaces = {
      up({net("192.168.1.50/24"), net("fe80::1/64"), net("8.8.8.8/24")}),
      down,
      loopback,
      up({net("127.0.0.2/8"), net("10.0.0.7/16"), net("192.168.1.50/24")}),
      // Not in use: still checked for duplicates, held by another device, on its way out.
      up({inState(AddressState::Tentative, net("192.168.5.5/24")),
          inState(AddressState::Duplicate, net("10.5.5.5/24")),
          inState(AddressState::Deprecated, net("172.16.5.5/24"))}),
  };
  EXPECT_EQ(privateAddressSet(interfaces), (Set{"10.0.0.7/255.255.0.0", "192.168.1.50/255.255.255.0"}));

  // Without an IPv4 mask the sweep cannot use an address, so it is not part of the set either.
  InterfaceAddress noMask = net("192.168.7.7/24");
  noMask.Mask = {};
  EXPECT_EQ(privateAddressSet({up({noMask}), up({net("::ffff:192.168.8.8/120")})}), Set{});

  // The same adapters listed the other way round are the same network.
  EXPECT_EQ(privateAddressSet({interfaces.rbegin(), interfaces.rend()}), privateAddressSet(interfaces));
  EXPECT_TRUE(privateAddressSet({}).empty());
}

TEST(PrivateAddressSet, SeesEachChangeThatMovesTheSearch) {
  const Set before = privateAddressSet({up({net("192.168.1.50/24")})});
  const struct {
    const char* Name;
    std::vector<InterfaceRecord> After;
  } changes[] = {
      {"another address on the same /24", {up({net("192.168.1.60/24")})}},
      {"another /24", {up({net("192.168.2.50/24")})}},
      {"another mask", {up({net("192.168.1.50/16")})}},
      {"a second adapter", {up({net("192.168.1.50/24")}), up({net("10.0.0.7/24")})}},
      {"the adapter gone", {}},
  };
  for (const auto& change : changes) {
    EXPECT_NE(privateAddressSet(change.After), before) << change.Name;
  }
}

TEST(NetworkWatch, OneReactionPerSettledChangeAndNoneWithoutOne) {
  const Set none;
  const Set home{"192.168.1.50/255.255.255.0"};
  const Set other{"192.168.2.50/255.255.255.0"};
  NetworkWatch watch = startWatch(none);

  // Nothing changes: no look asks for anything, however many.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(noticeAddresses(watch, none));
  EXPECT_FALSE(settleAddresses(watch, none));

  // A burst while an adapter comes up: each new look restarts the settle time, one reaction follows.
  EXPECT_TRUE(noticeAddresses(watch, home));
  EXPECT_FALSE(noticeAddresses(watch, home));
  EXPECT_TRUE(settleAddresses(watch, home));
  EXPECT_FALSE(settleAddresses(watch, home)) << "a second settle of the same change";

  // A change that came and went within the settle time asks for nothing.
  EXPECT_TRUE(noticeAddresses(watch, none));
  EXPECT_TRUE(noticeAddresses(watch, home));
  EXPECT_FALSE(settleAddresses(watch, home));

  // Moving to another network and back home are two changes; so is losing it.
  EXPECT_TRUE(noticeAddresses(watch, other));
  EXPECT_TRUE(settleAddresses(watch, other));
  EXPECT_TRUE(noticeAddresses(watch, home));
  EXPECT_TRUE(settleAddresses(watch, home)) << "back to the earlier network";
  EXPECT_TRUE(noticeAddresses(watch, none));
  EXPECT_TRUE(settleAddresses(watch, none));
}

// A DHCP address arrives Tentative and becomes Preferred a moment later with nothing else changing:
// that moment is when the search can use it, so it is the change to react to. An address that turns
// out Duplicate is no network to search.
TEST(NetworkWatch, ReactsWhenAnAddressComesIntoUse) {
  const auto adapterWith = [](AddressState state) {
    return privateAddressSet({up({inState(state, net("192.168.1.50/24"))})});
  };
  NetworkWatch watch = startWatch(privateAddressSet({}));
  EXPECT_FALSE(noticeAddresses(watch, adapterWith(AddressState::Tentative))) << "not in use yet";
  EXPECT_FALSE(settleAddresses(watch, adapterWith(AddressState::Tentative)));
  EXPECT_TRUE(noticeAddresses(watch, adapterWith(AddressState::Preferred)));
  EXPECT_TRUE(settleAddresses(watch, adapterWith(AddressState::Preferred)));
  EXPECT_TRUE(noticeAddresses(watch, adapterWith(AddressState::Duplicate))) << "a conflict takes it away";
  EXPECT_TRUE(settleAddresses(watch, adapterWith(AddressState::Duplicate)));
}

}  // namespace
