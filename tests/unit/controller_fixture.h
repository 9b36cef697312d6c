// The connection controller's test fixture: a recording window port and scripted search and probe
// stand-ins (no network), the texts from the oracle, and the helpers the controller's tests share.
#pragma once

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

#include "connection/controller.h"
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
Event connectedTo(const std::string& address) { return status(kConnected + address, kConnectedDetail); }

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
  std::vector<Pair> Offers;                  // what the discovery stand-in hears, in order
  std::vector<Pair> LateOffers;              // heard after those, and only while its listening has not ended
  int StaleWindows = 0;  // how many windows the close stand-in finds titled with an address
  bool LaunchSucceeds = true;
  bool AppWindowOpen = false;  // the adoption stand-in finds the waiter application's window open
  bool TasksStart = true;      // false: StartTask refuses, as when the system has no thread to give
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

}  // namespace
