// findMain on loopback: the order of the ways it tries, the merge of HTTP hits and offers, and
// that an ended context or deadline stops it in time with every task finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "discovery/search.h"
#include "discovery/selection.h"
#include "os/socket.h"
#include "register-sim/sim_server.h"
#include "timing_allowance.h"

namespace {
Millis since(Clock::time_point start) { return std::chrono::duration_cast<Millis>(Clock::now() - start); }

struct SearchFixture : ::testing::Test {
  SimServer Sim;
  std::atomic<int> Lookups = 0;
  std::atomic<int> TargetCalls = 0;
  std::vector<std::string> LookupAnswer;
  ScanTargets Targets{{"127.0.0.1"}, {}};

  void startRegister(SimOptions options) {
    options.HttpPort = 0;
    options.UdpPort = 0;
    std::string error;
    ASSERT_TRUE(startSim(options, Sim, error)) << error;
  }

  SearchSetup setup() {
    SearchSetup s;
    s.HttpPort = Sim.HttpPort;
    s.UdpPort = Sim.UdpPort;
    s.Targets = [this] {
      ++TargetCalls;
      return Targets;
    };
    s.Lookup = [this](const Context&, const std::string&) {
      ++Lookups;
      return LookupAnswer;
    };
    return s;
  }

  ScanResult find(const std::string& savedName, const std::string& savedIP, Millis limit = Millis(13000)) {
    return findMain(withTimeout(backgroundContext(), limit), savedName, savedIP, setup());
  }
};

SimOptions registerNamed(const std::string& name) {
  SimOptions options;
  options.Name = name;
  return options;
}
}  // namespace

TEST_F(SearchFixture, RememberedAddressThatAnswersEndsTheSearchAtOnce) {
  startRegister(registerNamed("KASA"));
  const auto result = find("KASA", "127.0.0.1");
  EXPECT_EQ(result.Selected, (Pair{"KASA", "127.0.0.1"}));
  EXPECT_EQ(result.Found, std::vector<Pair>{result.Selected});
  EXPECT_EQ(result.Message, kMsgRememberedAddress);
  EXPECT_EQ(Lookups, 0);
  EXPECT_EQ(TargetCalls, 0);
  EXPECT_EQ(simConnections(Sim), 1);
}

TEST_F(SearchFixture, RememberedNameIsTriedWhenTheAddressFails) {
  startRegister(registerNamed("KASA"));
  LookupAnswer = {"127.0.0.1"};
  const auto result = find("KASA", "8.8.8.8");  // not private: fails without traffic
  EXPECT_EQ(result.Selected, (Pair{"KASA", "127.0.0.1"}));
  EXPECT_EQ(result.Message, kMsgRememberedName);
  EXPECT_EQ(Lookups, 1);
  EXPECT_EQ(TargetCalls, 0);
}

TEST_F(SearchFixture, RegisterAnsweringHttpAndOfferGivesOneNamedEntry) {
  startRegister(registerNamed("KASA"));
  const auto result = find("", "");
  EXPECT_EQ(result.Found, (std::vector<Pair>{{"KASA", "127.0.0.1"}}));
  EXPECT_EQ(result.Selected, (Pair{"KASA", "127.0.0.1"}));
  EXPECT_EQ(result.Message, kMsgSingleFound);
  EXPECT_EQ(Lookups, 0);  // no remembered name: no lookup
}

TEST_F(SearchFixture, OfferFromAnAddressWithoutTheWaiterPageNeverCounts) {
  auto options = registerNamed("KASA");
  options.Status = 404;
  startRegister(options);
  const auto result = find("", "");
  EXPECT_TRUE(result.Found.empty());
  EXPECT_TRUE(result.Selected.IP.empty());
  EXPECT_EQ(result.Message, kMsgNoneFound);
}

TEST_F(SearchFixture, ObserverHearsEveryProbeByStageAndEveryOfferWithoutChangingTheResult) {
  auto options = registerNamed("KASA");
  options.Status = 404;
  options.OfferRepeat = 2;
  startRegister(options);
  LookupAnswer = {"127.0.0.1"};
  std::mutex mutex;
  std::vector<std::string> probes;
  std::vector<Pair> offers;
  auto s = setup();
  s.Observer.Probed = [&](SearchStage stage, const Pair& target, const ProbeOutcome& outcome) {
    std::lock_guard lock(mutex);
    probes.push_back(std::to_string(static_cast<int>(stage)) + " " + target.Name + "@" + target.IP + " " +
                     outcome.Reason);
  };
  s.Observer.Offered = [&](const Pair& offer) {
    std::lock_guard lock(mutex);
    offers.push_back(offer);
  };
  const auto result = findMain(withTimeout(backgroundContext(), Millis(13000)), "KASA", "127.0.0.1", s);
  EXPECT_EQ(result.Message, kMsgNoneFound);
  std::sort(probes.begin(), probes.end());  // the sweep's probe and the offer's may overlap
  // Remembered, name answer, sweep and the first offer are probed; the repeat is reported, not probed.
  EXPECT_EQ(probes, (std::vector<std::string>{"0 @127.0.0.1 status 404", "1 @127.0.0.1 status 404",
                                              "2 @127.0.0.1 status 404", "3 KASA@127.0.0.1 status 404"}));
  EXPECT_EQ(offers, (std::vector<Pair>{{"KASA", "127.0.0.1"}, {"KASA", "127.0.0.1"}}));
  EXPECT_EQ(simConnections(Sim), 4);
}

TEST_F(SearchFixture, RepeatedOffersFromASenderThatFailedAreNotProbedAgain) {
  // A device that offers ten times but never answers its page: probed once by the sweep and once
  // for its first offer. Probing every repeat (1.2 s each) would run the search into its deadline.
  auto options = registerNamed("KASA");
  options.Silent = true;
  options.OfferRepeat = 10;
  startRegister(options);
  const auto start = Clock::now();
  const auto result = find("", "");
  EXPECT_EQ(result.Message, kMsgNoneFound);
  EXPECT_EQ(simConnections(Sim), 2);
  EXPECT_LT(since(start).count(), within(Millis(5000), Millis(500)));
}

TEST_F(SearchFixture, NoPrivateAddressEndsBeforeTheSweep) {
  startRegister(registerNamed("KASA"));
  Targets = {};
  const auto result = find("", "");
  EXPECT_EQ(result.Message, kMsgNoPrivateAddress);
  EXPECT_TRUE(result.Found.empty());
  EXPECT_EQ(simConnections(Sim), 0);
}

TEST_F(SearchFixture, EndedContextProbesNoHostAndSaysNotFound) {
  startRegister(registerNamed("KASA"));
  const auto context = backgroundContext();
  cancel(context);
  const auto result = findMain(context, "", "", setup());
  EXPECT_EQ(result.Message, kMsgNoneFound);
  EXPECT_TRUE(result.Found.empty());
  EXPECT_EQ(simConnections(Sim), 0);
}

TEST_F(SearchFixture, CallersDeadlineCutsTheSweepShort) {
  // A listener that never accepts: connects complete through the backlog and every probe would
  // wait out its 1.2 s header limit. (No simulator threads here, so only the search is timed.)
  const auto silent = listenTcp(Endpoint{IpAddress{{127, 0, 0, 1}}, 0}, 256);
  ASSERT_TRUE(silent.valid());
  auto search = setup();
  search.HttpPort = localEndpoint(silent)->Port;
  Targets.hosts.assign(100, "127.0.0.1");
  const auto start = Clock::now();
  const auto result = findMain(withTimeout(backgroundContext(), Millis(800)), "", "", search);
  // The search may overrun its deadline by one 300 ms listening wait at most.
  EXPECT_LT(since(start).count(), within(Millis(800 + 300), Millis(200)));
  EXPECT_EQ(result.Message, kMsgNoneFound);
}
