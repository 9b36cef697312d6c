// The connection controller: searches, typed-address checks and re-checks as background tasks, and
// the application of their results to the state, the pairing record, the texts and the log.
#include "connection/controller.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "connection/controller_calls.h"
#include "connection/connection_log.h"
#include "connection/pairing_record.h"
#include "connection/time_limits.h"
#include "discovery/address.h"
#include "discovery/probe.h"
#include "discovery/search.h"
#include "discovery/selection.h"
#include "texts/texts.h"

[[noreturn]] void missingPortSlot(const char* slot) {
  std::fprintf(stderr, "ControllerPort.%s is empty: every port must fill it\n", slot);
  std::fflush(stderr);
  std::abort();
}

bool answersWithin(const ControllerPort& port, const Context& parent, const std::string& address,
                   Millis limit) {
  if (!port.VerifyPC) missingPortSlot("VerifyPC");
  const Context context = withTimeout(parent, limit);
  const bool answered = port.VerifyPC(context, address, kRegisterHttpPort);
  cancel(context);
  return answered;
}

namespace {

// Queues a finished result for receiveStatus and clears Scanning under the one lock, then posts.
// Queued, not overwritten: a search that starts in the gap before the UI thread applies this result
// (a failed re-check's) must not replace it, or one result is lost and the other applied twice.
void finish(Controller& controller, PendingResult result) {
  {
    std::lock_guard lock(controller.State.Mutex);
    controller.State.Results.push_back(std::move(result));
    controller.State.Scanning = false;
  }
  controller.Port.PostResult();
}

ScanResult searchFor(const ControllerPort& port, const Context& context, const Pair& saved,
                     bool rememberedTried) {
  if (!port.FindMain) missingPortSlot("FindMain");
  return port.FindMain(context, saved.Name, saved.IP, rememberedTried);
}

// Starts the search or typed check that Scanning was set for. When no task can be had, it ends at
// once as the result it stands for would without an answer, so Scanning is cleared and the user sees
// the usual texts instead of a program that never searches again.
void startScanningTask(Controller& controller, std::function<void(const Context& tasks)> task,
                       PendingResult ifNotStarted) {
  if (!startControllerTask(controller, std::move(task))) finish(controller, std::move(ifNotStarted));
}

// startScan, and a failed re-check's request for a search. `recheckedAddress` set: the re-check's
// failure counts only while that address is still the current, connected one and no newer result
// waits to be applied; if the user connected elsewhere meanwhile (applied or not yet), or the
// connection was already given up, the old probe's failure means nothing. `rememberedTried`: that
// probe was one try only (after a network change), so the search gives the address its second.
void beginSearch(Controller& controller, const std::optional<std::string>& recheckedAddress,
                 bool rememberedTried = false) {
  ConnState& state = controller.State;
  Pair saved;
  {
    std::lock_guard lock(state.Mutex);
    // A press during a search is dropped, not queued: the running search answers it. At close
    // nothing begins: a re-check that the close cancelled failed for that reason alone.
    if (state.Scanning || state.Stopped) return;
    if (recheckedAddress &&
        !(state.Connected && state.Current.IP == *recheckedAddress && state.Results.empty())) {
      return;
    }
    state.Scanning = true;
    saved = state.Saved;
  }
  controller.Port.SetStatus(kStatusSearching, kDetailSearching);
  startScanningTask(
      controller,
      [&controller, saved, rememberedTried](const Context& tasks) {
        const Context context = withTimeout(tasks, kSearchTimeout);
        finish(controller,
               PendingResult{searchFor(controller.Port, context, saved, rememberedTried), std::nullopt});
        cancel(context);
      },
      PendingResult{scanResultOf(ScanOutcome::NoneFound), std::nullopt});
}

// Shows the waiter application for `address` and remembers it once it is there, so a failed launch
// is tried again with the next result for that register. One app window, ever: at the address the
// window already shows (opened by this instance, or by an earlier one at the record's address), an
// open window is taken over rather than a second one started. Otherwise the windows of the address
// left are closed first (the waiter page or its error page: nothing would ever bring them back), one
// log line each, and the new one opens; closing after the launch could close the new window too,
// titled as the old one. With no address known at all, every waiter window is closed, since none can
// be told to show this register.
void launchApp(Controller& controller, const std::string& address) {
  std::string previous;
  {
    std::lock_guard lock(controller.State.Mutex);
    previous = controller.State.OpenedIP.empty() ? controller.State.LeftOpenIP : controller.State.OpenedIP;
  }
  const bool same = previous == address;
  if (!same) {
    const int closed = controller.Port.CloseAppWindows(previous);
    const std::string line = previous.empty() ? "Closed stale window" : "Closed stale window " + previous;
    for (int i = 0; i < closed; ++i) appendLog(controller.DataFolder, line);
  }
  const bool shown = (same && controller.Port.AdoptApp(address)) || controller.Port.OpenApp(address);
  if (!shown) return;
  std::lock_guard lock(controller.State.Mutex);
  controller.State.OpenedIP = address;
}

// The oldest result not yet applied, taken off the queue; nullopt when none waits.
std::optional<PendingResult> takeResult(ConnState& state) {
  std::lock_guard lock(state.Mutex);
  if (state.Results.empty()) return std::nullopt;
  PendingResult next = std::move(state.Results.front());
  state.Results.pop_front();
  return next;
}

void applyResult(Controller& controller, const PendingResult& pending) {
  ConnState& state = controller.State;
  const std::string& message = pending.Result.Message;
  std::string address;
  std::string openedIP;
  Pair selected;
  {
    std::lock_guard lock(state.Mutex);
    selected = rememberedAs(pending.Result, state.Saved);
    if (!selected.IP.empty()) {
      state.Current = selected;
      state.Saved = selected;
      state.Connected = true;
      state.Lost = false;
      // Written under the lock so that two results applied back to back leave the record of the later.
      savePair(controller.DataFolder, selected);
    } else {
      // Current and Saved stay: the next search starts again from the last remembered register.
      state.Connected = false;
      state.Lost = true;
    }
    address = state.Current.IP;
    openedIP = state.OpenedIP;
  }

  if (!selected.IP.empty()) {
    const std::vector<std::string>& namesakes = pending.Result.Namesakes;
    if (namesakes.empty()) controller.Port.SetStatus(kStatusConnectedPrefix + address, kDetailConnected);
    appendLog(controller.DataFolder, "Connected " + address + " " + message);
    if (namesakes.empty()) {
      if (address != openedIP) launchApp(controller, address);
      return;
    }
    // Two machines under one name cannot be told apart without an identity of the register's own,
    // so the choice stands; but the twin is never hidden. The detail is shown after the launch, which
    // writes its own detail text, so that this one stays in view.
    std::string list;
    for (const std::string& each : namesakes) list += (list.empty() ? "" : ", ") + each;
    appendLog(controller.DataFolder, "Warning: several machines announce " + selected.Name + ": " + list);
    if (address != openedIP) launchApp(controller, address);
    controller.Port.SetStatus(kStatusConnectedPrefix + address, kDetailNamesakesPrefix + list);
    return;
  }

  controller.Port.SetStatus(kStatusNotConnected, message);
  appendLog(controller.DataFolder, "Not connected " + message);
  if (pending.Error) controller.Port.WinMessage(message + "\n\n" + *pending.Error);
}

}  // namespace

void initController(Controller& controller, const std::string& dataFolder) {
  controller.DataFolder = dataFolder;
  Pair saved = loadPair(dataFolder);
  std::lock_guard lock(controller.State.Mutex);
  controller.State.LeftOpenIP = saved.IP;
  controller.State.Saved = std::move(saved);
}

void startScan(Controller& controller) { beginSearch(controller, std::nullopt); }

void manualConnect(Controller& controller) {
  // The address is judged before anything else, so a bad one is reported even during a search.
  const std::optional<std::string> parsed = parseManualIP(controller.Port.ReadAddressField());
  if (!parsed) {
    controller.Port.WinMessage(kWarnBadAddress);
    return;
  }
  const std::string address = *parsed;
  {
    std::lock_guard lock(controller.State.Mutex);
    if (controller.State.Scanning) return;
    controller.State.Scanning = true;
  }
  controller.Port.SetStatus(kStatusVerifying, address + kDetailVerifyingSuffix);
  const PendingResult failed{scanResultOf(ScanOutcome::ManualFailed), kErrorFirewallHint};
  startScanningTask(
      controller,
      [&controller, address, failed](const Context& tasks) {
        // A typed connection knows no machine name; receiveStatus remembers it without one.
        finish(controller, answersWithin(controller.Port, tasks, address, kManualCheckTimeout)
                               ? PendingResult{scanResultOf(ScanOutcome::ManualConfirmed, Pair{"", address}),
                                               std::nullopt}
                               : failed);
      },
      failed);
}

void checkConnection(Controller& controller, RecheckCause cause) {
  bool scanning = false;
  bool connected = false;
  Pair current;
  {
    std::lock_guard lock(controller.State.Mutex);
    scanning = controller.State.Scanning;
    connected = controller.State.Connected;
    current = controller.State.Current;
  }
  if (scanning) return;
  if (!connected) {
    startScan(controller);
    return;
  }
  // The re-check is not counted in Scanning: a search or typed check may start meanwhile, and then
  // this task's own startScan is simply dropped. A register that still answers changes nothing, and
  // so does a re-check that could not start: the connection stands until a re-check says otherwise.
  // After a network change the register has likely moved with it: the old address gets one try, and
  // its second runs beside the search's name step and sweep instead of before them. The tick keeps
  // both tries first, so that a slow link's lost answer does not show a search every few ticks.
  const bool afterChange = cause == RecheckCause::NetworkChange;
  const Millis limit = afterChange ? kChangeRecheckTimeout : kRecheckTimeout;
  startControllerTask(controller,
                      [&controller, address = current.IP, limit, afterChange](const Context& tasks) {
                        if (!answersWithin(controller.Port, tasks, address, limit))
                          beginSearch(controller, address, afterChange);
                      });
}

void receiveStatus(Controller& controller) {
  // Every waiting result, oldest first. A warning box opened by one lets posted messages run nested
  // behind it; they take the later results from the same queue, so the order holds there too.
  while (std::optional<PendingResult> next = takeResult(controller.State)) applyResult(controller, *next);
}

void openApp(Controller& controller) {
  std::string address;
  bool connected = false;
  {
    std::lock_guard lock(controller.State.Mutex);
    address = controller.State.Current.IP;
    connected = controller.State.Connected;
  }
  if (!connected || address.empty()) {
    controller.Port.WinMessage(kWarnNotConnected);
    return;
  }
  launchApp(controller, address);
}

std::string openedAddress(Controller& controller) {
  std::lock_guard lock(controller.State.Mutex);
  return controller.State.OpenedIP;
}
