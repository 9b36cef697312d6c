// Enumerating the top-level windows and judging each by its facts; the reload key and the close.
#include "windows/browser_windows.h"

#include <vector>

#include "connection/connection_log.h"
#include "window_rules/waiter_window.h"
#include "windows/app_state.h"
#include "windows/keys.h"
#include "windows/window_title.h"

namespace {

struct AppWindowSearch {
  const std::string* Address;
  std::vector<HWND> Found;
};

BOOL CALLBACK collectAppWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<AppWindowSearch*>(data);
  if (appWindowKind(windowFacts(window), *search.Address) != AppWindowKind::NotOurs)
    search.Found.push_back(window);
  return TRUE;
}

// Every top-level window of the browser that is ours for `address`. EnumWindows enumerates the
// top-level windows only, never child windows (EnumWindows, Microsoft documentation).
std::vector<HWND> appWindows(const std::string& address) {
  AppWindowSearch search{&address, {}};
  EnumWindows(collectAppWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

}  // namespace

HWND findAppWindow(const std::string& address) {
  const std::vector<HWND> found = appWindows(address);
  return found.empty() ? nullptr : found.front();
}

// F5 rather than closing the window and starting Edge again: the reload keeps the waiter's window,
// its place and its full screen, and starts no process; closing would leave the screen empty until
// the new window comes. The key goes wherever the input goes; it is sent within the tick that read
// the foreground window, on this thread, so the window judged is the one in front.
bool reloadErrorPage(const std::string& address) {
  const Foreground& front = appState().Foreground;
  if (front.Window == nullptr || appWindowKind(front.Facts, address) != AppWindowKind::ErrorPage)
    return false;
  if (sendKeys({{VK_F5}, {VK_F5, true}})) return true;
  appendLog(appState().DataFolder, "Reload key not sent to error page " + address);
  return false;
}

int closeAppWindows(const std::string& address) {
  int asked = 0;
  // WM_CLOSE lets the window close itself as its own close button would.
  for (const HWND window : appWindows(address)) {
    if (PostMessageW(window, WM_CLOSE, 0, 0)) ++asked;
  }
  return asked;
}
