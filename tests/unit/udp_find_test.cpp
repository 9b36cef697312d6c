// The UDP discovery exchange on loopback, alone and as the watch runs it: explicit targets, a
// responder of the test's own.
#include <gtest/gtest.h>

#include "discovery/discover_offers.h"
#include "discovery/udp_find.h"
#include "os/socket.h"
#include "test_helpers.h"
#include "timing_allowance.h"
#include "udp_responder.h"

namespace {
std::vector<Pair> drain(BoundedQueue<Pair>& results) {
  results.close();
  std::vector<Pair> offers;
  while (auto offer = results.pop()) offers.push_back(*offer);
  return offers;
}

}  // namespace

TEST(UdpFind, DeliversValidOffersAndDropsTheRest) {
  std::string exactly512 = "ZENTAROK_OFFER_V1|KASA-LONG|";
  exactly512.resize(512, 'x');
  std::string over512 = "ZENTAROK_OFFER_V1|KASA-OVER|";
  over512.resize(513, 'x');
  UdpResponder responder({"ZENTAROK_OFFER_V1|KASA1|", "", over512, "ZENTAROK_OFFER_V1|KASA_1|",
                       "ZENTAROK_OFFER_V1|K\xC3\xA4SA|", exactly512, "ZENTAROK_OFFER_V1|KASA1|",
                       "ZENTAROK_OFFER_V2|KASA1|", "ZENTAROK_OFFER_V1|\xFF\xFE|"});
  BoundedQueue<Pair> results(20);
  const auto start = Clock::now();
  udpFind(withTimeout(backgroundContext(), Millis(10000)), {}, {"127.0.0.1"}, results, responder.port());
  const auto took = since(start);

  EXPECT_EQ(responder.DiscoveriesSeen, 1);
  // Both copies of a repeated offer reach the search, which removes the duplicate itself.
  const std::vector<Pair> expected = {
      {"KASA1", "127.0.0.1"}, {"KASA-LONG", "127.0.0.1"}, {"KASA1", "127.0.0.1"}};
  EXPECT_EQ(drain(results), expected);
  // The listening window is 2.5 s after the last send; a wait open at its end runs on up to 300 ms.
  EXPECT_GE(took.count(), 2450);
  EXPECT_LT(took.count(), within(Millis(2800), Millis(500)));
}

TEST(UdpFind, EachTargetGetsOneDatagramAndBadTargetsAreSkipped) {
  UdpResponder responder({});
  BoundedQueue<Pair> results(4);
  udpFind(withTimeout(backgroundContext(), Millis(10000)), {"127.0.0.1", "not-an-address", "::1"},
          {"127.0.0.1", "127.0.0.1"}, results, responder.port());
  EXPECT_EQ(responder.DiscoveriesSeen, 3);
  EXPECT_TRUE(drain(results).empty());
}

TEST(UdpFind, EndedContextStopsTheListeningAtOnce) {
  UdpResponder responder({"ZENTAROK_OFFER_V1|KASA1|"});
  BoundedQueue<Pair> results(4);
  const auto context = withTimeout(backgroundContext(), Millis(400));
  const auto start = Clock::now();
  udpFind(context, {}, {"127.0.0.1"}, results, responder.port());
  EXPECT_LT(since(start).count(), within(Millis(400 + 300), Millis(150)));
}

TEST(UdpFind, FullResultsQueueGivesUpWhenTheContextEnds) {
  UdpResponder responder({"ZENTAROK_OFFER_V1|A|", "ZENTAROK_OFFER_V1|B|"});
  BoundedQueue<Pair> results(1);
  const auto context = withTimeout(backgroundContext(), Millis(500));
  const auto start = Clock::now();
  udpFind(context, {}, {"127.0.0.1"}, results, responder.port());
  EXPECT_LT(since(start).count(), within(Millis(500), Millis(150)));
  EXPECT_EQ(drain(results), (std::vector<Pair>{{"A", "127.0.0.1"}}));
}

// When an offer is read, by when it arrives after the last send. The window closes 2.5 s after the
// last send; a wait open then (the waits are 300 ms slices from the window's start: the last opens
// at 2.4 s) runs on to 2.7 s. An offer answering the first of many datagrams arrives during the
// sends and waits in the socket until the window opens.
struct LateOfferCase {
  const char* Name;
  int Datagrams;  // to one responder, which answers the first
  Millis Delay;
  bool Read;
};

class UdpFindLateOffer : public testing::TestWithParam<LateOfferCase> {};

TEST_P(UdpFindLateOffer, IsReadOnlyWhileAWaitIsOpen) {
  const auto& c = GetParam();
  UdpResponder responder({"ZENTAROK_OFFER_V1|KASA1|"}, true, c.Delay);
  BoundedQueue<Pair> results(4);
  udpFind(withTimeout(backgroundContext(), Millis(10000)), {},
          std::vector<std::string>(static_cast<std::size_t>(c.Datagrams), "127.0.0.1"), results,
          responder.port());
  EXPECT_GE(responder.DiscoveriesSeen, 1);
  EXPECT_EQ(drain(results).size(), c.Read ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Timing, UdpFindLateOffer,
                         testing::Values(LateOfferCase{"during_the_sends", 200, Millis(0), true},
                                         LateOfferCase{"at_2600ms_in_the_last_wait", 1, Millis(2600), true},
                                         LateOfferCase{"at_3000ms_after_the_window", 1, Millis(3000), false}),
                         [](const auto& param) { return std::string(param.param.Name); });

// The watch's round: an offer is handed on while the listening still goes on, so the watch can
// take a register at once, and cancelling from the hand-over ends the round there.
TEST(DiscoverOffers, HandsOffersOnAsTheyComeAndEndsWhenCancelled) {
  UdpResponder responder({"ZENTAROK_OFFER_V1|KASA1|"});
  const Context context = withTimeout(backgroundContext(), Millis(10000));
  std::vector<Pair> offers;
  const auto start = Clock::now();
  discoverOffers(
      context, {"127.0.0.1"},
      [&](const Pair& offer) {
        offers.push_back(offer);
        cancel(context);
      },
      responder.port());
  EXPECT_EQ(offers, (std::vector<Pair>{{"KASA1", "127.0.0.1"}}));
  EXPECT_EQ(responder.DiscoveriesSeen, 1);
  EXPECT_LT(since(start).count(), within(Millis(300), Millis(700))) << "well before the 2.5 s window ends";
}
