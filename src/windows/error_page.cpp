// The browser's error page as the window layer meets it: the foreground title reported to the
// watch, the reload key, and the close of an old address's page.
#include "windows/error_page.h"

#include "connection/connection_log.h"
#include "windows/app_state.h"

namespace {

// The foreground window and title of this overlay tick, as last reported; UI thread only.
Foreground gReported;

// One press and release of the key; true when both went into the input stream. SendInput returns
// how many events it inserted, fewer (zero) when the input was blocked by another thread or by UIPI
// (SendInput, Microsoft documentation), and inserts them serially, never interspersed with other input.
bool sendKey(WORD key) {
  INPUT keys[2] = {};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = key;
  keys[1].type = INPUT_KEYBOARD;
  keys[1].ki.wVk = key;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  return SendInput(2, keys, sizeof(INPUT)) == 2;
}

struct CloseSearch {
  const std::string* Address;
  int Asked = 0;
};

BOOL CALLBACK closeIfTitled(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<CloseSearch*>(data);
  if (windowText(window, kTitleUnits) == *search.Address && PostMessageW(window, WM_CLOSE, 0, 0)) ++search.Asked;
  return TRUE;
}

}  // namespace

void watchForeground(const Foreground& foreground) {
  gReported = foreground;
  watchRegister(appState().Connection, foreground.Title, Clock::now());
}

// F5 rather than closing the window and starting Edge again: the reload keeps the waiter's window,
// its place and its full screen, and starts no process; closing would leave the screen empty until
// the new window comes. The key goes wherever the input goes; it is sent within the tick that read
// the foreground window and its title, on this thread, so the window judged is the one in front.
bool reloadErrorPage(const std::string& address) {
  if (gReported.Window == nullptr || gReported.Title != address) return false;
  if (sendKey(VK_F5)) return true;
  appendLog(appState().DataFolder, "Reload key not sent to error page " + address);
  return false;
}

int closeWindowsTitled(const std::string& address) {
  CloseSearch search{&address};
  // EnumWindows enumerates the top-level windows only, never child windows (EnumWindows, Microsoft
  // documentation); WM_CLOSE lets the window close itself as its own close button would.
  EnumWindows(closeIfTitled, reinterpret_cast<LPARAM>(&search));
  return search.Asked;
}
