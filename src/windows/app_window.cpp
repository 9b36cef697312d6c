// Program start and the main window: data folder and remembered register, the single-instance
// guard, the window class, the ten controls, its five timers (rescan, overlay and watch, the
// one-shot start-up kick, and the network comparison and settle of network_events) and the message loop.
#include "windows/app_window.h"

#include "connection/connection_log.h"
#include "connection/time_limits.h"
#include "os/wide_text.h"
#include "texts/texts.h"
#include "window_rules/waiter_window.h"
#include "windows/app_state.h"
#include "windows/controller_port.h"
#include "windows/crash_handler_win.h"
#include "windows/dpi_scale.h"
#include "windows/launcher.h"
#include "windows/network_events.h"
#include "windows/overlay.h"
#include "windows/window_class.h"
#include "windows/window_forward.h"
#include "windows/window_ids.h"
#include "windows/window_text.h"
#include "windows/window_title.h"

namespace {

constexpr int kWindowWidth = 650;
constexpr int kWindowHeight = 470;
// Offsets from the screen's centre to the window's top-left corner. The vertical one is 240, not
// half the height, which puts the window a little above the middle.
constexpr int kCentreOffsetX = 325;
constexpr int kCentreOffsetY = 240;

constexpr UINT kOverlayMillis = 500;
// The start-up kick: one shot, long enough for the window to be on screen before the first search
// changes its texts. A timer keeps the first search on the UI thread without a task that only sleeps.
constexpr UINT kStartupMillis = 300;

// One child control of the main window; Slot names the AppState handle that keeps it, if any.
struct ControlLayout {
  const char* ClassName;
  const char* Text;
  DWORD Style;  // added to WS_CHILD | WS_VISIBLE
  int X, Y, Width, Height;
  int Id;
  HWND AppState::*Slot;
};

// Fixed positions, in 96-DPI pixels (scaled at creation): the window handles no WM_SIZE, so resizing
// or maximising leaves them in place. Tab visits the WS_TABSTOP controls in this order: the two
// buttons of the first row, then the address field and its button.
const ControlLayout kControls[] = {
    {"STATIC", kLabelBanner, 0, 30, 26, 590, 42, 0, nullptr},
    {"STATIC", kLabelConnectionHeading, 0, 30, 98, 580, 26, 0, nullptr},
    {"STATIC", kStatusStarting, 0, 30, 125, 580, 32, 0, &AppState::StatusLabel},
    {"STATIC", kDetailStarting, 0, 30, 164, 580, 43, 0, &AppState::DetailLabel},
    {"BUTTON", kButtonConnect, WS_TABSTOP, 30, 228, 314, 48, kConnectButtonId, nullptr},
    {"BUTTON", kButtonOpenApp, WS_TABSTOP, 360, 228, 240, 48, kOpenAppButtonId, nullptr},
    {"STATIC", kLabelAddressField, 0, 30, 292, 570, 24, 0, nullptr},
    {"EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 30, 320, 300, 36, kAddressFieldId, &AppState::IpEdit},
    {"BUTTON", kButtonManual, WS_TABSTOP, 347, 318, 250, 40, kManualButtonId, nullptr},
    {"STATIC", kLabelFooter, 0, 30, 370, 585, 40, 0, nullptr},
};

// True when another instance of this logon session holds the mutex; its window, if it has one yet,
// is restored and brought forward. The first instance keeps its mutex handle, owned and open, for
// its whole life (the system closes it at exit); if the mutex cannot be made at all we run anyway.
bool handedOverToRunningInstance() {
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, kInstanceMutexName);
  // Read at once: any other system call in between could overwrite the status of CreateMutexW.
  const DWORD error = GetLastError();
  if (mutex == nullptr || error != ERROR_ALREADY_EXISTS) {
    closeOnCrash(mutex);  // so that a restart after a crash is not handed over to this dying instance
    return false;
  }
  const HWND running = FindWindowW(kMainWindowClass, nullptr);
  if (running != nullptr) bringWindowForward(running);
  return true;
}

bool registerMainClass(HINSTANCE instance) {
  // Icon id 1 of the program's resources (installer/icon.svg), as both large and small icon.
  const HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  return registerWindowClass(instance, kMainWindowClass, winProc, icon);
}

// Centred on the primary screen; every length scaled from 96 DPI.
HWND createMainWindow(HINSTANCE instance) {
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - scaled(kCentreOffsetX);
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - scaled(kCentreOffsetY);
  return CreateWindowExW(0, kMainWindowClass, toWide(kProgramCaption).c_str(), WS_OVERLAPPEDWINDOW, x, y,
                         scaled(kWindowWidth), scaled(kWindowHeight), nullptr, nullptr, instance, nullptr);
}

LRESULT onCreate(HWND window) {
  AppState& app = appState();
  app.MainWnd = window;
  app.GuiFont = scaledGuiFont();
  for (const ControlLayout& layout : kControls) {
    const HWND control = makeCtrl(layout.ClassName, layout.Text, layout.Style, scaled(layout.X), scaled(layout.Y),
                                  scaled(layout.Width), scaled(layout.Height), layout.Id);
    if (layout.Slot != nullptr) app.*layout.Slot = control;
  }
  SetTimer(window, kRescanTimer, static_cast<UINT>(kRescanInterval.count()), nullptr);
  SetTimer(window, kOverlayTimer, kOverlayMillis, nullptr);
  // The first search starts from the message loop, once the window is up, not inside WM_CREATE.
  SetTimer(window, kStartupTimer, kStartupMillis, nullptr);
  startNetworkWatch(window);
  return 0;
}

LRESULT onDestroy() {
  AppState& app = appState();
  // Edge stays open after we close, but its back-to-desktop button goes with us.
  if (app.OverlayWnd != nullptr) ShowWindow(app.OverlayWnd, SW_HIDE);
  KillTimer(app.MainWnd, kRescanTimer);
  KillTimer(app.MainWnd, kOverlayTimer);
  // A task still inside a socket call when the process ends can leave Wine's teardown waiting on a
  // lock that task held; Windows ends such threads outright, and a second's wait costs nothing.
  stopTasks(app.Connection.State, Millis{1000});
  PostQuitMessage(0);
  return 0;
}

// Buttons only; the address field's notifications (id 104) change nothing.
LRESULT onCommand(int id) {
  Controller& connection = appState().Connection;
  if (id == kConnectButtonId) startScan(connection);
  if (id == kOpenAppButtonId) openApp(connection);
  if (id == kManualButtonId) manualConnect(connection);
  return 0;
}

// How this PC's sockets meet a refused connect, written to the log once. The network's timer and
// notifications come every few seconds on the UI thread, the first after the first search's
// connects, which the report needs to have been made.
void logSocketReport() { logRefusalReportOnce(appState().DataFolder); }

LRESULT onTimer(WPARAM timer) {
  AppState& app = appState();
  if (timer == kOverlayTimer) {
    // One reading of the window in front for the whole tick, so the overlay, the watch and the
    // reload all judge the same window. Only the browser's window can be the error page.
    app.Foreground = readForeground();
    syncDesktopOverlay(app.Foreground);
    const WindowFacts& front = app.Foreground.Facts;
    watchRegister(app.Connection, isBrowserWindow(front) ? front.Title : std::string(), Clock::now());
  } else if (timer == kNetworkPollTimer) {
    logSocketReport();
    lookAtNetwork(app.MainWnd, false);
  } else if (timer == kNetworkSettleTimer) {
    networkSettled(app.MainWnd);
  } else if (timer == kStartupTimer) {
    KillTimer(app.MainWnd, kStartupTimer);
    startScan(app.Connection);
  } else if (timer == kRescanTimer) {
    checkConnection(app.Connection);
  }
  // Any other id is not ours to answer.
  return 0;
}

// Labels paint on the window's own white background; left alone they would fill their boxes with
// the button-face grey.
LRESULT onCtlColorStatic(HDC label) {
  SetBkColor(label, RGB(255, 255, 255));  // the class's WHITE_BRUSH, behind the text too
  return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

// wParam kStartScanRequest asks for a search; anything else (tasks post kResultReady) for the results.
LRESULT onScanStatus(WPARAM request) {
  Controller& connection = appState().Connection;
  if (request == kStartScanRequest) {
    startScan(connection);
  } else {
    receiveStatus(connection);
  }
  return 0;
}

LRESULT onNetworkChanged() {
  logSocketReport();
  lookAtNetwork(appState().MainWnd, true);
  return 0;
}

// Waking from sleep: the network may have changed or the register gone meanwhile, so the program
// does what a rescan tick does, at once rather than up to 15 s later.
LRESULT onPowerBroadcast(WPARAM event) {
  if (event == PBT_APMRESUMEAUTOMATIC || event == PBT_APMRESUMESUSPEND) noticeResume(appState().MainWnd);
  return TRUE;
}

// The keyboard focus belongs to a control, not to the main window: it starts in the address field
// (the one place to type in) and comes back to where it was when the window is activated again.
LRESULT onActivate(WPARAM state) {
  AppState& app = appState();
  if (LOWORD(state) == WA_INACTIVE) {
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(app.MainWnd, focus)) app.FocusedControl = focus;
  } else {
    SetFocus(app.FocusedControl != nullptr ? app.FocusedControl : app.IpEdit);
  }
  return 0;
}

// The keys a dialog understands, for the main window: Tab and Shift+Tab through the buttons and the
// address field (IsDialogMessageW), and Enter in the address field pressing "IP İLE BAĞLAN". Enter
// elsewhere goes to IsDialogMessageW too, which turns it into an IDOK command that nothing answers.
bool handledAsDialogKey(MSG& message) {
  const AppState& app = appState();
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && message.hwnd == app.IpEdit) {
    SendMessageW(app.MainWnd, WM_COMMAND, MAKEWPARAM(kManualButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(app.MainWnd, kManualButtonId)));
    return true;
  }
  return IsDialogMessageW(app.MainWnd, &message) != FALSE;
}

}  // namespace

HWND makeCtrl(const std::string& className, const std::string& text, DWORD style, int x, int y, int width,
              int height, int id) {
  const AppState& app = appState();
  const HWND control = CreateWindowExW(
      0, toWide(className).c_str(), toWide(text).c_str(), style | WS_CHILD | WS_VISIBLE, x, y, width, height,
      app.MainWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (control != nullptr && app.GuiFont != nullptr) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(app.GuiFont), TRUE);
  }
  return control;
}

LRESULT CALLBACK winProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // clang-format off
  switch (message) {
    case WM_CREATE: return onCreate(window);
    case WM_DESTROY: return onDestroy();
    case WM_COMMAND: return onCommand(LOWORD(wParam));
    case WM_TIMER: return onTimer(wParam);
    case WM_CTLCOLORSTATIC: return onCtlColorStatic(reinterpret_cast<HDC>(wParam));
    case kScanStatusMsg: return onScanStatus(wParam);
    case kNetworkChangedMsg: return onNetworkChanged();
    case WM_POWERBROADCAST: return onPowerBroadcast(wParam);
    case WM_ACTIVATE: return onActivate(wParam);
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
  // clang-format on
}

void run(const std::string& dataFolder) {
  // Windows deliver their messages on the thread that created them, so this one thread (the
  // process's first) creates both windows, runs both window procedures and the message loop.
  AppState& app = appState();
  app.DataFolder = dataFolder;
  initController(app.Connection, app.DataFolder);
  connectControllerPort(app);

  if (handedOverToRunningInstance()) return;

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registerMainClass(instance)) {
    winMessage(kWarnClassNotRegistered);
    return;
  }
  // WM_CREATE, with the controls, the timers and the start-up kick, runs inside this call.
  const HWND window = createMainWindow(instance);
  if (window == nullptr) {
    winMessage(kWarnWindowNotCreated);
    return;
  }
  app.MainWnd = window;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  MSG message{};
  // GetMessageW gives -1 on failure; that ends the loop as WM_QUIT (0) does.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (handledAsDialogKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
