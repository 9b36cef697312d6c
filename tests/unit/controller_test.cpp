// Connection controller against a recording window port and scripted search and probe stand-ins (no
// network): one search or typed check at a time, the texts, log lines and record of each outcome,
// the re-check, nested calls behind a warning box, and a concurrent run for ThreadSanitizer.
#include "controller_fixture.h"

namespace {

TEST_F(ControllerTest, SearchRunsOnceFromTheSavedPairAndPressesDuringItAreDropped) {
  Ctl.State.Saved = kKasa;
  SearchAnswer = [](const Pair& saved) { return selecting(saved, kRememberedFound); };

  startScan(Ctl);
  EXPECT_EQ(takeEvents(), std::vector<Event>{searching()});
  EXPECT_EQ(queuedTasks(), 1u);
  EXPECT_TRUE(scanning());

  // Every request while the search runs: nothing shown, nothing started, nothing queued.
  Typed = "192.168.1.50";
  startScan(Ctl);
  checkConnection(Ctl);
  manualConnect(Ctl);
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(queuedTasks(), 1u);

  ASSERT_TRUE(runQueuedTask());
  const NetworkCall call = onlyCall();
  EXPECT_EQ(call.Kind, "find");
  EXPECT_EQ(call.Name, "KASA");
  EXPECT_EQ(call.Address, "192.168.1.20");
  EXPECT_GT(call.Budget, Millis(12000));
  EXPECT_LE(call.Budget, Millis(13000));
  EXPECT_TRUE(done(call.Used)) << "the search context is released when the task ends";
  EXPECT_EQ(posts(), 1);
  EXPECT_FALSE(scanning());
  EXPECT_FALSE(connected()) << "only receiveStatus applies the result";
  EXPECT_TRUE(takeEvents().empty()) << "the search task touches the window only by posting";

  receiveStatus(Ctl);
  EXPECT_EQ(takeEvents(), (std::vector<Event>{connectedTo("192.168.1.20"), opened("192.168.1.20")}));
  EXPECT_EQ(logLines(), std::vector<std::string>{"Connected 192.168.1.20 " + kRememberedFound});
  EXPECT_EQ(loadPair(Folder.Path), kKasa);
  EXPECT_TRUE(connected());
  EXPECT_EQ(Ctl.State.Current, kKasa);
  EXPECT_EQ(Ctl.State.Saved, kKasa);
}

TEST_F(ControllerTest, ResultWithoutAddressDisconnectsButKeepsTheRememberedRegister) {
  connectBySearch(kKasa);
  takeEvents();
  takeCalls();

  const std::vector<ScanResult> results = {
      nothing(kNothingFound),
      ScanResult{{{"A", "192.168.1.20"}, {"B", "192.168.1.21"}}, {}, kSeveralFound},
  };
  for (const ScanResult& result : results) {
    SCOPED_TRACE(result.Message);
    SearchAnswer = [result](const Pair&) { return result; };
    startScan(Ctl);
    ASSERT_TRUE(runQueuedTask());
    // The next search starts from the last remembered register, name included.
    const NetworkCall call = onlyCall();
    EXPECT_EQ(call.Name, "KASA");
    EXPECT_EQ(call.Address, "192.168.1.20");

    receiveStatus(Ctl);
    EXPECT_EQ(takeEvents(), (std::vector<Event>{searching(), status(kNotConnected, result.Message)}))
        << "a search failure shows no warning box";
    EXPECT_EQ(logLines().back(), "Not connected " + result.Message);
    EXPECT_FALSE(connected());
    EXPECT_EQ(Ctl.State.Current, kKasa);
    EXPECT_EQ(Ctl.State.Saved, kKasa);
    EXPECT_EQ(loadPair(Folder.Path), kKasa);
  }
}

// What a result leaves in Current, Saved and the record, from the remembered KASA at .20: a register
// found again at .20 without a name (the sweep alone) keeps KASA; anywhere else, or typed, it does
// not, and an announced name is taken as announced.
TEST_F(ControllerTest, RememberedNameIsKeptOnlyForTheRememberedAddress) {
  struct Case {
    const char* Name;
    Pair Selected;
    ScanOutcome Outcome;
    Pair Remembered;
  };
  const std::vector<Case> cases{
      {"sweep_alone_at_the_remembered_address", {"", "192.168.1.20"}, ScanOutcome::SingleFound, kKasa},
      {"sweep_alone_elsewhere", {"", "192.168.1.21"}, ScanOutcome::SingleFound, {"", "192.168.1.21"}},
      {"another_name_announced_there",
       {"KASA2", "192.168.1.20"},
       ScanOutcome::SingleFound,
       {"KASA2", "192.168.1.20"}},
      {"typed_remembered_address", {"", "192.168.1.20"}, ScanOutcome::ManualConfirmed, {"", "192.168.1.20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      std::lock_guard lock(Ctl.State.Mutex);
      Ctl.State.Saved = kKasa;
    }
    const ScanResult result{{c.Selected}, c.Selected, kRememberedFound, c.Outcome};
    SearchAnswer = [result](const Pair&) { return result; };
    startScan(Ctl);
    ASSERT_TRUE(runQueuedTask());
    receiveStatus(Ctl);
    EXPECT_EQ(Ctl.State.Current, c.Remembered);
    EXPECT_EQ(Ctl.State.Saved, c.Remembered);
    EXPECT_EQ(loadPair(Folder.Path), c.Remembered);
  }
}

// A search that saw two machines announcing the remembered name connects to its choice, logs one
// warning naming both, and keeps the warning in the detail label after the waiter application opens.
TEST_F(ControllerTest, TwoMachinesUnderTheRememberedNameAreSaidInTheLogAndTheDetail) {
  ScanResult result{
      {kKasa, {"KASA", "192.168.1.21"}}, kKasa, text("msgPairedFound"), ScanOutcome::PairedFound};
  result.Namesakes = {"192.168.1.20", "192.168.1.21"};
  SearchAnswer = [result](const Pair&) { return result; };
  startScan(Ctl);
  ASSERT_TRUE(runQueuedTask());
  receiveStatus(Ctl);
  const Event warned =
      status(kConnected + "192.168.1.20", text("detailNamesakesPrefix") + "192.168.1.20, 192.168.1.21");
  EXPECT_EQ(takeEvents(), (std::vector<Event>{searching(), opened("192.168.1.20"), warned}));
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "Connected 192.168.1.20 " + text("msgPairedFound"),
                            "Warning: several machines announce KASA: 192.168.1.20, 192.168.1.21"}));
  EXPECT_EQ(loadPair(Folder.Path), kKasa);
}

TEST_F(ControllerTest, TypedAddressIsJudgedBeforeAnythingStarts) {
  struct Case {
    std::string Typed;
    std::string Canonical;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"8.8.8.8", ""},
      {"", ""},
      {"192.168.1.300", ""},
      {"192.168.01.5", ""},
      {"192.168.1", ""},
      {"fe80::1", ""},
      {"kasa", ""},
      {" 192.168.1.50\t", "192.168.1.50"},
      {"10.0.0.7", "10.0.0.7"},
      {"::ffff:172.16.4.9", "172.16.4.9"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE("typed \"" + item.Typed + "\"");
    Typed = item.Typed;
    manualConnect(Ctl);
    if (item.Canonical.empty()) {
      EXPECT_EQ(takeEvents(), std::vector<Event>{warning(kBadAddress)});
      EXPECT_EQ(queuedTasks(), 0u);
      EXPECT_FALSE(scanning());
      continue;
    }
    EXPECT_EQ(takeEvents(),
              std::vector<Event>{status(kVerifying, item.Canonical + ":8787/pc adresi kontrol ediliyor")});
    EXPECT_TRUE(scanning());
    ASSERT_TRUE(runQueuedTask());
    const NetworkCall call = onlyCall();
    EXPECT_EQ(call.Kind, "verify");
    EXPECT_EQ(call.Address, item.Canonical);
    EXPECT_EQ(call.Port, 8787);
    EXPECT_GT(call.Budget, Millis(3000));
    EXPECT_LE(call.Budget, Millis(4000));
    EXPECT_TRUE(done(call.Used));
    EXPECT_FALSE(scanning());
  }
  EXPECT_EQ(posts(), 3);
}

TEST_F(ControllerTest, TypedAddressDuringASearchOrCheckIsDroppedButStillJudged) {
  const std::vector<std::pair<std::string, std::function<void()>>> inFlight = {
      {"search", [this] { startScan(Ctl); }},
      {"typed check",
       [this] {
         Typed = "192.168.1.77";
         manualConnect(Ctl);
       }},
  };
  for (const auto& [name, begin] : inFlight) {
    SCOPED_TRACE(name);
    begin();
    takeEvents();
    ASSERT_EQ(queuedTasks(), 1u);

    Typed = "192.168.1.50";
    manualConnect(Ctl);
    EXPECT_TRUE(takeEvents().empty());
    Typed = "8.8.8.8";
    manualConnect(Ctl);
    EXPECT_EQ(takeEvents(), std::vector<Event>{warning(kBadAddress)});
    EXPECT_EQ(queuedTasks(), 1u);

    ASSERT_TRUE(runQueuedTask());
    receiveStatus(Ctl);
    takeEvents();
    EXPECT_EQ(takeCalls().size(), 1u) << "only the first request reached the network";
  }
}

TEST_F(ControllerTest, TypedAddressThatAnswersConnectsWithoutAMachineName) {
  savePair(Folder.Path, kKasa);
  Ctl.State.Saved = loadPair(Folder.Path);
  Answering = [](const std::string& address) { return address == "192.168.1.50"; };
  Typed = "192.168.1.50";

  manualConnect(Ctl);
  ASSERT_TRUE(runQueuedTask());
  EXPECT_EQ(posts(), 1);
  receiveStatus(Ctl);

  EXPECT_EQ(takeEvents(),
            (std::vector<Event>{status(kVerifying, "192.168.1.50:8787/pc adresi kontrol ediliyor"),
                                connectedTo("192.168.1.50"), opened("192.168.1.50")}));
  EXPECT_EQ(logLines(), std::vector<std::string>{"Connected 192.168.1.50 " + kManualOk});
  const Pair typed{"", "192.168.1.50"};
  EXPECT_EQ(loadPair(Folder.Path), typed) << "the remembered machine name is forgotten";
  EXPECT_EQ(Ctl.State.Current, typed);
  EXPECT_TRUE(connected());

  // The next search has no name to look up.
  takeCalls();
  startScan(Ctl);
  ASSERT_TRUE(runQueuedTask());
  const NetworkCall call = onlyCall();
  EXPECT_EQ(call.Name, "");
  EXPECT_EQ(call.Address, "192.168.1.50");
}

TEST_F(ControllerTest, TypedAddressThatDoesNotAnswerWarnsWithTheFirewallHintOnce) {
  Typed = "192.168.1.50";
  manualConnect(Ctl);
  ASSERT_TRUE(runQueuedTask());
  receiveStatus(Ctl);

  EXPECT_EQ(takeEvents(),
            (std::vector<Event>{status(kVerifying, "192.168.1.50:8787/pc adresi kontrol ediliyor"),
                                status(kNotConnected, kManualFailed),
                                warning(kManualFailed + "\n\n" + kFirewall)}));
  EXPECT_EQ(logLines(), std::vector<std::string>{"Not connected " + kManualFailed});
  EXPECT_FALSE(readBytes(pairingFilePath(Folder.Path)).has_value()) << "a failure writes no record";
  EXPECT_FALSE(connected());

  // Each result is applied once: a further receiveStatus with nothing posted changes nothing.
  receiveStatus(Ctl);
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(logLines().size(), 1u);

  // A later typed check that answers clears what the failed one left.
  Answering = [](const std::string&) { return true; };
  manualConnect(Ctl);
  ASSERT_TRUE(runQueuedTask());
  receiveStatus(Ctl);
  const auto events = takeEvents();
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.Kind == "warning"; }),
            0);
  EXPECT_TRUE(connected());
}

TEST_F(ControllerTest, WaiterAppOpensOnlyForAnAddressItWasNotOpenedFor) {
  connectBySearch(kKasa);
  EXPECT_EQ(takeEvents(),
            (std::vector<Event>{searching(), connectedTo("192.168.1.20"), opened("192.168.1.20")}));

  // Same address, new name: texts, log and record follow, Edge is not started again.
  connectBySearch({"KASA2", "192.168.1.20"});
  EXPECT_EQ(takeEvents(), (std::vector<Event>{searching(), connectedTo("192.168.1.20")}));
  EXPECT_EQ(loadPair(Folder.Path), (Pair{"KASA2", "192.168.1.20"}));
  EXPECT_EQ(logLines().size(), 2u);

  connectBySearch({"KASA", "192.168.1.21"});
  EXPECT_EQ(takeEvents(),
            (std::vector<Event>{searching(), connectedTo("192.168.1.21"), opened("192.168.1.21")}));

  // A launch that fails leaves OpenedIP, so the next result for that address tries again.
  LaunchSucceeds = false;
  connectBySearch({"KASA", "192.168.1.22"});
  connectBySearch({"KASA", "192.168.1.22"});
  const auto events = takeEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), opened("192.168.1.22")), 2);
}

TEST_F(ControllerTest, CheckSearchesWhenNotConnectedAndWaitsForARunningSearch) {
  checkConnection(Ctl);
  EXPECT_EQ(takeEvents(), std::vector<Event>{searching()});
  EXPECT_EQ(queuedTasks(), 1u);

  checkConnection(Ctl);
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(queuedTasks(), 1u);
}

TEST_F(ControllerTest, ReCheckOfARegisterThatStillAnswersChangesNothing) {
  connectBySearch(kKasa);
  takeEvents();
  takeCalls();
  const int postsBefore = posts();
  Answering = [](const std::string&) { return true; };

  checkConnection(Ctl);
  EXPECT_FALSE(scanning()) << "a re-check is not a search";
  ASSERT_TRUE(runQueuedTask());

  const NetworkCall call = onlyCall();
  EXPECT_EQ(call.Kind, "verify");
  EXPECT_EQ(call.Address, "192.168.1.20");
  EXPECT_EQ(call.Port, 8787);
  // Room for a known address's two tries of 4.5 s: a lost answer on a slow link is asked for again.
  EXPECT_GT(call.Budget, Millis(8000));
  EXPECT_LE(call.Budget, Millis(9000));
  EXPECT_TRUE(done(call.Used));
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(queuedTasks(), 0u);
  EXPECT_EQ(posts(), postsBefore);
  EXPECT_TRUE(connected());
}

// The tick's re-check gives the connected address both of a known address's tries (9 s) before a
// search, so that a slow link's lost answer is not taken for a move; after a network change the
// address gets one quick try (1.5 s), and the search is told, so that it gives the second
// try beside its name step and sweep instead of before them.
TEST_F(ControllerTest, ReCheckAfterANetworkChangeLeavesTheSecondTryToTheSearch) {
  struct Case {
    const char* Name;
    RecheckCause Cause;
    Millis MoreThan;
    Millis AtMost;
    bool SearchTold;
  };
  const Case cases[] = {
      {"tick", RecheckCause::Tick, Millis(8000), Millis(9000), false},
      {"network change", RecheckCause::NetworkChange, Millis(1000), Millis(1500), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    connectBySearch(kKasa);
    takeCalls();
    checkConnection(Ctl, c.Cause);
    ASSERT_TRUE(runQueuedTask());
    const NetworkCall probe = onlyCall();
    EXPECT_EQ(probe.Address, "192.168.1.20");
    EXPECT_GT(probe.Budget, c.MoreThan);
    EXPECT_LE(probe.Budget, c.AtMost);
    ASSERT_TRUE(runQueuedTask());
    const NetworkCall search = onlyCall();
    EXPECT_EQ(search.Kind, "find");
    EXPECT_EQ(search.RememberedTried, c.SearchTold);
    receiveStatus(Ctl);
  }
}

TEST_F(ControllerTest, FailedReCheckStartsASearchFromItsTask) {
  connectBySearch(kKasa);
  takeEvents();
  takeCalls();

  checkConnection(Ctl);
  EXPECT_TRUE(takeEvents().empty());
  ASSERT_TRUE(runQueuedTask());

  const auto events = takeEvents();
  ASSERT_EQ(events, std::vector<Event>{searching()});
  EXPECT_NE(events[0].Thread, std::this_thread::get_id()) << "the status is set from the re-check task";
  EXPECT_TRUE(scanning());
  EXPECT_TRUE(connected()) << "connected until the new result is applied";

  takeCalls();
  ASSERT_TRUE(runQueuedTask());
  const NetworkCall call = onlyCall();
  EXPECT_EQ(call.Kind, "find");
  EXPECT_EQ(call.Name, "KASA");
  EXPECT_EQ(call.Address, "192.168.1.20") << "the new search tries the old address first";
}

TEST_F(ControllerTest, ReCheckDoesNotHoldBackASearchAndItsOwnSearchIsThenDropped) {
  connectBySearch(kKasa);
  takeEvents();

  checkConnection(Ctl);  // re-check waiting
  startScan(Ctl);        // the button, meanwhile
  EXPECT_EQ(takeEvents(), std::vector<Event>{searching()});
  EXPECT_EQ(queuedTasks(), 2u);

  ASSERT_TRUE(runQueuedTask());  // the re-check fails, but a search already runs
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(queuedTasks(), 1u);
}

// A re-check probes the address it copied at the tick. When the user has connected elsewhere, or the
// connection was given up, before its probe fails, that failure means nothing: no search, no status.
TEST_F(ControllerTest, StaleReCheckFailureStartsNoSearch) {
  const std::vector<std::pair<std::string, std::function<void()>>> meanwhile = {
      {"typed address elsewhere",
       [this] {
         Answering = [](const std::string& address) { return address == "192.168.1.50"; };
         Typed = "192.168.1.50";
         manualConnect(Ctl);
         ASSERT_TRUE(runQueuedTask());
         receiveStatus(Ctl);
       }},
      {"newer search result elsewhere",
       [this] {
         connectBySearch({"KASA2", "192.168.1.21"});
       }},
      {"connection lost",
       [this] {
         SearchAnswer = [](const Pair&) { return nothing(kNothingFound); };
         startScan(Ctl);
         ASSERT_TRUE(runQueuedTask());
         receiveStatus(Ctl);
       }},
      // The state still names 192.168.1.20, but the user's choice waits in the queue; a search now
      // could replace it.
      {"typed address elsewhere, not yet applied",
       [this] {
         Answering = [](const std::string& address) { return address == "192.168.1.50"; };
         Typed = "192.168.1.50";
         manualConnect(Ctl);
         ASSERT_TRUE(runQueuedTask());
       }},
  };
  for (const auto& [name, change] : meanwhile) {
    SCOPED_TRACE(name);
    connectBySearch(kKasa);
    Answering = [](const std::string&) { return false; };
    checkConnection(Ctl);  // the re-check of 192.168.1.20 waits
    ASSERT_EQ(queuedTasks(), 1u);
    std::function<void()> recheck = takeQueuedTask();
    change();
    takeEvents();
    takeCalls();

    std::thread(std::move(recheck)).join();
    EXPECT_EQ(onlyCall().Address, "192.168.1.20");
    EXPECT_TRUE(takeEvents().empty()) << "no \"ANA KASA ARANIYOR...\" while the newer state holds";
    EXPECT_EQ(queuedTasks(), 0u) << "no search started";
    EXPECT_FALSE(scanning());
  }
}

// A task the system cannot start (std::thread throws when no thread can be made) ends as the result
// it stood for would without an answer: the usual texts, Scanning cleared, the next search possible.
TEST_F(ControllerTest, TaskThatCannotStartEndsAsAResultWithoutAnAddress) {
  const std::string noneFound = text("msgNoneFound");
  struct Case {
    std::string Name;
    std::function<void()> Before;  // while tasks still start
    std::function<void()> Request;
    std::vector<Event> Expected;
  };
  const std::vector<Case> cases = {
      {"search", [] {}, [this] { startScan(Ctl); }, {searching(), status(kNotConnected, noneFound)}},
      {"typed check", [this] { Typed = "192.168.1.50"; }, [this] { manualConnect(Ctl); },
       {status(kVerifying, "192.168.1.50:8787/pc adresi kontrol ediliyor"), status(kNotConnected, kManualFailed),
        warning(kManualFailed + "\n\n" + kFirewall)}},
      {"a failed re-check's search",
       [this] {
         connectBySearch(kKasa);
         takeEvents();
         checkConnection(Ctl);
       },
       [this] { ASSERT_TRUE(runQueuedTask()); }, {searching(), status(kNotConnected, noneFound)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Before();
    TasksStart = false;
    const int postsBefore = posts();
    c.Request();
    EXPECT_FALSE(scanning());
    EXPECT_EQ(posts(), postsBefore + 1);
    EXPECT_EQ(queuedTasks(), 0u);
    receiveStatus(Ctl);
    EXPECT_EQ(takeEvents(), c.Expected);
    EXPECT_FALSE(connected());

    TasksStart = true;
    startScan(Ctl);
    EXPECT_EQ(queuedTasks(), 1u) << "the next search starts";
    ASSERT_TRUE(runQueuedTask());
    receiveStatus(Ctl);
    takeEvents();
  }
  // None of the tasks that never ran is still counted: the close does not wait for them.
  EXPECT_TRUE(stopTasks(Ctl.State, Millis(0)));
}

// The watch's probe and discovery that cannot start leave nothing in flight: the next due tick sends
// both again, and the close does not wait for them.
TEST_F(ControllerTest, WatchTaskThatCannotStartIsTriedAgainAtTheNextDueTick) {
  loseAfterConnecting();
  const Clock::time_point t0 = Clock::now();
  TasksStart = false;
  watchTick(t0);
  EXPECT_TRUE(callsMade().empty());
  TasksStart = true;
  watchTick(t0 + Millis(3000));
  EXPECT_EQ(callsMade(), (std::vector<std::string>{"verify 192.168.1.20", "discover"}));
  EXPECT_TRUE(stopTasks(Ctl.State, Millis(0)));
}

// "UYGULAMAYI AÇ" goes through the controller, which alone records the opened address, and only
// once the launch has started.
TEST_F(ControllerTest, AppButtonWarnsUntilConnectedAndRemembersOnlyAStartedLaunch) {
  openApp(Ctl);
  EXPECT_EQ(takeEvents(), std::vector<Event>{warning(text("warnNotConnected"))});
  EXPECT_EQ(openedAddress(Ctl), "");

  LaunchSucceeds = false;
  connectBySearch(kKasa);
  openApp(Ctl);
  EXPECT_EQ(takeEvents(), (std::vector<Event>{searching(), connectedTo("192.168.1.20"), opened("192.168.1.20"),
                                              opened("192.168.1.20")}));
  EXPECT_EQ(openedAddress(Ctl), "");

  LaunchSucceeds = true;
  openApp(Ctl);
  openApp(Ctl);  // with no window of it open, every press starts Edge again
  EXPECT_EQ(takeEvents(), (std::vector<Event>{opened("192.168.1.20"), opened("192.168.1.20")}));
  EXPECT_EQ(openedAddress(Ctl), "192.168.1.20");

  SearchAnswer = [](const Pair&) { return nothing(kNothingFound); };
  startScan(Ctl);
  ASSERT_TRUE(runQueuedTask());
  receiveStatus(Ctl);
  takeEvents();
  openApp(Ctl);
  EXPECT_EQ(takeEvents(), std::vector<Event>{warning(text("warnNotConnected"))});
}

// One waiter window, ever, across restarts: the first opening of an instance takes over a window
// left open at the record's address, and otherwise closes what an earlier instance left (all waiter
// windows when no address is known) before it launches.
TEST_F(ControllerTest, FirstOpeningTakesOverOrClearsWhatAnEarlierInstanceLeft) {
  struct Case {
    const char* Name;
    std::optional<Pair> Record;  // at start; none: no record
    bool WindowOpen;
    std::string ConnectTo;
    std::vector<Event> Shown;
    std::vector<std::string> Closed;
    std::string LastLogLine;
  };
  const std::string here = "192.168.1.20";
  const Case cases[] = {
      {"restart at the record's address",
       kKasa,
       true,
       here,
       {adopted(here)},
       {},
       "Connected " + here + " " + kRememberedFound},
      {"the window was closed meanwhile",
       kKasa,
       false,
       here,
       {opened(here)},
       {},
       "Connected " + here + " " + kRememberedFound},
      {"the register moved while the program was off",
       kKasa,
       true,
       "192.168.1.21",
       {opened("192.168.1.21")},
       {here},
       "Closed stale window " + here},
      {"no record", std::nullopt, true, here, {opened(here)}, {""}, "Closed stale window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(pairingFilePath(Folder.Path));
    if (c.Record) savePair(Folder.Path, *c.Record);
    Ctl.State.OpenedIP.clear();
    initController(Ctl, Folder.Path);
    AppWindowOpen = c.WindowOpen;
    StaleWindows = 1;
    CloseRequests.clear();
    connectBySearch({"KASA", c.ConnectTo});
    auto shown = takeEvents();
    shown.erase(shown.begin(), shown.begin() + 2);  // searching, connected
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(CloseRequests, c.Closed);
    EXPECT_EQ(logLines().back(), c.LastLogLine);
    EXPECT_EQ(openedAddress(Ctl), c.ConnectTo);
  }
}

// Within one instance: "UYGULAMAYI AÇ" at the address already opened brings its window forward, or
// opens it again when the waiter closed it, and never closes that address's own window. Only a move
// closes windows, the old address's, and then opens anew rather than take over a waiter window that
// may still show the old register.
TEST_F(ControllerTest, OpeningAgainNeverClosesTheAddressesOwnWindow) {
  connectBySearch(kKasa);
  takeEvents();
  AppWindowOpen = true;
  openApp(Ctl);
  EXPECT_EQ(takeEvents(), std::vector<Event>{adopted("192.168.1.20")});
  AppWindowOpen = false;  // the waiter closed it
  openApp(Ctl);
  EXPECT_EQ(takeEvents(), std::vector<Event>{opened("192.168.1.20")});
  EXPECT_EQ(CloseRequests, std::vector<std::string>{""}) << "only the first opening, with no record";

  AppWindowOpen = true;
  StaleWindows = 1;
  connectBySearch({"KASA", "192.168.1.21"});
  EXPECT_EQ(takeEvents(),
            (std::vector<Event>{searching(), connectedTo("192.168.1.21"), opened("192.168.1.21")}));
  EXPECT_EQ(CloseRequests, (std::vector<std::string>{"", "192.168.1.20"}));
  EXPECT_EQ(openedAddress(Ctl), "192.168.1.21");
  EXPECT_EQ(logLines().back(), "Closed stale window 192.168.1.20");
}

// A search can start in the gap between a finished result and its application on the UI thread. Both results are then applied, once each and in order, and a failed typed check's
// firewall hint stays with its own message.
TEST_F(ControllerTest, ResultsFinishedInTheGapAreEachAppliedOnceInOrder) {
  connectBySearch(kKasa);
  takeEvents();
  Answering = [](const std::string&) { return false; };
  SearchAnswer = [](const Pair&) { return nothing(kNothingFound); };

  Typed = "192.168.1.50";
  manualConnect(Ctl);
  ASSERT_TRUE(runQueuedTask());  // the typed check fails and posts; not yet applied
  startScan(Ctl);                // the button, pressed before the UI thread took the post
  ASSERT_TRUE(runQueuedTask());  // the search finds nothing and posts
  EXPECT_EQ(posts(), 1 + 2);

  receiveStatus(Ctl);
  receiveStatus(Ctl);
  EXPECT_EQ(
      takeEvents(),
      (std::vector<Event>{status(kVerifying, "192.168.1.50:8787/pc adresi kontrol ediliyor"), searching(),
                          status(kNotConnected, kManualFailed), warning(kManualFailed + "\n\n" + kFirewall),
                          status(kNotConnected, kNothingFound)}));
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{"Connected 192.168.1.20 " + kRememberedFound,
                                      "Not connected " + kManualFailed, "Not connected " + kNothingFound}));
  EXPECT_FALSE(connected());
}

// Two connections finished before the first is applied: both are applied in order, so the record,
// the texts and Edge end on the later register.
TEST_F(ControllerTest, ConnectionsFinishedBackToBackAreAppliedInOrder) {
  SearchAnswer = [](const Pair&) { return selecting(kKasa, kRememberedFound); };
  startScan(Ctl);
  ASSERT_TRUE(runQueuedTask());
  Answering = [](const std::string&) { return true; };
  Typed = "192.168.1.50";
  manualConnect(Ctl);
  ASSERT_TRUE(runQueuedTask());
  takeEvents();

  receiveStatus(Ctl);
  EXPECT_EQ(takeEvents(), (std::vector<Event>{connectedTo("192.168.1.20"), opened("192.168.1.20"),
                                              connectedTo("192.168.1.50"), opened("192.168.1.50")}));
  receiveStatus(Ctl);  // the second post finds nothing left
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(loadPair(Folder.Path), (Pair{"", "192.168.1.50"}));
  EXPECT_EQ(logLines().size(), 2u);
}

// The program fills both network slots; a port that leaves one empty ends the process with a message
// instead of reaching the real network.
TEST_F(ControllerTest, EmptyNetworkSlotFailsLoudly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Typed = "192.168.1.50";
  EXPECT_DEATH(
      {
        Ctl.Port.FindMain = nullptr;
        startScan(Ctl);
        runQueuedTask();
      },
      "ControllerPort.FindMain is empty");
  EXPECT_DEATH(
      {
        Ctl.Port.VerifyPC = nullptr;
        manualConnect(Ctl);
        runQueuedTask();
      },
      "ControllerPort.VerifyPC is empty");
}

TEST_F(ControllerTest, CallsMadeBehindAnOpenWarningBoxDoNotDeadlock) {
  Typed = "192.168.1.50";
  manualConnect(Ctl);
  ASSERT_TRUE(runQueuedTask());
  takeEvents();

  // While the box is open: a stray result message, a tick and both buttons arrive, and a whole search
  // runs and its result is applied, all nested inside the outer receiveStatus.
  bool boxOpened = false;
  DuringWarning = [this, &boxOpened] {
    if (std::exchange(boxOpened, true)) return;
    receiveStatus(Ctl);
    checkConnection(Ctl);
    startScan(Ctl);
    manualConnect(Ctl);
    SearchAnswer = [](const Pair&) { return selecting(kKasa, "Ana kasa bulundu"); };
    ASSERT_TRUE(runQueuedTask());
    receiveStatus(Ctl);
  };
  receiveStatus(Ctl);

  ASSERT_TRUE(boxOpened);
  EXPECT_EQ(takeEvents(), (std::vector<Event>{status(kNotConnected, kManualFailed),
                                              warning(kManualFailed + "\n\n" + kFirewall), searching(),
                                              connectedTo("192.168.1.20"), opened("192.168.1.20")}));
  EXPECT_EQ(queuedTasks(), 0u);
  EXPECT_TRUE(connected());
  EXPECT_EQ(loadPair(Folder.Path), kKasa);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"Not connected " + kManualFailed,
                                                  "Connected 192.168.1.20 Ana kasa bulundu"}));
}

TEST_F(ControllerTest, ConcurrentRequestsKeepOneSearchOrTypedCheckInFlight) {
  // Tasks really run in the background here, beside the "UI thread" below.
  RunAtOnce = true;
  CheckLock = false;  // task threads take the lock for real, so a probe from here would race them
  const std::string typedAddress = "192.168.1.50";
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};
  std::atomic<int> searchesAndChecks{0};
  std::atomic<int> reChecks{0};
  const auto enter = [&] {
    const int now = ++inFlight;
    int seen = mostInFlight.load();
    while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
    }
    ++searchesAndChecks;
    std::this_thread::yield();
  };
  std::atomic<int> turn{0};
  SearchAnswer = [&](const Pair&) {
    enter();
    const ScanResult result = (++turn % 2 == 0) ? selecting(kKasa, kRememberedFound) : nothing(kNothingFound);
    --inFlight;
    return result;
  };
  Answering = [&](const std::string& address) {
    if (address != typedAddress) return ++reChecks % 2 == 0;  // a re-check of the current register
    enter();
    --inFlight;
    return false;  // keeps Current on the searched register, so re-checks stay apart from typed checks
  };

  int applied = 0;
  const auto applyPosted = [&] {
    while (applied < posts()) {
      ++applied;
      receiveStatus(Ctl);
    }
  };
  // Waits for the next post by its signal; the relaxed counter orders nothing, so whatever the result
  // carries must reach this thread through the controller's lock alone.
  const auto awaitPost = [&] { return awaitPostsAbove(applied, Millis(20000)); };
  Typed = typedAddress;
  for (int round = 0; round < 100; ++round) {
    // One search or typed check starts (or one already runs), and every other request arrives while
    // it is in flight.
    if (round % 2 == 0) {
      startScan(Ctl);
    } else {
      manualConnect(Ctl);
    }
    checkConnection(Ctl);
    startScan(Ctl);
    manualConnect(Ctl);
    if (!awaitPost()) {
      joinAll();  // the stand-ins refer to this test's locals
      FAIL() << "round " << round << ": nothing was posted";
    }
    applyPosted();
  }
  joinAll();
  applyPosted();

  EXPECT_EQ(mostInFlight.load(), 1);
  EXPECT_GT(searchesAndChecks.load(), 0);
  EXPECT_EQ(posts(), searchesAndChecks.load()) << "every search and typed check posts exactly once";
  EXPECT_FALSE(scanning());
}

TEST_F(ControllerTest, CheckWhileConnectedWaitsForARunningSearch) {
  connectBySearch(kKasa);
  startScan(Ctl);
  takeEvents();
  ASSERT_EQ(queuedTasks(), 1u);

  checkConnection(Ctl);  // the tick, while the search runs: no re-check beside it
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(queuedTasks(), 1u);
}

// At close every task is cancelled and awaited: a search that waits on its context ends at the
// cancel, long before its own 13 s limit; afterwards nothing starts, neither a re-check nor the watch.
TEST_F(ControllerTest, StopTasksEndsRunningTasksAndThenStartsNone) {
  connectBySearch(kKasa);
  takeEvents();
  takeCalls();
  RunAtOnce = true;
  CheckLock = false;  // the task thread takes the lock for real
  std::promise<void> entered;
  Hold = [&](const Context& context) {
    entered.set_value();
    waitDone(context, Clock::time_point::max());
  };
  startScan(Ctl);
  ASSERT_EQ(entered.get_future().wait_for(Millis(10000)), std::future_status::ready);

  const int postedBefore = posts();
  const Clock::time_point stopping = Clock::now();
  EXPECT_TRUE(stopTasks(Ctl.State, Millis(5000)));
  const Millis took = std::chrono::duration_cast<Millis>(Clock::now() - stopping);
  EXPECT_LT(took.count(), within(Millis(200), Millis(800))) << "the cancel ended it, not its 13 s limit";
  EXPECT_EQ(posts(), postedBefore + 1) << "the search had ended when stopTasks returned";
  joinAll();
  takeEvents();
  takeCalls();

  // Still connected (the cut-short search's result is not applied): the tick would re-check.
  checkConnection(Ctl);
  startScan(Ctl);
  watchRegister(Ctl, "192.168.1.20", Clock::now());  // the opened address's error page in front
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_TRUE(callsMade().empty());
  std::lock_guard lock(Mutex);
  EXPECT_TRUE(Threads.empty()) << "no task started after the close";
}

// A task that does not heed the cancel holds the close up only to the limit given.
TEST_F(ControllerTest, StopTasksGivesUpOnATaskThatIgnoresTheCancelAtItsLimit) {
  RunAtOnce = true;
  CheckLock = false;
  std::promise<void> entered;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  Hold = [&](const Context&) {
    entered.set_value();
    released.wait();
  };
  startScan(Ctl);
  EXPECT_EQ(entered.get_future().wait_for(Millis(10000)), std::future_status::ready);

  const Clock::time_point stopping = Clock::now();
  EXPECT_FALSE(stopTasks(Ctl.State, Millis(300)));
  const Millis took = std::chrono::duration_cast<Millis>(Clock::now() - stopping);
  EXPECT_GE(took, Millis(300));
  EXPECT_LT(took.count(), within(Millis(300), Millis(700)));
  release.set_value();
  joinAll();
}

}  // namespace
