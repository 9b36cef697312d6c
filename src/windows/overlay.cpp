// The desktop-return overlay: its window class and window, the button's Windows+D chord, and the
// foreground-title check that shows or hides it (the waiter title, or the opened address's error page).
#include "windows/overlay.h"

#include <algorithm>
#include <string>

#include "connection/connection_log.h"
#include "os/wide_text.h"
#include "texts/texts.h"
#include "window_rules/overlay_place.h"
#include "window_rules/waiter_window.h"
#include "windows/app_state.h"
#include "windows/dpi_scale.h"
#include "windows/keys.h"
#include "windows/window_class.h"
#include "windows/window_ids.h"
#include "windows/window_title.h"

namespace {

constexpr int kOverlayWidth = 180;
constexpr int kOverlayHeight = 44;
constexpr int kOverlayRightGap = 594;  // from the screen's right edge to the overlay's left edge
constexpr int kOverlayTop = 10;

// A window class lives as long as the process, so it is registered once and reused. Registering
// it again on every ensureDesktopOverlay would fail with "class already exists" after the first
// time, and then an overlay window that failed to open, or was destroyed, could never be made
// again. Someone else having registered it already is as good as our own registration.
bool registerOverlayClass(HINSTANCE instance) {
  AppState& app = appState();
  if (app.OverlayClassReady) return true;
  if (!registerWindowClass(instance, kOverlayWindowClass, overlayProc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return false;
  app.OverlayClassReady = true;
  return true;
}

// The window the overlay was last shown over; its monitor is where the overlay goes again after a
// display change. UI thread only.
HWND gAppWindow = nullptr;

// The overlay on the work area of the monitor that shows `appWindow` (the primary monitor without
// one), moved only when it is elsewhere. MonitorFromWindow gives the monitor with the largest
// intersection with the window, or the nearest one (MONITOR_DEFAULTTONEAREST); MONITORINFO.rcWork
// is that monitor's work area in virtual-screen coordinates, negative left of the primary
// monitor (GetMonitorInfo, MONITORINFO, Microsoft documentation).
void placeOverlay(HWND overlay, HWND appWindow) {
  const HMONITOR monitor = appWindow != nullptr ? MonitorFromWindow(appWindow, MONITOR_DEFAULTTONEAREST)
                                                : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info)) return;
  const RECT& work = info.rcWork;
  const ScreenPoint place =
      overlayPlace({work.left, work.top, work.right, work.bottom}, scaled(kOverlayRightGap), scaled(kOverlayTop));
  RECT now{};
  if (GetWindowRect(overlay, &now) && now.left == place.X && now.top == place.Y) return;
  SetWindowPos(overlay, nullptr, place.X, place.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Windows+D: the shell shows the desktop (and brings the windows back on a second press). A chord
// the system did not take is logged: the button then seems to do nothing.
void sendShowDesktopChord() {
  if (!sendKeys({{VK_LWIN}, {'D'}, {'D', true}, {VK_LWIN, true}})) {
    appendLog(appState().DataFolder, "Desktop key not sent");
  }
}

}  // namespace

void ensureDesktopOverlay() {
  AppState& app = appState();
  if (app.OverlayWnd != nullptr) return;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registerOverlayClass(instance)) {
    appendLog(app.DataFolder, "Desktop button class could not be registered");
    return;
  }
  // Lengths in 96-DPI pixels, scaled to the session's DPI like the main window's. Created on the
  // primary monitor; each showing moves it to the waiter application's monitor.
  const int x = std::max(0, GetSystemMetrics(SM_CXSCREEN) - scaled(kOverlayRightGap));
  const int width = scaled(kOverlayWidth);
  const int height = scaled(kOverlayHeight);
  const HWND overlay = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kOverlayWindowClass,
                                       toWide(kOverlayTitle).c_str(), WS_POPUP, x, scaled(kOverlayTop), width,
                                       height, nullptr, nullptr, instance, nullptr);
  if (overlay == nullptr) {
    appendLog(app.DataFolder, "Desktop button window could not open");
    return;
  }
  app.OverlayWnd = overlay;
  const HWND button =
      CreateWindowExW(0, L"BUTTON", toWide(kOverlayButtonText).c_str(), WS_CHILD | WS_VISIBLE, 0, 0, width,
                      height, overlay,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOverlayButtonId)), instance, nullptr);
  if (button != nullptr && app.GuiFont != nullptr) {
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(app.GuiFont), TRUE);
  }
  ShowWindow(overlay, SW_HIDE);
}

namespace {

LRESULT onOverlayDestroy(HWND window) {
  AppState& app = appState();
  if (window == app.OverlayWnd) app.OverlayWnd = nullptr;
  return 0;
}

// The button: out of the way first, then the desktop.
LRESULT onOverlayButton() {
  ShowWindow(appState().OverlayWnd, SW_HIDE);
  sendShowDesktopChord();
  return 0;
}

}  // namespace

LRESULT CALLBACK overlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) return onOverlayDestroy(window);
  if (message == WM_COMMAND && LOWORD(wParam) == kOverlayButtonId) return onOverlayButton();
  // WM_DISPLAYCHANGE goes to every top-level window after the resolution changed (Microsoft
  // documentation): the work area may have moved under the overlay.
  if (message == WM_DISPLAYCHANGE) {
    placeOverlay(window, IsWindow(gAppWindow) ? gAppWindow : nullptr);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void syncDesktopOverlay(const Foreground& foreground) {
  const HWND overlay = appState().OverlayWnd;
  if (overlay == nullptr) return;
  // No foreground window (a switch in progress) or the overlay itself: keep things as they are.
  if (foreground.Window == nullptr || foreground.Window == overlay) return;
  const bool shows = overlayShowsFor(foreground.Facts, openedAddress(appState().Connection));
  if (shows) {
    gAppWindow = foreground.Window;
    placeOverlay(overlay, foreground.Window);
  }
  ShowWindow(overlay, shows ? SW_SHOWNOACTIVATE : SW_HIDE);
}
