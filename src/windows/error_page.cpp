// The browser's error page as the window layer meets it: the foreground title reported to the
// watch, the reload key, and the close of an old address's page.
#include "windows/error_page.h"

#include "windows/app_state.h"
#include "windows/window_title.h"

namespace {

constexpr int kTitleUnits = 256;  // as the overlay reads titles: at most 255 units

// The window whose title was last reported; touched on the UI thread only.
HWND gReported = nullptr;

void sendKey(WORD key) {
  INPUT keys[2] = {};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = key;
  keys[1].type = INPUT_KEYBOARD;
  keys[1].ki.wVk = key;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // SendInput inserts the events serially into the input stream of the foreground window's thread,
  // never interspersed with other input (SendInput, Microsoft documentation).
  SendInput(2, keys, sizeof(INPUT));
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

void watchForeground() {
  gReported = GetForegroundWindow();
  const std::string title = gReported != nullptr ? windowText(gReported, kTitleUnits) : std::string();
  watchRegister(appState().Connection, title, Clock::now());
}

// F5 rather than closing the window and starting Edge again: the reload keeps the waiter's window,
// its place and its full screen, and starts no process; closing would leave the screen empty until
// the new window comes. The key goes wherever the input goes, so it is sent only while the page
// seen is still the foreground window with the same title, checked right before.
bool reloadErrorPage(const std::string& address) {
  if (gReported == nullptr || GetForegroundWindow() != gReported) return false;
  if (windowText(gReported, kTitleUnits) != address) return false;
  sendKey(VK_F5);
  return true;
}

int closeWindowsTitled(const std::string& address) {
  CloseSearch search{&address};
  // EnumWindows enumerates the top-level windows only, never child windows (EnumWindows, Microsoft
  // documentation); WM_CLOSE lets the window close itself as its own close button would.
  EnumWindows(closeIfTitled, reinterpret_cast<LPARAM>(&search));
  return search.Asked;
}
