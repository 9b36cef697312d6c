// ControllerPort filled with the program's window calls, detached threads, findMain, verifyPC and
// the watch's offer probe and discovery.
#include "windows/controller_port.h"

#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "discovery/discover_offers.h"
#include "discovery/probe.h"
#include "discovery/scan_targets.h"
#include "discovery/search.h"
#include "windows/browser_windows.h"
#include "windows/launcher.h"
#include "windows/window_text.h"
#include "windows/window_title.h"

namespace {

constexpr int kAddressFieldBuffer = 80;  // GetWindowTextW units: at most 79 characters are read

}  // namespace

bool startTask(std::function<void()> task) {
  // std::thread reports a thread the system would not make by throwing; here that is a value.
  try {
    std::thread(std::move(task)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void connectControllerPort(AppState& app) {
  ControllerPort& port = app.Connection.Port;
  port.SetStatus = [](const std::string& title, const std::string& detail) { setStatus(title, detail); };
  port.WinMessage = [](const std::string& text) { winMessage(text); };
  // MainWnd is set before the first task starts and never changes afterwards.
  port.PostResult = [] { PostMessageW(appState().MainWnd, kScanStatusMsg, kResultReady, 0); };
  port.ReadAddressField = [] { return windowText(appState().IpEdit, kAddressFieldBuffer); };
  port.OpenApp = [](const std::string& address) { return launchEdge(address); };
  port.AdoptApp = [](const std::string& address) { return adoptAppWindow(address); };
  port.StartTask = [](std::function<void()> task) { return startTask(std::move(task)); };
  port.FindMain = [](const Context& context, const std::string& savedName, const std::string& savedIP,
                     bool rememberedTried) {
    SearchSetup setup;
    setup.RememberedTried = rememberedTried;
    return findMain(context, savedName, savedIP, setup);
  };
  port.VerifyPC = [](const Context& context, const std::string& address, int httpPort) {
    return verifyPC(context, address, httpPort);
  };
  port.ProbeRegister = [](const Context& context, const std::string& address, int httpPort,
                          const ProbeLimits& limits) {
    return probeRegister(context, address, httpPort, limits);
  };
  // The broadcasts the search sends to, and none of its host addresses: the watch repeats only the
  // cheap half of the exchange.
  port.Broadcasts = [] { return networkIPs().broadcasts; };
  port.Discover = [](const Context& context, const std::vector<std::string>& broadcasts,
                     const std::function<void(const Pair&)>& offer) {
    discoverOffers(context, broadcasts, offer);
  };
  port.ReloadErrorPage = [](const std::string& address) { return reloadErrorPage(address); };
  port.CloseAppWindows = [](const std::string& address) { return closeAppWindows(address); };
}
