// The watch: its schedule as a table (what is probed and when discovery is sent again, from the state
// the controller is in and the time since each last began), then the watch after a loss and over the
// error page through the controller (the probe of the last address, the discovery round's offers and
// choice, the error page's reload) against the controller tests' recording port.
#include "connection/controller_watch.h"

#include <gtest/gtest.h>

#include <string>

#include "controller_fixture.h"

namespace {

TEST(WatchSchedule, ProbesAndDiscoversOnlyAfterALossOrOverTheErrorPage) {
  struct Case {
    std::string Name;
    WatchView View;
    WatchPlan Plan;
  };
  const Millis s{1000};
  // Fields left out are false, and a time left out means never sent.
  const Case cases[] = {
      {"connected, waiter page in front", {.HaveAddress = true}, {}},
      {"connected long ago", {.HaveAddress = true, .SinceProbe = 60 * s, .SinceDiscovery = 60 * s}, {}},
      {"starting, the first search running", {.Searching = true, .HaveAddress = true}, {}},
      {"lost, nothing sent yet", {.Lost = true, .HaveAddress = true}, {.Probe = true, .Discover = true}},
      {"lost while a search runs", {.Lost = true, .Searching = true, .HaveAddress = true}, {}},
      {"lost without an address", {.Lost = true}, {.Discover = true}},
      {"probe in flight", {.Lost = true, .HaveAddress = true, .ProbeInFlight = true}, {.Discover = true}},
      {"discovery in flight",
       {.Lost = true, .HaveAddress = true, .DiscoveryInFlight = true},
       {.Probe = true}},
      {"both in flight, long ago",
       {.Lost = true,
        .HaveAddress = true,
        .ProbeInFlight = true,
        .DiscoveryInFlight = true,
        .SinceProbe = 30 * s,
        .SinceDiscovery = 30 * s},
       {}},
      // At most one of each per interval; due at the tick nearest the interval (500 ms ticks).
      {"probe 1.5 s ago",
       {.Lost = true, .HaveAddress = true, .SinceProbe = Millis(1500), .SinceDiscovery = 0 * s},
       {}},
      {"probe a tick before 2 s, early",
       {.Lost = true, .HaveAddress = true, .SinceProbe = Millis(1740), .SinceDiscovery = 0 * s},
       {}},
      {"probe 2 s ago, the tick a little early",
       {.Lost = true, .HaveAddress = true, .SinceProbe = Millis(1990), .SinceDiscovery = 0 * s},
       {.Probe = true}},
      {"probe 2 s ago",
       {.Lost = true, .HaveAddress = true, .SinceProbe = 2 * s, .SinceDiscovery = 2 * s},
       {.Probe = true}},
      {"discovery 2.5 s ago",
       {.Lost = true, .HaveAddress = true, .SinceProbe = 0 * s, .SinceDiscovery = Millis(2500)},
       {}},
      {"discovery 3 s ago",
       {.Lost = true, .HaveAddress = true, .SinceProbe = 0 * s, .SinceDiscovery = 3 * s},
       {.Discover = true}},
      // The error page of the opened address: probed whatever the state, never discovered.
      {"connected, error page in front", {.ErrorPageInFront = true, .HaveAddress = true}, {.Probe = true}},
      {"connected, error page, probe 1 s ago",
       {.ErrorPageInFront = true, .HaveAddress = true, .SinceProbe = 1 * s},
       {}},
      {"connected, error page, probe in flight",
       {.ErrorPageInFront = true, .HaveAddress = true, .ProbeInFlight = true, .SinceProbe = 9 * s},
       {}},
      {"error page while a search runs",
       {.Searching = true, .ErrorPageInFront = true, .HaveAddress = true},
       {.Probe = true}},
      {"lost, error page, search running",
       {.Lost = true, .Searching = true, .ErrorPageInFront = true, .HaveAddress = true},
       {.Probe = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const WatchPlan plan = planWatch(c.View);
    EXPECT_EQ(plan.Probe, c.Plan.Probe);
    EXPECT_EQ(plan.Discover, c.Plan.Discover);
  }
}

}  // namespace

// After a loss the last address is probed every 2 s and discovery sent every 3 s, one of each at a
// time; the answer connects at once; nothing is sent while connected or before the first result.
TEST_F(ControllerTest, WatchAfterALossProbesTheLastAddressUntilItAnswers) {
  const Clock::time_point t0 = Clock::now();
  watchTick(t0);
  EXPECT_TRUE(callsMade().empty()) << "before any result";

  loseAfterConnecting();
  // Both started, neither finished: a later tick starts no second one.
  watchRegister(Ctl, "", t0);
  EXPECT_EQ(queuedTasks(), 2u);
  watchRegister(Ctl, "", t0 + Millis(10000));
  EXPECT_EQ(queuedTasks(), 2u);
  while (runQueuedTask()) {
  }
  EXPECT_EQ(callsMade(), (std::vector<std::string>{"verify 192.168.1.20", "discover"}));
  EXPECT_EQ(posts(), 2) << "the two results of loseAfterConnecting only";

  const Clock::time_point t1 = t0 + Millis(20000);
  watchTick(t1);
  EXPECT_EQ(callsMade(), (std::vector<std::string>{"verify 192.168.1.20", "discover"}));
  watchTick(t1 + Millis(1500));
  EXPECT_TRUE(callsMade().empty());
  watchTick(t1 + Millis(2000));
  EXPECT_EQ(callsMade(), std::vector<std::string>{"verify 192.168.1.20"});
  watchTick(t1 + Millis(3000));
  EXPECT_EQ(callsMade(), std::vector<std::string>{"discover"});

  // A search in flight looks for itself.
  startScan(Ctl);
  watchTick(t1 + Millis(9000));
  EXPECT_EQ(callsMade(), std::vector<std::string>{"find 192.168.1.20"});
  receiveStatus(Ctl);
  takeEvents();

  Answering = [](const std::string& address) { return address == "192.168.1.20"; };
  watchTick(t1 + Millis(20000));
  receiveStatus(Ctl);
  EXPECT_TRUE(connected());
  EXPECT_EQ(takeEvents(), std::vector<Event>{connectedTo("192.168.1.20")}) << "already opened there";
  EXPECT_EQ(logLines().back(), "Connected 192.168.1.20 " + kRememberedFound);
  EXPECT_EQ(loadPair(Folder.Path), kKasa);
  callsMade();

  watchTick(t1 + Millis(40000));
  watchTick(t1 + Millis(60000));
  EXPECT_TRUE(callsMade().empty()) << "while connected";
}

// Discovery offers are claims until their sender answers the probe: the remembered name at a new
// address connects and opens there, and the old address's windows are closed, one log line each.
TEST_F(ControllerTest, WatchTakesAVerifiedOfferAndClosesTheOldAddressWindows) {
  loseAfterConnecting();
  Offers = {{"KASA", "192.168.1.40"}, {"KASA", "192.168.1.31"}};
  Answering = [](const std::string& address) { return address == "192.168.1.31"; };
  StaleWindows = 2;
  watchTick(Clock::now());
  receiveStatus(Ctl);
  EXPECT_EQ(callsMade(), (std::vector<std::string>{"verify 192.168.1.20", "discover", "probe 192.168.1.40",
                                                   "probe 192.168.1.31", "verify 192.168.1.20"}))
      << "the remembered address asked again once its name answered elsewhere";
  EXPECT_EQ(takeEvents(), (std::vector<Event>{connectedTo("192.168.1.31"), opened("192.168.1.31")}));
  EXPECT_EQ(loadPair(Folder.Path), (Pair{"KASA", "192.168.1.31"}));
  EXPECT_EQ(CloseRequests, (std::vector<std::string>{"", "192.168.1.20"}))
      << "the first opening, then the move";
  const auto lines = logLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 3, lines.end()),
      (std::vector<std::string>{"Connected 192.168.1.31 " + text("msgPairedFound"),
                                "Closed stale window 192.168.1.20", "Closed stale window 192.168.1.20"}));
}

// Several registers answering and none with the remembered name: the watch chooses none, as the
// search would; only one answering is taken.
TEST_F(ControllerTest, WatchChoosesByTheSearchRuleAtTheEndOfARound) {
  loseAfterConnecting();
  Offers = {{"KASA2", "192.168.1.31"}, {"KASA3", "192.168.1.32"}, {"KASA2", "192.168.1.31"}};
  Answering = [](const std::string& address) { return address != "192.168.1.20"; };
  watchTick(Clock::now());
  EXPECT_EQ(callsMade(), (std::vector<std::string>{"verify 192.168.1.20", "discover", "probe 192.168.1.31",
                                                   "probe 192.168.1.32", "probe 192.168.1.31"}))
      << "each offer probed, a repeat after the listening";
  receiveStatus(Ctl);
  EXPECT_FALSE(connected());
  EXPECT_TRUE(takeEvents().empty());

  Offers = {{"KASA2", "192.168.1.31"}};
  watchTick(Clock::now() + Millis(5000));
  receiveStatus(Ctl);
  EXPECT_EQ(takeEvents(), (std::vector<Event>{connectedTo("192.168.1.31"), opened("192.168.1.31")}));
  EXPECT_EQ(logLines().back(), "Connected 192.168.1.31 " + text("msgSingleFound"));
}

// Which offers the watch probes is the search's rule: a sender whose connection was reset is found
// from its repeat in the same round, one that served a wrong page is not probed again, and a sender's
// offers beyond one per broadcast address are a flood, dropped. Repeats wait until the listening is
// over; each sender is a candidate, probed with the short limits.
TEST_F(ControllerTest, WatchProbesOffersByTheSearchRule) {
  loseAfterConnecting();
  const Pair moved{"KASA", "192.168.1.31"};
  const Pair wrongPage{"KASA3", "192.168.1.32"};
  const Pair silent{"KASA4", "192.168.1.33"};
  Offers = {moved, moved, wrongPage, wrongPage, silent, silent, silent, silent};
  int probesOfMoved = 0;
  OfferProbe = [&probesOfMoved, moved, wrongPage](const std::string& address) {
    if (address == moved.IP && ++probesOfMoved > 1) return ProbeOutcome{.Ok = true};
    if (address == moved.IP)
      return ProbeOutcome{.Failure = ProbeFailure::ReceiveFailed, .Receive = NetStatus::Reset};
    if (address == wrongPage.IP) return ProbeOutcome{.Failure = ProbeFailure::HttpStatus, .Status = 404};
    return ProbeOutcome{.Failure = ProbeFailure::ConnectTimedOut};
  };
  watchTick(Clock::now());
  const auto calls = takeCalls();
  EXPECT_EQ(described(calls),
            (std::vector<std::string>{"verify 192.168.1.20", "discover", "probe 192.168.1.31",
                                      "probe 192.168.1.32", "probe 192.168.1.33", "probe 192.168.1.31",
                                      "verify 192.168.1.20", "probe 192.168.1.33"}))
      << "the remembered address is asked once its name answered at a new address";
  for (const NetworkCall& call : calls) {
    if (call.Kind == "probe") {
      EXPECT_EQ(call.Limits, (ProbeLimits{Millis(550), Millis(1200), Millis(1800)})) << call.Address;
    }
  }
  receiveStatus(Ctl);
  EXPECT_EQ(loadPair(Folder.Path), moved);
  EXPECT_EQ(logLines().back(), "Connected 192.168.1.31 " + text("msgPairedFound"));
}

// Two machines announcing the remembered name in one round: the remembered address wins even when the
// other answers first, as in the search, and both are named.
TEST_F(ControllerTest, WatchPrefersTheRememberedAddressAmongNamesakes) {
  loseAfterConnecting();
  Offers = {{"KASA", "192.168.1.21"}, {"KASA", "192.168.1.20"}};
  int verifiesOfTheRemembered = 0;
  Answering = [&verifiesOfTheRemembered](const std::string& address) {
    // The watch's own probe of .20 comes first and fails; its offer's probe answers.
    return address != "192.168.1.20" || ++verifiesOfTheRemembered > 1;
  };
  watchTick(Clock::now());
  receiveStatus(Ctl);
  EXPECT_EQ(loadPair(Folder.Path), kKasa);
  EXPECT_EQ(logLines().back(), "Warning: several machines announce KASA: 192.168.1.20, 192.168.1.21");
}

// The remembered name at a new address ends the round's listening early only when the remembered
// address itself, asked then, does not serve the page; offers already heard are still verified and
// chosen among, so twins on the LAN are named. Otherwise the round listens to its end.
TEST_F(ControllerTest, WatchEndsItsListeningEarlyOnlyWhenTheRememberedAddressIsSilent) {
  struct Case {
    const char* Name;
    std::vector<Pair> Heard;
    std::vector<Pair> Late;
    int RememberedAnswersFrom;  // the how-manieth probe of .20 that answers (0: none)
    // After the datagram, in order: p and the last byte of an offer's sender probed (192.168.1.x), v and
    // the remembered address's when it is asked.
    const char* Probed;
    Pair Saved;
    std::string LastLog;
  };
  const std::string paired = "Connected 192.168.1.31 " + text("msgPairedFound");
  const Pair at31{"KASA", "192.168.1.31"};
  const std::vector<Case> cases{
      {"remembered address silent: the later answers are not waited for",
       {at31},
       {{"KASA2", "192.168.1.40"}},
       0,
       "p31 v20",
       at31,
       paired},
      {"remembered address silent: a twin heard in the same burst is named",
       {at31, {"KASA", "192.168.1.32"}},
       {},
       0,
       "p31 v20 p32",
       at31,
       "Warning: several machines announce KASA: 192.168.1.31, 192.168.1.32"},
      {"remembered address serving: its late answer wins",
       {at31},
       {kKasa},
       2,
       "p31 v20 p20",
       kKasa,
       "Warning: several machines announce KASA: 192.168.1.20, 192.168.1.31"},
      {"another name at a new address: the round listens on",
       {{"KASA2", "192.168.1.40"}},
       {at31},
       0,
       "p40 p31 v20",
       at31,
       paired},
  };
  Clock::time_point tick = Clock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    loseAfterConnecting();
    callsMade();
    Offers = c.Heard;
    LateOffers = c.Late;
    int probesOfTheRemembered = 0;
    Answering = [&](const std::string& address) {
      if (address != "192.168.1.20") return true;
      return c.RememberedAnswersFrom != 0 && ++probesOfTheRemembered >= c.RememberedAnswersFrom;
    };
    tick += Millis(10000);  // both of the watch's actions due again
    watchTick(tick);
    receiveStatus(Ctl);
    std::vector<std::string> calls{"verify 192.168.1.20", "discover"};
    std::istringstream probed(c.Probed);
    for (std::string step; probed >> step;)
      calls.push_back((step[0] == 'p' ? "probe 192.168.1." : "verify 192.168.1.") + step.substr(1));
    EXPECT_EQ(callsMade(), calls);
    EXPECT_EQ(loadPair(Folder.Path), c.Saved);
    EXPECT_EQ(logLines().back(), c.LastLog);
  }
}

// The error page of the opened address in front: probed even while connected, and reloaded at the
// next tick once its register answers, if it is still in front; no other title is touched.
TEST_F(ControllerTest, ErrorPageInFrontIsReloadedOnceItsRegisterAnswers) {
  connectBySearch(kKasa);
  takeEvents();
  takeCalls();
  const Clock::time_point t0 = Clock::now();
  for (const char* title :
       {"VELMOR RESTORAN - Garson", "192.168.1.21", "", "192.168.1.20 - Microsoft Edge"}) {
    watchTick(t0, title);
  }
  EXPECT_TRUE(callsMade().empty());

  watchTick(t0, "192.168.1.20");
  EXPECT_EQ(callsMade(), std::vector<std::string>{"verify 192.168.1.20"});
  watchTick(t0 + Millis(2000), "192.168.1.20");
  EXPECT_EQ(callsMade(), std::vector<std::string>{"verify 192.168.1.20"}) << "still not answering";
  EXPECT_TRUE(takeEvents().empty());

  Answering = [](const std::string&) { return true; };
  watchTick(t0 + Millis(4000), "192.168.1.20");
  // Moved on before the reload: nothing is pressed.
  watchTick(t0 + Millis(4500), "VELMOR RESTORAN - Garson");
  EXPECT_TRUE(takeEvents().empty());

  watchTick(t0 + Millis(6000), "192.168.1.20");
  watchTick(t0 + Millis(6500), "192.168.1.20");
  EXPECT_EQ(takeEvents(), (std::vector<Event>{Event{"reload", "192.168.1.20", "", {}}}));
  EXPECT_EQ(logLines().back(), "Reloaded error page 192.168.1.20");
  EXPECT_EQ(posts(), 1) << "a connected register's error page posts no result";

  // A probe of the old address that answers once the application has moved to another register asks
  // for no reload of the new address's error page.
  watchRegister(Ctl, "192.168.1.20", t0 + Millis(9000));
  std::function<void()> staleProbe = takeQueuedTask();
  connectBySearch({"KASA", "192.168.1.31"});
  std::thread(std::move(staleProbe)).join();
  takeEvents();
  watchRegister(Ctl, "192.168.1.31", t0 + Millis(9500));
  EXPECT_TRUE(takeEvents().empty()) << "the old address's answer reloaded the new address's page";
}
