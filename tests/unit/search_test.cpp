// findMain on loopback: the order of the ways it tries, the merge of HTTP hits and offers, and
// that an ended context or deadline stops it in time with every task finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <system_error>

#include "discovery/probe_class.h"
#include "discovery/search.h"
#include "discovery/selection.h"
#include "os/socket.h"
#include "register-sim/sim_server.h"
#include "scan_texts.h"
#include "test_helpers.h"
#include "timing_allowance.h"
#include "udp_responder.h"

namespace {
struct SearchFixture : ::testing::Test {
  SimServer Sim;
  std::atomic<int> Lookups = 0;
  std::atomic<int> TargetCalls = 0;
  std::vector<std::string> LookupAnswer;
  ScanTargets Targets{{"127.0.0.1"}, {}};
  int ThreadsAllowed = -1;  // threads the search may create before creation fails (-1: no limit)
  bool NoThreadOnFailure = false;  // creation fails by handing back no thread instead of throwing
  std::atomic<int> ThreadsMade = 0;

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
    s.StartThread = [this](std::function<void()> task) {
      if (ThreadsAllowed >= 0 && ThreadsMade >= ThreadsAllowed) {
        if (NoThreadOnFailure) return std::thread();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      ++ThreadsMade;
      return std::thread(std::move(task));
    };
    return s;
  }

  ScanResult find(const std::string& savedName, const std::string& savedIP, Millis limit = Millis(13000)) {
    return findMain(withTimeout(backgroundContext(), limit), savedName, savedIP, setup());
  }
};

// Runs body on a thread of its own. A search that has not returned within the limit waits for
// good; the test process ends there, since that search's threads could never be joined.
template <typename Body>
void returnsWithin(Millis limit, Body body) {
  std::promise<void> returned;
  std::thread runner([&] {
    body();
    returned.set_value();
  });
  if (returned.get_future().wait_for(limit) == std::future_status::timeout) {
    ADD_FAILURE() << "the search has not returned after " << limit.count() << " ms";
    std::fflush(stdout);
    std::_Exit(1);
  }
  runner.join();
}

// The result holds this one register, chosen, with this outcome and its text.
void expectOnly(const ScanResult& result, const Pair& pair, ScanOutcome outcome) {
  EXPECT_EQ(result.Selected, pair);
  EXPECT_EQ(result.Found, std::vector<Pair>{pair});
  EXPECT_EQ(result.Outcome, outcome);
  EXPECT_EQ(result.Message, oracleScanText(outcome));
}

SimOptions registerNamed(const std::string& name) {
  SimOptions options;
  options.Name = name;
  return options;
}
}  // namespace

TEST_F(SearchFixture, RememberedAddressThatAnswersEndsTheSearchAtOnce) {
  startRegister(registerNamed("KASA"));
  expectOnly(find("KASA", "127.0.0.1"), Pair{"KASA", "127.0.0.1"}, ScanOutcome::RememberedAddress);
  EXPECT_EQ(Lookups, 0);
  EXPECT_EQ(TargetCalls, 0);
  EXPECT_EQ(simConnections(Sim), 1);
}

TEST_F(SearchFixture, RememberedNameIsTriedWhenTheAddressFails) {
  startRegister(registerNamed("KASA"));
  LookupAnswer = {"127.0.0.1"};
  const auto result = find("KASA", "8.8.8.8");  // not private: fails without traffic
  EXPECT_EQ(result.Selected, (Pair{"KASA", "127.0.0.1"}));
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::RememberedName));
  EXPECT_EQ(Lookups, 1);
  EXPECT_EQ(TargetCalls, 0);
}

// The remembered register restarted and lost its first answer: the second try, beside the sweep,
// still finds it as the remembered address, not as whatever the sweep and the offers make of it.
TEST_F(SearchFixture, RememberedAddressThatTimedOutIsTriedAgainBesideTheSweep) {
  auto options = registerNamed("KASA");
  options.SilentFirst = 1;
  startRegister(options);
  const auto start = Clock::now();
  expectOnly(find("KASA", "127.0.0.1"), Pair{"KASA", "127.0.0.1"}, ScanOutcome::RememberedAddress);
  EXPECT_EQ(TargetCalls, 1);
  // The first try's 2.5 s header limit, then the second try's answer; never the sweep's deadline.
  EXPECT_LT(since(start).count(), within(Millis(2500), Millis(1500)));
}

// Told that the remembered address has just had its try (a re-check after a network change), the
// search asks the name at once instead of trying the address again first, and the address's second
// try beside the sweep still finds the register there.
TEST_F(SearchFixture, RememberedAddressAlreadyTriedGetsItsSecondTryBesideTheSweep) {
  startRegister(registerNamed("KASA"));
  auto s = setup();
  s.RememberedTried = true;
  const auto result = findMain(withTimeout(backgroundContext(), Millis(13000)), "KASA", "127.0.0.1", s);
  EXPECT_EQ(Lookups, 1) << "the name asked before the address was tried again";
  EXPECT_EQ(result.Selected, (Pair{"KASA", "127.0.0.1"}));
  EXPECT_EQ(result.Outcome, ScanOutcome::RememberedAddress);
}

// A name service that swallows every query (a modem whose line is down) gets its share of the
// search and no more: the lookup's context ends after 2 s and the sweep still finds the register.
TEST_F(SearchFixture, HangingNameLookupCostsOnlyItsShare) {
  startRegister(registerNamed("KASA"));
  auto s = setup();
  std::atomic<long long> lookupMs = -1;
  s.Lookup = [&](const Context& context, const std::string&) {
    const auto started = Clock::now();
    waitDone(context, Clock::time_point::max());
    lookupMs = since(started).count();
    return std::vector<std::string>{};
  };
  const auto start = Clock::now();
  const auto result = findMain(withTimeout(backgroundContext(), Millis(13000)), "KASA", "8.8.8.8", s);
  EXPECT_EQ(result.Selected, (Pair{"KASA", "127.0.0.1"}));
  EXPECT_EQ(result.Outcome, ScanOutcome::PairedFound);
  EXPECT_GE(lookupMs, 1950);
  EXPECT_LT(lookupMs, within(Millis(2000), Millis(200)));
  // The lookup's 2 s, then the 2.5 s offer exchange: far from the search's 13 s.
  EXPECT_LT(since(start).count(), within(Millis(4500), Millis(1500)));
}

TEST_F(SearchFixture, RegisterAnsweringHttpAndOfferGivesOneNamedEntry) {
  startRegister(registerNamed("KASA"));
  const auto result = find("", "");
  EXPECT_EQ(result.Found, (std::vector<Pair>{{"KASA", "127.0.0.1"}}));
  EXPECT_EQ(result.Selected, (Pair{"KASA", "127.0.0.1"}));
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::SingleFound));
  EXPECT_EQ(Lookups, 0);  // no remembered name: no lookup
}

TEST_F(SearchFixture, OfferFromAnAddressWithoutTheWaiterPageNeverCounts) {
  auto options = registerNamed("KASA");
  options.Status = 404;
  startRegister(options);
  const auto result = find("", "");
  EXPECT_TRUE(result.Found.empty());
  EXPECT_TRUE(result.Selected.IP.empty());
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::NoneFound));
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
                     probeReason(outcome));
  };
  s.Observer.Offered = [&](const Pair& offer) {
    std::lock_guard lock(mutex);
    offers.push_back(offer);
  };
  const auto result = findMain(withTimeout(backgroundContext(), Millis(13000)), "KASA", "127.0.0.1", s);
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::NoneFound));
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
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::NoneFound));
  EXPECT_EQ(simConnections(Sim), 2);
  EXPECT_LT(since(start).count(), within(Millis(5000), Millis(500)));
}

TEST_F(SearchFixture, NoPrivateAddressEndsBeforeTheSweep) {
  startRegister(registerNamed("KASA"));
  Targets = {};
  const auto result = find("", "");
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::NoPrivateAddress));
  EXPECT_TRUE(result.Found.empty());
  EXPECT_EQ(simConnections(Sim), 0);
}

TEST_F(SearchFixture, EndedContextProbesNoHostAndSaysNotFound) {
  startRegister(registerNamed("KASA"));
  const auto context = backgroundContext();
  cancel(context);
  const auto result = findMain(context, "", "", setup());
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::NoneFound));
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
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::NoneFound));
}

TEST_F(SearchFixture, RememberedAddressNotInCanonicalFormIsNeverTheResult) {
  // The mapped form connects to the same register, but only "127.0.0.1" may be remembered and
  // opened: the sweep finds it under that text.
  startRegister(registerNamed("KASA"));
  expectOnly(find("", "::ffff:127.0.0.1"), Pair{"KASA", "127.0.0.1"}, ScanOutcome::SingleFound);
}

// Offers alone: the first thread (the UDP task) is made, every probe worker fails to start, so each
// connection the register sees is the probe of one offer. Two discovery datagrams reach it.
struct OffersOnly : SearchFixture {
  OffersOnly() {
    ThreadsAllowed = 1;
    Targets = {{"127.0.0.1"}, {"127.0.0.1"}};
  }
};

TEST_F(OffersOnly, LaterOfferIsProbedAfterTheFirstConnectionWasReset) {
  auto options = registerNamed("KASA");
  options.ResetFirst = 1;
  startRegister(options);
  const auto result = find("KASA", "");
  EXPECT_EQ(result.Selected, (Pair{"KASA", "127.0.0.1"}));
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::PairedFound));
  EXPECT_EQ(simConnections(Sim), 2);
}

TEST_F(OffersOnly, OffersBeyondOnePerDatagramAreNotProbed) {
  auto options = registerNamed("KASA");
  options.ResetFirst = 1000;
  options.OfferRepeat = 10;
  startRegister(options);
  const auto result = find("", "");
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::NoneFound));
  EXPECT_EQ(simConnections(Sim), 2);  // 20 offers, two datagrams
}

TEST_F(OffersOnly, DeferredRepeatOfASenderThatHasSinceAnsweredIsDropped) {
  // Three discovery datagrams, three offers. The first probe is reset, so the two repeats wait on
  // the deferred list; the second's probe then answers 404, and the third is no longer wanted.
  Targets.broadcasts = {"127.0.0.1", "127.0.0.1"};
  auto options = registerNamed("KASA");
  options.ResetFirst = 1;
  options.Status = 404;
  startRegister(options);
  EXPECT_EQ(find("", "").Message, oracleScanText(ScanOutcome::NoneFound));
  EXPECT_EQ(simConnections(Sim), 2);
}

// A sender is probed again only when its probe failed before any response came: a wrong status or
// page is the sender's answer, and a flood of its offers must not buy further probes.
struct OfferRetryCase {
  const char* Name;
  void (*Fault)(SimOptions&);
  int Connections;  // two offers, one per discovery datagram
};

class OfferRetry : public OffersOnly, public testing::WithParamInterface<OfferRetryCase> {};

TEST_P(OfferRetry, FollowsHowTheFirstProbeFailed) {
  auto options = registerNamed("KASA");
  GetParam().Fault(options);
  startRegister(options);
  EXPECT_EQ(find("", "").Message, oracleScanText(ScanOutcome::NoneFound));
  EXPECT_EQ(simConnections(Sim), GetParam().Connections);
}

INSTANTIATE_TEST_SUITE_P(
    Search, OfferRetry,
    testing::Values(OfferRetryCase{"status_404", [](SimOptions& o) { o.Status = 404; }, 1},
                    OfferRetryCase{"title_marker_missing", [](SimOptions& o) { o.LowerTitle = true; }, 1},
                    OfferRetryCase{"every_connection_reset", [](SimOptions& o) { o.ResetFirst = 1000; }, 2}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(OffersOnly, TwoOffersFromOneAddressAreEachProbedAndTheFirstNameStays) {
  auto options = registerNamed("KASA");
  options.Udp = false;
  startRegister(options);
  UdpResponder responder({"ZENTAROK_OFFER_V1|KASA|", "ZENTAROK_OFFER_V1|KASA2|"}, true);
  auto search = setup();
  search.UdpPort = responder.port();
  const auto result = findMain(withTimeout(backgroundContext(), Millis(13000)), "", "", search);
  EXPECT_EQ(result.Found, (std::vector<Pair>{{"KASA", "127.0.0.1"}}));
  EXPECT_EQ(simConnections(Sim), 2);
}

TEST_F(SearchFixture, EndedContextStillSendsTheDiscoveryDatagrams) {
  const auto listener = openUdp(Endpoint{IpAddress{{127, 0, 0, 1}}, 0});
  ASSERT_TRUE(listener.valid());
  Targets = {{"127.0.0.1", "127.0.0.1"}, {"127.0.0.1"}};
  auto search = setup();
  search.UdpPort = localEndpoint(listener)->Port;
  const auto context = backgroundContext();
  cancel(context);
  EXPECT_EQ(findMain(context, "", "", search).Message, oracleScanText(ScanOutcome::NoneFound));
  // One datagram per target, waiting in the listener's socket.
  std::vector<char> buffer(64);
  int datagrams = 0;
  while (receiveFrom(backgroundContext(), listener, buffer, Clock::now() + Millis(1000)).Status == NetStatus::Ok) {
    ++datagrams;
  }
  EXPECT_EQ(datagrams, 3);
}

// A search whose tasks cannot all be started still ends normally with what it has, every started
// task joined (the fixture's threads are std::threads: one left unjoined ends the test process).
struct ThreadFailureCase {
  const char* Name;
  int ThreadsAllowed;
  std::vector<Pair> Found;
  bool NoThread = false;  // the starter hands back no thread instead of throwing
};

class SearchThreadFailure : public SearchFixture, public testing::WithParamInterface<ThreadFailureCase> {};

TEST_P(SearchThreadFailure, EndsNormallyWithWhatItHas) {
  const auto& c = GetParam();
  startRegister(registerNamed("KASA"));
  ThreadsAllowed = c.ThreadsAllowed;
  NoThreadOnFailure = c.NoThread;
  Targets.hosts.assign(5, "127.0.0.1");
  returnsWithin(Millis(15000), [&] { EXPECT_EQ(find("", "").Found, c.Found); });
  EXPECT_EQ(ThreadsMade, c.ThreadsAllowed);
}

INSTANTIATE_TEST_SUITE_P(
    Search, SearchThreadFailure,
    testing::Values(ThreadFailureCase{"no_task_at_all", 0, {}},
                    ThreadFailureCase{"udp_task_only", 1, {{"KASA", "127.0.0.1"}}},
                    ThreadFailureCase{"udp_task_and_two_workers", 3, {{"KASA", "127.0.0.1"}}},
                    ThreadFailureCase{"no_thread_handed_back", 0, {}, true},
                    ThreadFailureCase{"udp_task_only_then_no_thread", 1, {{"KASA", "127.0.0.1"}}, true}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(SearchFixture, ThrowWhileStartingTheSweepEndsItsTasksAndReturns) {
  // Something thrown after the UDP task and a worker are running and before the work queue is
  // closed (a thread or a copy without memory): the search still ends its tasks and passes it on.
  startRegister(registerNamed("KASA"));
  Targets.hosts.assign(5, "127.0.0.1");
  auto search = setup();
  search.StartThread = [this](std::function<void()> task) {
    if (ThreadsMade == 2) throw 7;  // not a std::exception: no starter's guard holds it back
    ++ThreadsMade;
    return std::thread(std::move(task));
  };
  returnsWithin(Millis(5000), [&] {
    EXPECT_THROW(findMain(withTimeout(backgroundContext(), Millis(13000)), "", "", search), int);
  });
}

// A listener that never accepts: every connect completes through its backlog and each probe then
// waits for headers until the 1.2 s limit or the deadline. The bounds below are the rules' own
// figures, written out, so that a changed constant fails here.
struct SilentListener : SearchFixture {
  Socket Silent = listenTcp(Endpoint{IpAddress{{127, 0, 0, 1}}, 0}, 4096);

  SearchSetup silentSetup() {
    auto search = setup();
    search.HttpPort = localEndpoint(Silent)->Port;
    return search;
  }
};

TEST_F(SilentListener, SweepKeepsAtMost48ProbesOpenAtOnce) {
  ASSERT_TRUE(Silent.valid());
  Targets.hosts.assign(100, "127.0.0.1");
  // The search's tasks (the UDP exchange and 48 probe workers) are held at a gate until the last of
  // them is made, and the search is ended 1150 ms after the gate opens. Every probe outlasts that
  // (it waits 1.2 s for headers after its connect), so each worker makes one at most: the
  // connections queued at the listener were open at once. Without the gate, a sanitized build on a
  // busy machine takes longer than that to make 48 threads, and the window would measure that.
  constexpr int kTasks = 1 + 48;
  std::promise<void> allMade;
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  auto search = silentSetup();
  search.StartThread = [&](std::function<void()> task) {
    if (++ThreadsMade == kTasks) allMade.set_value();
    return std::thread([gate, task = std::move(task)] {
      gate.wait();
      task();
    });
  };
  const auto caller = withTimeout(backgroundContext(), Millis(13000));
  auto searched = std::async(std::launch::async, [&] { findMain(caller, "", "", search); });
  const bool made = allMade.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  const auto opened = Clock::now();
  open.set_value();
  waitDone(caller, opened + Millis(1150));
  cancel(caller);
  searched.get();
  ASSERT_TRUE(made) << "the search made " << ThreadsMade << " tasks";

  int queued = 0;
  Socket connection;
  while (acceptTcp(backgroundContext(), Silent, Clock::now() + Millis(300), connection) == NetStatus::Ok) {
    ++queued;
  }
  EXPECT_EQ(queued, 48);
}

TEST_F(SilentListener, SweepEndsElevenSecondsAfterItStarts) {
  ASSERT_TRUE(Silent.valid());
  // 1200 probes of 1.2 s, 48 at a time, would take 30 s; the caller allows 13 s.
  Targets.hosts.assign(1200, "127.0.0.1");
  const auto start = Clock::now();
  const auto result = findMain(withTimeout(backgroundContext(), Millis(13000)), "", "", silentSetup());
  const auto took = since(start).count();
  EXPECT_EQ(result.Message, oracleScanText(ScanOutcome::NoneFound));
  EXPECT_GE(took, 11000);
  // Returned within about 300 ms of the sweep deadline.
  EXPECT_LT(took, within(Millis(11000 + 300), Millis(300)));
}
