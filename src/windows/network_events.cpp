// Network changes and resume: the system's notifications, the address-set comparison behind them,
// and the one settled checkConnection they lead to.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "windows/network_events.h"

#include <utility>

#include "connection/network_watch.h"
#include "os/interfaces.h"
#include "windows/app_state.h"

namespace {

// The watch lives on the UI thread only; the notification threads just post.
struct NetworkEvents {
  NetworkWatch Watch;
  bool ResumePending = false;
};

NetworkEvents& networkEvents() {
  static NetworkEvents* const events = new NetworkEvents;  // as AppState: never torn down under a task
  return *events;
}

std::vector<std::string> currentAddresses() { return privateAddressSet(listInterfaces()); }

void armSettle(HWND window) {
  SetTimer(window, kNetworkSettleTimer, static_cast<UINT>(kNetworkSettleTime.count()), nullptr);
}

// Both callbacks run on a thread of the system's; they only hand the news to the UI thread. A
// changed address parameter (its DadState: Tentative to Preferred) comes as MibParameterNotification
// (https://learn.microsoft.com/windows/win32/api/netioapi/nf-netioapi-notifyunicastipaddresschange);
// the poll compares the sets of addresses in use anyway, so the change is met within one interval.
void CALLBACK onInterfaceChange(PVOID window, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE) {
  PostMessageW(static_cast<HWND>(window), kNetworkChangedMsg, 0, 0);
}
void CALLBACK onAddressChange(PVOID window, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE) {
  PostMessageW(static_cast<HWND>(window), kNetworkChangedMsg, 0, 0);
}

// True when the system handed out a notification handle. Wine 8 reports success with a null handle
// and never calls back, so success alone proves nothing; the comparison timer then runs every second.
bool subscribeToChanges(HWND window) {
  HANDLE interfaceHandle = nullptr;
  HANDLE addressHandle = nullptr;
  const bool interfaces =
      NotifyIpInterfaceChange(AF_INET, onInterfaceChange, window, FALSE, &interfaceHandle) == NO_ERROR &&
      interfaceHandle != nullptr;
  const bool addresses =
      NotifyUnicastIpAddressChange(AF_INET, onAddressChange, window, FALSE, &addressHandle) == NO_ERROR &&
      addressHandle != nullptr;
  // The subscriptions last as long as the process; the system ends them with it.
  return interfaces && addresses;
}

}  // namespace

void startNetworkWatch(HWND window) {
  networkEvents().Watch = startWatch(currentAddresses());
  const Millis interval = subscribeToChanges(window) ? kNetworkPollIntervalNotified : kNetworkPollInterval;
  SetTimer(window, kNetworkPollTimer, static_cast<UINT>(interval.count()), nullptr);
}

void lookAtNetwork(HWND window, bool notified) {
  if (noticeAddresses(networkEvents().Watch, currentAddresses()) || notified) armSettle(window);
}

void noticeResume(HWND window) {
  networkEvents().ResumePending = true;
  armSettle(window);
}

void networkSettled(HWND window) {
  KillTimer(window, kNetworkSettleTimer);
  NetworkEvents& events = networkEvents();
  const bool changed = settleAddresses(events.Watch, currentAddresses());
  const bool resumed = std::exchange(events.ResumePending, false);
  if (changed || resumed) checkConnection(appState().Connection, RecheckCause::NetworkChange);
}
