// Connection controller against a recording window port and scripted search and probe stand-ins (no
// network): one search or typed check at a time, the texts, log lines and record of each outcome,
// the re-check, nested calls behind a warning box, and a concurrent run for ThreadSanitizer.
#include "connection/controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "connection/data_folder.h"
#include "connection/pairing_record.h"
#include "oracle.h"
#include "scratch_folder.h"
#include "timing_allowance.h"

namespace {

// The window texts as the tests' oracle holds them, never taken from the program's header.
std::string text(const char* key) { return oracleText("texts", key); }
const std::string kSearching = text("statusSearching");
const std::string kSearchingDetail = text("detailSearching");
const std::string kVerifying = text("statusVerifying");
const std::string kConnected = text("statusConnectedPrefix");
const std::string kConnectedDetail = text("detailConnected");
const std::string kNotConnected = text("statusNotConnected");
const std::string kManualOk = text("msgManualConfirmed");
const std::string kManualFailed = text("msgManualFailed");
const std::string kFirewall = text("errorFirewallHint");
const std::string kBadAddress = text("warnBadAddress");
const std::string kRememberedFound = text("msgRememberedAddress");
const std::string kNothingFound = text("nothingFound");
const std::string kSeveralFound = text("msgSeveralFound");

// One call into the window port. Thread is where it was made (compared only where it matters).
struct Event {
  std::string Kind;  // "status", "warning", "open", "adopt" or "reload"
  std::string Text;
  std::string Detail;
  std::thread::id Thread;
  bool operator==(const Event& other) const {
    return Kind == other.Kind && Text == other.Text && Detail == other.Detail;
  }
};

void PrintTo(const Event& event, std::ostream* out) {
  *out << "{" << event.Kind << ", \"" << event.Text << "\", \"" << event.Detail << "\"}";
}

Event status(const std::string& title, const std::string& detail) { return {"status", title, detail, {}}; }
Event warning(const std::string& text) { return {"warning", text, "", {}}; }
Event opened(const std::string& address) { return {"open", address, "", {}}; }
Event adopted(const std::string& address) { return {"adopt", address, "", {}}; }
Event searching() { return status(kSearching, kSearchingDetail); }
Event connectedTo(const std::string& address) {
  return status(kConnected + address, kConnectedDetail);
}

// One call of the search or probe stand-in, with the time its context had left when it began.
struct NetworkCall {
  std::string Kind;  // "find", "verify", "probe" (an offer's sender) or "discover"
  std::string Name;
  std::string Address;
  int Port = 0;
  Millis Budget{0};
  Context Used;
  std::optional<ProbeLimits> Limits = std::nullopt;  // an offer's probe: the limits asked for
  bool RememberedTried = false;  // a search told that the remembered address has just had its try
};

ScanResult selecting(const Pair& pair, const std::string& message) {
  return ScanResult{{pair}, pair, message};
}
ScanResult nothing(const std::string& message) { return ScanResult{{}, {}, message}; }

const Pair kKasa{"KASA", "192.168.1.20"};

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ctl.DataFolder = Folder.Path;
    ControllerPort& port = Ctl.Port;
    port.SetStatus = [this](const std::string& title, const std::string& detail) {
      record(status(title, detail));
    };
    port.WinMessage = [this](const std::string& text) {
      // Without this guard a lock held across the box would hang the nested calls below.
      if (!record(warning(text))) return;
      if (DuringWarning) DuringWarning();
    };
    // Counted without any ordering of its own, so that only the controller's lock carries a result
    // to the thread that applies it (ThreadSanitizer then sees a result written outside the lock).
    port.PostResult = [this] {
      expectUnlocked("PostResult");
      Posts.fetch_add(1, std::memory_order_relaxed);
      // Notified without PostMutex, which would order the poster before the waiter.
      PostSignal.notify_all();
    };
    port.ReadAddressField = [this] {
      expectUnlocked("ReadAddressField");
      return Typed;
    };
    port.OpenApp = [this](const std::string& address) {
      record(opened(address));
      return LaunchSucceeds;
    };
    port.StartTask = [this](std::function<void()> task) {
      expectUnlocked("StartTask");
      std::lock_guard lock(Mutex);
      if (!TasksStart) return false;
      if (RunAtOnce) {
        Threads.emplace_back(std::move(task));
      } else {
        Queued.push_back(std::move(task));
      }
      return true;
    };
    port.FindMain = [this](const Context& context, const std::string& name, const std::string& address,
                           bool rememberedTried) {
      recordCall({"find", name, address, 0, budgetOf(context), context, std::nullopt, rememberedTried});
      if (Hold) Hold(context);
      return SearchAnswer(Pair{name, address});
    };
    port.VerifyPC = [this](const Context& context, const std::string& address, int portNumber) {
      recordCall({"verify", "", address, portNumber, budgetOf(context), context});
      return Answering(address);
    };
    port.ProbeRegister = [this](const Context& context, const std::string& address, int portNumber,
                                const ProbeLimits& limits) {
      recordCall({"probe", "", address, portNumber, budgetOf(context), context, limits});
      return OfferProbe(address);
    };
    port.Broadcasts = [] { return std::vector<std::string>{"255.255.255.255", "192.168.1.255"}; };
    port.Discover = [this](const Context& context, const std::vector<std::string>&,
                           const std::function<void(const Pair&)>& offer) {
      recordCall({"discover", "", "", 0, budgetOf(context), context});
      for (const Pair& each : Offers) offer(each);
      // Answers that come later in the round: heard only while the listening goes on.
      for (const Pair& each : LateOffers) {
        if (!done(context)) offer(each);
      }
    };
    port.ReloadErrorPage = [this](const std::string& address) {
      record({"reload", address, "", {}});
      return true;
    };
    port.AdoptApp = [this](const std::string& address) {
      if (!AppWindowOpen) return false;
      record(adopted(address));
      return true;
    };
    port.CloseAppWindows = [this](const std::string& address) {
      std::lock_guard lock(Mutex);
      CloseRequests.push_back(address);
      return StaleWindows;
    };
  }

  void TearDown() override { joinAll(); }

  static Millis budgetOf(const Context& context) {
    return std::chrono::duration_cast<Millis>(deadlineOf(context) - Clock::now());
  }

  // Whether another thread could take the state lock right now: the window calls must never be
  // made while the controller holds it.
  bool lockIsFree() {
    bool free = false;
    std::thread probe([&] {
      if (Ctl.State.Mutex.try_lock()) {
        free = true;
        Ctl.State.Mutex.unlock();
      }
    });
    probe.join();
    return free;
  }

  bool expectUnlocked(const char* what) {
    if (!CheckLock || lockIsFree()) return true;
    ADD_FAILURE() << what << " was called while the state lock was held";
    return false;
  }

  bool record(Event event) {
    const bool unlocked = expectUnlocked(event.Kind.c_str());
    event.Thread = std::this_thread::get_id();
    std::lock_guard lock(Mutex);
    Events.push_back(std::move(event));
    return unlocked;
  }

  void recordCall(NetworkCall call) {
    std::lock_guard lock(Mutex);
    Calls.push_back(std::move(call));
  }

  std::vector<Event> takeEvents() {
    std::lock_guard lock(Mutex);
    return std::exchange(Events, {});
  }

  std::vector<NetworkCall> takeCalls() {
    std::lock_guard lock(Mutex);
    return std::exchange(Calls, {});
  }

  // The one network call made since the last take; a failure (and an empty call) when there were
  // none or several.
  NetworkCall onlyCall() {
    auto calls = takeCalls();
    EXPECT_EQ(calls.size(), 1u) << "network calls";
    return calls.size() == 1 ? calls[0] : NetworkCall{};
  }

  std::size_t queuedTasks() {
    std::lock_guard lock(Mutex);
    return Queued.size();
  }

  int posts() { return Posts.load(std::memory_order_relaxed); }

  // Waits until more than `seen` results were posted, or the limit passes. The waiter wakes at the
  // post; since the poster notifies without the waiter's mutex, a notification can slip between the
  // check and the wait, and the short slice bounds that case.
  bool awaitPostsAbove(int seen, Millis limit) {
    const auto deadline = Clock::now() + limit;
    std::unique_lock lock(PostMutex);
    while (posts() <= seen) {
      if (Clock::now() >= deadline) return false;
      PostSignal.wait_for(lock, Millis(10));
    }
    return true;
  }

  // Runs the oldest waiting task on a thread of its own and waits for it to end, so the test looks
  // only at finished background work.
  bool runQueuedTask() {
    std::function<void()> task;
    {
      std::lock_guard lock(Mutex);
      if (Queued.empty()) return false;
      task = std::move(Queued.front());
      Queued.pop_front();
    }
    std::thread(std::move(task)).join();
    return true;
  }

  // The oldest waiting task, taken out of the queue to be run later, out of turn.
  std::function<void()> takeQueuedTask() {
    std::lock_guard lock(Mutex);
    if (Queued.empty()) return [] { ADD_FAILURE() << "no task was queued"; };
    std::function<void()> task = std::move(Queued.front());
    Queued.pop_front();
    return task;
  }

  // Joins every task thread, including those that tasks started while being joined.
  void joinAll() {
    for (;;) {
      std::vector<std::thread> batch;
      {
        std::lock_guard lock(Mutex);
        batch.swap(Threads);
      }
      if (batch.empty()) return;
      for (std::thread& thread : batch) thread.join();
    }
  }

  bool scanning() {
    std::lock_guard lock(Ctl.State.Mutex);
    return Ctl.State.Scanning;
  }

  bool connected() {
    std::lock_guard lock(Ctl.State.Mutex);
    return Ctl.State.Connected;
  }

  // The log without its time stamps ("YYYY-MM-DD HH:MM:SS ").
  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    const auto text = readBytes(connectionLogPath(Folder.Path));
    if (!text) return lines;
    std::size_t start = 0;
    while (start < text->size()) {
      const std::size_t end = text->find('\n', start);
      const std::string line = text->substr(start, end - start);
      lines.push_back(line.size() > 20 ? line.substr(20) : line);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }

  // A whole search that selects `pair`: start, background part, result applied on the "UI thread".
  void connectBySearch(const Pair& pair, const std::string& message = kRememberedFound) {
    SearchAnswer = [pair, message](const Pair&) { return selecting(pair, message); };
    startScan(Ctl);
    ASSERT_TRUE(runQueuedTask());
    receiveStatus(Ctl);
  }

  // Connected to kKasa (the application opened for it), then a search that finds nothing: lost.
  void loseAfterConnecting() {
    connectBySearch(kKasa);
    SearchAnswer = [](const Pair&) { return nothing(kNothingFound); };
    startScan(Ctl);
    ASSERT_TRUE(runQueuedTask());
    receiveStatus(Ctl);
    takeEvents();
    takeCalls();
  }

  // The kinds and addresses of the network calls since the last take, as "verify 192.168.1.20".
  std::vector<std::string> callsMade() { return described(takeCalls()); }
  static std::vector<std::string> described(const std::vector<NetworkCall>& calls) {
    std::vector<std::string> made;
    for (const NetworkCall& call : calls)
      made.push_back(call.Kind + (call.Address.empty() ? "" : " " + call.Address));
    return made;
  }

  // One watch tick at `at` with this foreground title, and every task it started run to its end.
  void watchTick(Clock::time_point at, const std::string& title = "VELMOR RESTORAN - Garson") {
    watchRegister(Ctl, title, at);
    while (runQueuedTask()) {
    }
  }

  ScratchFolder Folder;
  Controller Ctl;

  // Scripted before the tasks that use them are started.
  std::string Typed;
  std::function<ScanResult(const Pair& saved)> SearchAnswer = [](const Pair&) {
    return nothing(kNothingFound);
  };
  std::function<bool(const std::string& address)> Answering = [](const std::string&) { return false; };
  // An offer's probe: the page when Answering says so, else silence (a failure before any response).
  std::function<ProbeOutcome(const std::string& address)> OfferProbe = [this](const std::string& address) {
    return Answering(address) ? ProbeOutcome{.Ok = true}
                              : ProbeOutcome{.Failure = ProbeFailure::ConnectTimedOut};
  };
  std::function<void()> DuringWarning;
  std::function<void(const Context&)> Hold;  // inside the search stand-in: a search that takes its time
  std::vector<Pair> Offers;  // what the discovery stand-in hears, in order
  std::vector<Pair> LateOffers;  // heard after those, and only while its listening has not ended
  int StaleWindows = 0;      // how many windows the close stand-in finds titled with an address
  bool LaunchSucceeds = true;
  bool AppWindowOpen = false;  // the adoption stand-in finds the waiter application's window open
  bool TasksStart = true;  // false: StartTask refuses, as when the system has no thread to give
  bool CheckLock = true;
  bool RunAtOnce = false;

  std::mutex Mutex;  // guards what follows
  std::vector<Event> Events;
  std::vector<NetworkCall> Calls;
  std::vector<std::string> CloseRequests;
  std::deque<std::function<void()>> Queued;
  std::vector<std::thread> Threads;
  std::atomic<int> Posts{0};
  std::mutex PostMutex;  // only for waiting on PostSignal
  std::condition_variable PostSignal;
};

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
  // Room for a known address's two tries of 3.5 s: a lost answer on a slow link is asked for again.
  EXPECT_GT(call.Budget, Millis(6000));
  EXPECT_LE(call.Budget, Millis(7000));
  EXPECT_TRUE(done(call.Used));
  EXPECT_TRUE(takeEvents().empty());
  EXPECT_EQ(queuedTasks(), 0u);
  EXPECT_EQ(posts(), postsBefore);
  EXPECT_TRUE(connected());
}

// The tick's re-check gives the connected address both of a known address's tries (7 s) before a
// search, so that a slow link's lost answer is not taken for a move; after a network change the
// address gets one try's connect time (1.5 s), and the search is told, so that it gives the second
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
      {"tick", RecheckCause::Tick, Millis(6000), Millis(7000), false},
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
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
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
  EXPECT_EQ(
      described(calls),
      (std::vector<std::string>{"verify 192.168.1.20", "discover", "probe 192.168.1.31", "probe 192.168.1.32",
                                "probe 192.168.1.33", "probe 192.168.1.31", "verify 192.168.1.20",
                                "probe 192.168.1.33"}))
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
  for (const char* title : {"VELMOR RESTORAN - Garson", "192.168.1.21", "", "192.168.1.20 - Microsoft Edge"}) {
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
