// Whether a silent host counts as present: fresh resolution first, a confirmed entry only where the
// platform cannot ask afresh, lingering entries never.
#include <gtest/gtest.h>

#include "doctor/presence.h"

namespace {
NeighbourEntry entry(std::uint8_t last, NeighbourFreshness freshness) {
  NeighbourEntry e;
  e.Address = {192, 168, 1, last};
  e.Hardware = {0x02, 0, 0, 0, 0, last};
  e.Freshness = freshness;
  e.Resolved = freshness != NeighbourFreshness::Unresolved;
  return e;
}
HostFinding silent(const std::string& ip) {
  HostFinding host;
  host.IP = ip;
  host.Outcome = ProbeOutcome{false, ProbeFailure::ConnectTimedOut};
  return host;
}

TEST(Presence, OnlyThisRunsEvidenceCounts) {
  const struct {
    const char* Label;
    NeighbourFreshness Freshness;
    std::optional<bool> Fresh;
    Presence Expected;
  } cases[] = {
      {"answers a fresh resolution", NeighbourFreshness::Lingering, true, Presence::ResolvedNow},
      {"confirmed entry, but gone on a fresh resolution", NeighbourFreshness::Confirmed, false, Presence::Unknown},
      {"no fresh answer: a confirmed entry counts, flagged as old", NeighbourFreshness::Confirmed, std::nullopt,
       Presence::TableOnly},
      {"no fresh answer: a lingering entry proves nothing", NeighbourFreshness::Lingering, std::nullopt, Presence::Unknown},
      {"an unresolved entry is never asked about", NeighbourFreshness::Unresolved, true, Presence::Unknown},
  };
  for (const auto& c : cases) {
    NeighbourTable table{true, {entry(60, c.Freshness)}};
    HostFinding host = silent("192.168.1.60");
    int asked = 0;
    judgePresence({&host}, table, {}, [&](const Ipv4Bytes&) { ++asked; return c.Fresh; }, 6);
    EXPECT_EQ(host.Present, c.Expected) << c.Label;
    EXPECT_EQ(asked, c.Freshness == NeighbourFreshness::Unresolved ? 0 : 1) << c.Label;
  }
}

TEST(Presence, AsksAboutTheFirstFewAndNeverAboutGatewaysOrAnsweringHosts) {
  NeighbourTable table{true, {entry(1, NeighbourFreshness::Confirmed), entry(20, NeighbourFreshness::Lingering),
                              entry(60, NeighbourFreshness::Lingering), entry(61, NeighbourFreshness::Confirmed),
                              entry(30, NeighbourFreshness::Confirmed)}};
  HostFinding gateway = silent("192.168.1.1");
  HostFinding remembered = silent("192.168.1.20");
  HostFinding second = silent("192.168.1.60");
  HostFinding beyondLimit = silent("192.168.1.61");
  HostFinding refusing = silent("192.168.1.30");
  refusing.Outcome.Failure = ProbeFailure::Refused;
  std::vector<Ipv4Bytes> asked;
  const auto check = judgePresence({&gateway, &remembered, &refusing, &second, &beyondLimit}, table, {"192.168.1.1"},
                                   [&](const Ipv4Bytes& a) { asked.push_back(a); return std::optional<bool>(true); }, 2);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (Ipv4Bytes{192, 168, 1, 20}));
  EXPECT_EQ(asked[1], (Ipv4Bytes{192, 168, 1, 60}));
  EXPECT_EQ(remembered.Present, Presence::ResolvedNow);
  EXPECT_EQ(second.Present, Presence::ResolvedNow);
  EXPECT_EQ(beyondLimit.Present, Presence::TableOnly);  // past the limit: its confirmed entry, flagged
  EXPECT_EQ(gateway.Present, Presence::TableOnly);
  EXPECT_EQ(refusing.Present, Presence::Unknown);
  EXPECT_EQ(check.Evidence, Presence::TableOnly);  // one host rests on the table alone: the report says so
  EXPECT_EQ(check.AskedAfresh, 2);  // the host past the limit was not asked
  EXPECT_EQ(second.Hardware, "02:00:00:00:00:3c");
}
// A gateway is never asked about and only a confirmed entry says it is there: a lingering one may be
// a router that was unplugged a minute ago.
TEST(Presence, GatewaysCountOnConfirmedEntriesOnly) {
  for (const auto& [freshness, expected] : {std::pair{NeighbourFreshness::Confirmed, Presence::TableOnly},
                                            std::pair{NeighbourFreshness::Lingering, Presence::Unknown}}) {
    NeighbourTable table{true, {entry(1, freshness)}};
    HostFinding gateway = silent("192.168.1.1");
    int asked = 0;
    const auto check = judgePresence({&gateway}, table, {"192.168.1.1"}, [&](const Ipv4Bytes&) {
      ++asked;
      return std::optional<bool>(true);
    }, 6);
    EXPECT_EQ(gateway.Present, expected);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(check.AskedAfresh, 0);
  }
}

// A resolution that runs out of time gives no answer; the table read afterwards says whether the
// entry was renewed (the host is there) or left unresolved (it is gone: no verdict may name it).
TEST(Presence, NoAnswerIsJudgedOnTheTableAsItIsAfterwards) {
  for (const auto& [after, expected] : {std::pair{NeighbourFreshness::Unresolved, Presence::Unknown},
                                        std::pair{NeighbourFreshness::Confirmed, Presence::TableOnly}}) {
    NeighbourTable before{true, {entry(60, NeighbourFreshness::Confirmed)}};
    HostFinding host = silent("192.168.1.60");
    const auto check = judgePresence({&host}, before, {}, [](const Ipv4Bytes&) { return std::optional<bool>(); }, 6,
                                     [&] { return NeighbourTable{true, {entry(60, after)}}; });
    EXPECT_EQ(host.Present, expected);
    EXPECT_EQ(check.Evidence, expected == Presence::TableOnly ? Presence::TableOnly : Presence::ResolvedNow);
  }
}
}  // namespace
