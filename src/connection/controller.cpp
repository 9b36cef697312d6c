// The connection controller: searches, typed-address checks and re-checks as background tasks, and
// the application of their results to the state, the pairing record, the texts and the log.
#include "connection/controller.h"

#include <utility>

#include "connection/connection_log.h"
#include "connection/pairing_record.h"
#include "discovery/address.h"
#include "discovery/probe.h"
#include "discovery/search.h"

namespace {

// The program fills FindMain and VerifyPC explicitly; an empty slot still means the real thing, so
// a half-filled port can never leave a search without a searcher.
ScanResult searchFor(const ControllerPort& port, const Context& context, const Pair& saved) {
  if (port.FindMain) return port.FindMain(context, saved.Name, saved.IP);
  return findMain(context, saved.Name, saved.IP);
}

bool answers(const ControllerPort& port, const Context& context, const std::string& address) {
  if (port.VerifyPC) return port.VerifyPC(context, address, kRegisterHttpPort);
  return verifyPC(context, address, kRegisterHttpPort);
}

}  // namespace

void startScan(Controller& controller) {
  ConnState& state = controller.State;
  Pair saved;
  {
    std::lock_guard lock(state.Mutex);
    // A press during a search is dropped, not queued: the running search answers it.
    if (state.Scanning) return;
    state.Scanning = true;
    saved = state.Saved;
  }
  controller.Port.SetStatus(kStatusSearching, kDetailSearching);
  controller.Port.StartTask([&controller, saved] {
    const Context context = withTimeout(backgroundContext(), kSearchTimeout);
    ScanResult result = searchFor(controller.Port, context, saved);
    {
      std::lock_guard lock(controller.State.Mutex);
      controller.State.LastResult = std::move(result);
      controller.State.Scanning = false;
    }
    controller.Port.PostResult();
    cancel(context);
  });
}

void manualConnect(Controller& controller) {
  // The address is judged before anything else, so a bad one is reported even during a search.
  const std::optional<std::string> parsed = parseManualIP(controller.Port.ReadAddressField());
  if (!parsed) {
    controller.Port.ShowWarning(kWarnBadAddress);
    return;
  }
  const std::string address = *parsed;
  {
    std::lock_guard lock(controller.State.Mutex);
    if (controller.State.Scanning) return;
    controller.State.Scanning = true;
  }
  controller.Port.SetStatus(kStatusVerifying, address + kDetailVerifyingSuffix);
  controller.Port.StartTask([&controller, address] {
    const Context context = withTimeout(backgroundContext(), kManualCheckTimeout);
    const bool ok = answers(controller.Port, context, address);
    {
      std::lock_guard lock(controller.State.Mutex);
      ConnState& state = controller.State;
      state.Scanning = false;
      state.LastError.reset();
      if (ok) {
        // A typed connection knows no machine name; receiveStatus remembers it without one.
        state.LastResult = ScanResult{{}, Pair{"", address}, kMsgManualConfirmed};
      } else {
        state.LastResult = ScanResult{{}, Pair{}, kMsgManualFailed};
        state.LastError = kErrorFirewallHint;
      }
    }
    controller.Port.PostResult();
    cancel(context);
  });
}

void checkConnection(Controller& controller) {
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
  // this task's own startScan is simply dropped. A register that still answers changes nothing.
  controller.Port.StartTask([&controller, address = current.IP] {
    const Context context = withTimeout(backgroundContext(), kRecheckTimeout);
    if (!answers(controller.Port, context, address)) startScan(controller);
    cancel(context);
  });
}

void receiveStatus(Controller& controller) {
  ConnState& state = controller.State;
  Pair selected;
  std::string message;
  std::optional<std::string> error;
  std::string address;
  std::string openedIP;
  {
    std::lock_guard lock(state.Mutex);
    selected = state.LastResult.Selected;
    message = state.LastResult.Message;
    error = std::exchange(state.LastError, std::nullopt);
    if (!selected.IP.empty()) {
      state.Current = selected;
      state.Saved = selected;
      state.Connected = true;
      // Written under the lock so that two results applied back to back leave the record of the later.
      savePair(controller.DataFolder, selected);
    } else {
      // Current and Saved stay: the next search starts again from the last remembered register.
      state.Connected = false;
    }
    address = state.Current.IP;
    openedIP = state.OpenedIP;
  }

  if (!selected.IP.empty()) {
    controller.Port.SetStatus(kStatusConnectedPrefix + address, kDetailConnected);
    appendLog(controller.DataFolder, "Connected " + address + " " + message);
    // OpenApp records OpenedIP itself once Edge has started, so a failed launch is retried next time.
    if (address != openedIP) controller.Port.OpenApp();
    return;
  }

  controller.Port.SetStatus(kStatusNotConnected, message);
  appendLog(controller.DataFolder, "Not connected " + message);
  if (error) controller.Port.ShowWarning(message + "\n\n" + *error);
}
