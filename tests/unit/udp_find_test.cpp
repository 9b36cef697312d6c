// The UDP discovery exchange on loopback: explicit targets, a responder of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "discovery/udp_find.h"
#include "os/socket.h"
#include "timing_allowance.h"

namespace {
const IpAddress kLoopback{{127, 0, 0, 1}};

// Answers every discovery datagram it receives with the given replies, in order, until stopped.
struct Responder {
  Socket Udp = openUdp(Endpoint{kLoopback, 0});
  std::vector<std::string> Replies;
  Context Life = backgroundContext();
  std::atomic<int> DiscoveriesSeen = 0;
  std::thread Thread;

  explicit Responder(std::vector<std::string> replies) : Replies(std::move(replies)) {
    Thread = std::thread([this] {
      std::vector<char> buffer(2048);
      while (!done(Life)) {
        const auto got = receiveFrom(Life, Udp, buffer, Clock::now() + Millis(5000));
        if (got.Status != NetStatus::Ok) continue;
        if (std::string_view(buffer.data(), got.Length) != kDiscoverDatagram) continue;
        ++DiscoveriesSeen;
        for (const auto& reply : Replies) sendTo(Udp, got.From, reply);
      }
    });
  }
  ~Responder() {
    cancel(Life);
    Thread.join();
  }
  int port() const { return localEndpoint(Udp)->Port; }
};

std::vector<Pair> drain(BoundedQueue<Pair>& results) {
  results.close();
  std::vector<Pair> offers;
  while (auto offer = results.pop()) offers.push_back(*offer);
  return offers;
}

Millis since(Clock::time_point start) { return std::chrono::duration_cast<Millis>(Clock::now() - start); }
}  // namespace

TEST(UdpFind, DeliversValidOffersAndDropsTheRest) {
  std::string exactly512 = "ZENTAROK_OFFER_V1|KASA-LONG|";
  exactly512.resize(512, 'x');
  std::string over512 = "ZENTAROK_OFFER_V1|KASA-OVER|";
  over512.resize(513, 'x');
  Responder responder({"ZENTAROK_OFFER_V1|KASA1|", "", over512, "ZENTAROK_OFFER_V1|KASA_1|",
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
  Responder responder({});
  BoundedQueue<Pair> results(4);
  udpFind(withTimeout(backgroundContext(), Millis(10000)), {"127.0.0.1", "not-an-address", "::1"},
          {"127.0.0.1", "127.0.0.1"}, results, responder.port());
  EXPECT_EQ(responder.DiscoveriesSeen, 3);
  EXPECT_TRUE(drain(results).empty());
}

TEST(UdpFind, EndedContextStopsTheListeningAtOnce) {
  Responder responder({"ZENTAROK_OFFER_V1|KASA1|"});
  BoundedQueue<Pair> results(4);
  const auto context = withTimeout(backgroundContext(), Millis(400));
  const auto start = Clock::now();
  udpFind(context, {}, {"127.0.0.1"}, results, responder.port());
  EXPECT_LT(since(start).count(), within(Millis(400 + 300), Millis(150)));
}

TEST(UdpFind, FullResultsQueueGivesUpWhenTheContextEnds) {
  Responder responder({"ZENTAROK_OFFER_V1|A|", "ZENTAROK_OFFER_V1|B|"});
  BoundedQueue<Pair> results(1);
  const auto context = withTimeout(backgroundContext(), Millis(500));
  const auto start = Clock::now();
  udpFind(context, {}, {"127.0.0.1"}, results, responder.port());
  EXPECT_LT(since(start).count(), within(Millis(500), Millis(150)));
  EXPECT_EQ(drain(results), (std::vector<Pair>{{"A", "127.0.0.1"}}));
}
