// guidriver: a console tool that drives and inspects EkKullanici.exe's windows for the GUI scenarios
// (find windows, read control texts, type, click, read and close warning boxes, watch the overlay,
// place the main window, post messages, look at and hold the single-instance mutex, press keys and
// read where the keyboard focus is, count a process's handles).
// Output is one line of UTF-8 JSON; exit status 0 ok, 1 not found or timed out, 2 usage error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "os/json_text.h"
#include "os/wide_text.h"

namespace {

constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

constexpr const wchar_t* kMainClass = L"VELMOR_EK_KULLANICI_WIN";
constexpr const wchar_t* kOverlayClass = L"VELMOR_EK_DESKTOP_OVERLAY";
constexpr const wchar_t* kBoxCaption = L"VELMOR EK KULLANICI";
constexpr int kOverlayButtonId = 106;
// Cross-process WM_GETTEXT waits on the target's UI thread; a hung program must not hang us.
constexpr UINT kSendTimeoutMs = 2000;
constexpr DWORD kPollMs = 50;

using Args = std::vector<std::wstring>;

// ---- JSON output -----------------------------------------------------------------------------

std::string jsonString(const std::string& text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

std::string jsonString(const std::wstring& text) { return jsonString(toUtf8(text)); }
std::string jsonBool(bool value) { return value ? "true" : "false"; }

std::string jsonRect(const RECT& r) {
  return "{\"x\":" + std::to_string(r.left) + ",\"y\":" + std::to_string(r.top) +
         ",\"width\":" + std::to_string(r.right - r.left) +
         ",\"height\":" + std::to_string(r.bottom - r.top) + "}";
}

void printLine(const std::string& json) {
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int usage(const char* message) {
  std::fprintf(stderr, "guidriver: %s\n", message);
  return kUsage;
}

// ---- window helpers --------------------------------------------------------------------------

ULONGLONG deadlineAfter(DWORD ms) { return GetTickCount64() + ms; }
bool expired(ULONGLONG deadline) { return GetTickCount64() >= deadline; }

std::wstring className(HWND hwnd) {
  wchar_t buffer[256] = {};
  const int n = GetClassNameW(hwnd, buffer, 256);
  return std::wstring(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// The text through WM_GETTEXT, which the system copies across processes; an EDIT keeps its text
// in its own buffer, so the stored window caption alone would miss what was typed.
std::wstring windowText(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length))
    return L"";
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                           reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           kSendTimeoutMs, &copied))
    return L"";
  text.resize(static_cast<size_t>(copied));
  return text;
}

// Children in z-order, which for controls created one after another is their creation order.
std::vector<HWND> children(HWND parent) {
  std::vector<HWND> list;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    list.push_back(child);
  return list;
}

RECT clientRectOf(HWND child, HWND parent) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

struct TopLevelSearch {
  std::wstring Class;
  std::vector<HWND> Found;
};

BOOL CALLBACK collectByClass(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<TopLevelSearch*>(param);
  if (className(hwnd) == search->Class) search->Found.push_back(hwnd);
  return TRUE;
}

std::vector<HWND> topLevelOfClass(const std::wstring& cls) {
  TopLevelSearch search{cls, {}};
  EnumWindows(collectByClass, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// A window named on the command line: by class first, then by exact title.
HWND findTarget(const std::wstring& target) {
  if (HWND hwnd = FindWindowW(target.c_str(), nullptr)) return hwnd;
  return FindWindowW(nullptr, target.c_str());
}

HWND mainWindow() { return FindWindowW(kMainClass, nullptr); }

// The child whose top-left corner lies at x,y of the parent's client area: how the labels without
// a control id are reached, by the fixed layout rather than by creation order.
HWND childAt(HWND parent, long x, long y) {
  for (HWND child : children(parent)) {
    const RECT r = clientRectOf(child, parent);
    if (r.left == x && r.top == y) return child;
  }
  return nullptr;
}

// A control of the main window: a number is its control id, "=X,Y" the child placed at X,Y, "@N"
// the N-th child (1-based) in creation order.
HWND findControl(HWND parent, const std::wstring& selector) {
  if (selector.empty()) return nullptr;
  wchar_t* end = nullptr;
  if (selector[0] == L'=') {
    const long x = std::wcstol(selector.c_str() + 1, &end, 10);
    if (*end != L',') return nullptr;
    const long y = std::wcstol(end + 1, &end, 10);
    return *end == L'\0' ? childAt(parent, x, y) : nullptr;
  }
  if (selector[0] == L'@') {
    const long index = std::wcstol(selector.c_str() + 1, &end, 10);
    if (*end != L'\0' || index < 1) return nullptr;
    const auto list = children(parent);
    return static_cast<size_t>(index) <= list.size() ? list[static_cast<size_t>(index) - 1] : nullptr;
  }
  const long id = std::wcstol(selector.c_str(), &end, 10);
  if (*end != L'\0') return nullptr;
  return GetDlgItem(parent, static_cast<int>(id));
}

bool parseMs(const std::wstring& text, DWORD& out) {
  wchar_t* end = nullptr;
  const unsigned long value = std::wcstoul(text.c_str(), &end, 10);
  if (text.empty() || *end != L'\0') return false;
  out = static_cast<DWORD>(value);
  return true;
}

std::string windowJson(HWND hwnd, size_t count) {
  std::string json = "{\"exists\":" + jsonBool(hwnd != nullptr) + ",\"count\":" + std::to_string(count);
  if (!hwnd) return json + "}";
  RECT r{};
  GetWindowRect(hwnd, &r);
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  json += ",\"class\":" + jsonString(className(hwnd)) + ",\"title\":" + jsonString(windowText(hwnd)) +
          ",\"visible\":" + jsonBool(IsWindowVisible(hwnd)) + ",\"iconic\":" + jsonBool(IsIconic(hwnd)) +
          ",\"foreground\":" + jsonBool(GetForegroundWindow() == hwnd) +
          ",\"topmost\":" + jsonBool((exStyle & WS_EX_TOPMOST) != 0) + ",\"rect\":" + jsonRect(r);
  return json + "}";
}

std::string foregroundJson() {
  HWND hwnd = GetForegroundWindow();
  if (!hwnd) return "{\"exists\":false}";
  return "{\"exists\":true,\"class\":" + jsonString(className(hwnd)) +
         ",\"title\":" + jsonString(windowText(hwnd)) + "}";
}

// ---- commands --------------------------------------------------------------------------------

enum class WindowState { Exists, Visible, Hidden, Absent, Foreground };

bool stateHolds(HWND hwnd, WindowState state) {
  switch (state) {
    case WindowState::Exists: return hwnd != nullptr;
    case WindowState::Visible: return hwnd && IsWindowVisible(hwnd);
    case WindowState::Hidden: return hwnd && !IsWindowVisible(hwnd);
    case WindowState::Absent: return hwnd == nullptr;
    case WindowState::Foreground: return hwnd && GetForegroundWindow() == hwnd;
  }
  return false;
}

// wait-window CLASS [TIMEOUT_MS] [exists|visible|hidden|absent|foreground]
int cmdWaitWindow(const Args& args) {
  if (args.empty() || args.size() > 3) return usage("wait-window CLASS [TIMEOUT_MS] [STATE]");
  DWORD timeout = 10000;
  if (args.size() > 1 && !parseMs(args[1], timeout)) return usage("bad timeout");
  WindowState state = WindowState::Exists;
  if (args.size() > 2) {
    const std::wstring& s = args[2];
    if (s == L"exists") state = WindowState::Exists;
    else if (s == L"visible") state = WindowState::Visible;
    else if (s == L"hidden") state = WindowState::Hidden;
    else if (s == L"absent") state = WindowState::Absent;
    else if (s == L"foreground") state = WindowState::Foreground;
    else return usage("state is one of exists, visible, hidden, absent, foreground");
  }
  const ULONGLONG deadline = deadlineAfter(timeout);
  for (;;) {
    HWND hwnd = findTarget(args[0]);
    const bool holds = stateHolds(hwnd, state);
    if (holds || expired(deadline)) {
      printLine(windowJson(hwnd, hwnd ? topLevelOfClass(className(hwnd)).size() : 0));
      return holds ? kOk : kNotFound;
    }
    Sleep(kPollMs);
  }
}

// window CLASS_OR_TITLE: the window's state now, and how many top-level windows share its class.
int cmdWindow(const Args& args, const wchar_t* fixedClass) {
  if (fixedClass ? !args.empty() : args.size() != 1) return usage("window CLASS_OR_TITLE");
  const std::wstring target = fixedClass ? fixedClass : args[0];
  HWND hwnd = findTarget(target);
  const size_t count = topLevelOfClass(hwnd ? className(hwnd) : target).size();
  printLine(windowJson(hwnd, count));
  return hwnd ? kOk : kNotFound;
}

// texts [CLASS] [--wait TIMEOUT_MS]: title, rectangles and every child control of the main window.
// With --wait it first waits for the window to be shown and reads it at once, fast enough to see
// the texts the program starts with (it changes them 300 ms later); a first line {"waiting":true}
// tells the caller when the watch has begun, so the program can be started after it.
int cmdTexts(const Args& args) {
  std::wstring target = kMainClass;
  DWORD wait = 0;
  bool waitGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == L"--wait" && i + 1 < args.size()) {
      if (!parseMs(args[++i], wait)) return usage("bad timeout");
      waitGiven = true;
    } else if (i == 0) {
      target = args[i];
    } else {
      return usage("texts [CLASS] [--wait TIMEOUT_MS]");
    }
  }
  HWND hwnd = findTarget(target);
  if (waitGiven) {
    printLine("{\"waiting\":true}");
    const ULONGLONG deadline = deadlineAfter(wait);
    while (!((hwnd = findTarget(target)) && IsWindowVisible(hwnd)) && !expired(deadline)) Sleep(10);
  }
  if (!hwnd) {
    printLine("{\"exists\":false}");
    return kNotFound;
  }
  // Texts first: they are what may change soon after the window appears.
  std::vector<std::wstring> texts;
  const auto controls = children(hwnd);
  for (HWND child : controls) texts.push_back(windowText(child));
  RECT r{};
  GetWindowRect(hwnd, &r);
  RECT client{};
  GetClientRect(hwnd, &client);
  std::string json = "{\"exists\":true,\"title\":" + jsonString(windowText(hwnd)) +
                     ",\"rect\":" + jsonRect(r) + ",\"client\":" + jsonRect(client) +
                     ",\"enabled\":" + jsonBool(IsWindowEnabled(hwnd)) + ",\"controls\":[";
  for (size_t i = 0; i < controls.size(); ++i) {
    HWND child = controls[i];
    if (i > 0) json += ",";
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    json += "{\"index\":" + std::to_string(i + 1) + ",\"id\":" + std::to_string(GetDlgCtrlID(child)) +
            ",\"class\":" + jsonString(className(child)) + ",\"text\":" + jsonString(texts[i]) +
            ",\"style\":" + std::to_string(style) + ",\"visible\":" + jsonBool(IsWindowVisible(child)) +
            ",\"rect\":" + jsonRect(clientRectOf(child, hwnd)) + "}";
  }
  printLine(json + "]}");
  return kOk;
}

// The main window's control named by selector, or nullptr after saying on stderr that it is missing.
HWND mainControl(const std::wstring& selector) {
  HWND main = mainWindow();
  HWND control = main ? findControl(main, selector) : nullptr;
  if (!control) std::fprintf(stderr, "guidriver: no control %s in the main window\n", toUtf8(selector).c_str());
  return control;
}

// type SELECTOR TEXT: replaces the control's text, as a paste would.
int cmdType(const Args& args) {
  if (args.size() != 2) return usage("type SELECTOR TEXT");
  HWND control = mainControl(args[0]);
  if (!control) return kNotFound;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[1].c_str()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
    return kNotFound;
  printLine("{\"text\":" + jsonString(windowText(control)) + "}");
  return kOk;
}

// click SELECTOR: posted, so a warning box opened by the click does not block the driver.
int cmdClick(const Args& args) {
  if (args.size() != 1) return usage("click SELECTOR");
  HWND control = mainControl(args[0]);
  if (!control) return kNotFound;
  return PostMessageW(control, BM_CLICK, 0, 0) ? kOk : kNotFound;
}

// wait-text SELECTOR SUBSTRING TIMEOUT_MS, or with wait-not-text until the substring is gone.
int cmdWaitText(const Args& args, bool present) {
  if (args.size() != 3) return usage("wait-text SELECTOR SUBSTRING TIMEOUT_MS");
  DWORD timeout = 0;
  if (!parseMs(args[2], timeout)) return usage("bad timeout");
  const ULONGLONG deadline = deadlineAfter(timeout);
  std::wstring text;
  for (;;) {
    HWND main = mainWindow();
    HWND control = main ? findControl(main, args[0]) : nullptr;
    text = control ? windowText(control) : L"";
    const bool contains = text.find(args[1]) != std::wstring::npos;
    if (control && contains == present) {
      printLine("{\"text\":" + jsonString(text) + "}");
      return kOk;
    }
    if (expired(deadline)) break;
    Sleep(kPollMs);
  }
  printLine("{\"text\":" + jsonString(text) + ",\"timedOut\":true}");
  return kNotFound;
}

struct BoxSearch {
  HWND Found = nullptr;
};

BOOL CALLBACK findBox(HWND hwnd, LPARAM param) {
  if (className(hwnd) == L"#32770" && IsWindowVisible(hwnd) && windowText(hwnd) == kBoxCaption) {
    reinterpret_cast<BoxSearch*>(param)->Found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND messageBoxWindow() {
  BoxSearch search;
  EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// message-box [TIMEOUT_MS] [--keep]: the program's warning box, its text and buttons; closed with
// OK unless --keep. Exit 1 when no box appeared in time.
int cmdMessageBox(const Args& args) {
  DWORD timeout = 5000;
  bool keep = false;
  for (const auto& arg : args) {
    if (arg == L"--keep") keep = true;
    else if (!parseMs(arg, timeout)) return usage("message-box [TIMEOUT_MS] [--keep]");
  }
  const ULONGLONG deadline = deadlineAfter(timeout);
  HWND box = nullptr;
  while (!(box = messageBoxWindow())) {
    if (expired(deadline)) {
      printLine("{\"exists\":false}");
      return kNotFound;
    }
    Sleep(kPollMs);
  }
  std::wstring text;
  std::string buttons;
  HWND ok = nullptr;
  for (HWND child : children(box)) {
    const std::wstring cls = className(child);
    const std::wstring childText = windowText(child);
    if (_wcsicmp(cls.c_str(), L"Static") == 0 && !childText.empty() && text.empty()) text = childText;
    if (_wcsicmp(cls.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
      if (!buttons.empty()) buttons += ",";
      buttons += jsonString(childText);
      if (GetDlgCtrlID(child) == IDOK) ok = child;
    }
  }
  HWND owner = GetWindow(box, GW_OWNER);
  std::string json = "{\"exists\":true,\"caption\":" + jsonString(windowText(box)) +
                     ",\"text\":" + jsonString(text) + ",\"buttons\":[" + buttons + "]" +
                     ",\"owner\":" + jsonString(owner ? className(owner) : L"");
  bool closed = false;
  if (!keep) {
    // The OK button's own click, as the user's press would make it.
    if (ok) PostMessageW(ok, BM_CLICK, 0, 0);
    else PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const ULONGLONG closeDeadline = deadlineAfter(3000);
    while (!(closed = !IsWindow(box)) && !expired(closeDeadline)) Sleep(kPollMs);
  }
  printLine(json + ",\"closed\":" + jsonBool(closed) + "}");
  return keep || closed ? kOk : kNotFound;
}

// foreground [CLASS_OR_TITLE]: without a target, which window is in front; with one, bring it there.
int cmdForeground(const Args& args) {
  if (args.empty()) {
    printLine(foregroundJson());
    return GetForegroundWindow() ? kOk : kNotFound;
  }
  if (args.size() != 1) return usage("foreground [CLASS_OR_TITLE]");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) {
    printLine("{\"exists\":false}");
    return kNotFound;
  }
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
  const ULONGLONG deadline = deadlineAfter(3000);
  while (GetForegroundWindow() != hwnd && !expired(deadline)) Sleep(kPollMs);
  printLine(foregroundJson());
  return GetForegroundWindow() == hwnd ? kOk : kNotFound;
}

// minimize / close CLASS_OR_TITLE: what the user does with the caption buttons.
int cmdShowCommand(const Args& args, bool close) {
  if (args.size() != 1) return usage("minimize|close CLASS_OR_TITLE");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) return kNotFound;
  if (close) return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? kOk : kNotFound;
  ShowWindow(hwnd, SW_MINIMIZE);
  return IsIconic(hwnd) ? kOk : kNotFound;
}

// maximize / restore / resize CLASS_OR_TITLE [WIDTH HEIGHT]: what the user does with the caption
// buttons and the frame; the window's rectangle afterwards.
int cmdPlace(const std::wstring& command, const Args& args) {
  const bool resize = command == L"resize";
  if (args.size() != (resize ? 3u : 1u)) return usage("maximize|restore CLASS_OR_TITLE, resize CLASS_OR_TITLE W H");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) return kNotFound;
  if (resize) {
    DWORD width = 0, height = 0;
    if (!parseMs(args[1], width) || !parseMs(args[2], height)) return usage("bad size");
    SetWindowPos(hwnd, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    ShowWindow(hwnd, command == L"maximize" ? SW_MAXIMIZE : SW_RESTORE);
  }
  printLine(windowJson(hwnd, 1));
  return kOk;
}

// post CLASS_OR_TITLE MESSAGE WPARAM: posts a message (numbers in decimal or 0x hex), lParam 0.
int cmdPost(const Args& args) {
  if (args.size() != 3) return usage("post CLASS_OR_TITLE MESSAGE WPARAM");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) return kNotFound;
  const auto message = static_cast<UINT>(std::wcstoul(args[1].c_str(), nullptr, 0));
  const auto wParam = static_cast<WPARAM>(std::wcstoul(args[2].c_str(), nullptr, 0));
  return PostMessageW(hwnd, message, wParam, 0) ? kOk : kNotFound;
}

// mutex NAME: whether a named mutex exists in this session.
int cmdMutex(const Args& args) {
  if (args.size() != 1) return usage("mutex NAME");
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, args[0].c_str());
  printLine("{\"exists\":" + jsonBool(mutex != nullptr) + "}");
  if (mutex) CloseHandle(mutex);
  return mutex ? kOk : kNotFound;
}

// start-holding-mutex NAME TIMEOUT_MS EXE: creates the named mutex, starts EXE and waits for it to
// end; whether it ended in time, its exit code, and whether a window of the main class ever showed.
int cmdStartHoldingMutex(const Args& args) {
  DWORD timeout = 0;
  if (args.size() != 3 || !parseMs(args[1], timeout)) return usage("start-holding-mutex NAME TIMEOUT_MS EXE");
  HANDLE mutex = CreateMutexW(nullptr, TRUE, args[0].c_str());
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
    std::fprintf(stderr, "guidriver: the mutex is not ours to hold\n");
    return kNotFound;
  }
  std::wstring line = L"\"" + args[2] + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(args[2].c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "guidriver: cannot start %s (%lu)\n", toUtf8(args[2]).c_str(), GetLastError());
    return kNotFound;
  }
  bool windowSeen = false;
  const ULONGLONG deadline = deadlineAfter(timeout);
  while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT && !expired(deadline))
    windowSeen = windowSeen || mainWindow() != nullptr;
  windowSeen = windowSeen || mainWindow() != nullptr;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &code);
  const bool ended = code != STILL_ACTIVE;
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(mutex);
  printLine("{\"ended\":" + jsonBool(ended) + ",\"exitCode\":" + std::to_string(code) +
            ",\"windowSeen\":" + jsonBool(windowSeen) + "}");
  return kOk;
}

// Key events seen by the low-level hook while click-overlay waits; the overlay's visibility is
// sampled inside the hook, i.e. at the moment the program injects each key.
struct KeyEvent {
  DWORD Vk;
  bool Up;
  bool Injected;
  bool OverlayVisible;
};
std::vector<KeyEvent> gKeys;
HWND gOverlay = nullptr;

LRESULT CALLBACK keyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool up = wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
    gKeys.push_back({info->vkCode, up, (info->flags & LLKHF_INJECTED) != 0,
                     gOverlay && IsWindowVisible(gOverlay) != FALSE});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// click-overlay [TIMEOUT_MS]: presses the overlay's button and reports the key events that follow
// (up to the Windows key's release), seen through a low-level keyboard hook.
int cmdClickOverlay(const Args& args) {
  DWORD timeout = 5000;
  if (args.size() > 1 || (args.size() == 1 && !parseMs(args[0], timeout)))
    return usage("click-overlay [TIMEOUT_MS]");
  gOverlay = FindWindowW(kOverlayClass, nullptr);
  HWND button = gOverlay ? GetDlgItem(gOverlay, kOverlayButtonId) : nullptr;
  if (!button) {
    printLine("{\"exists\":false}");
    return kNotFound;
  }
  const bool visibleBefore = IsWindowVisible(gOverlay) != FALSE;
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, GetModuleHandleW(nullptr), 0);
  if (!hook) {
    std::fprintf(stderr, "guidriver: low-level keyboard hook refused (%lu)\n", GetLastError());
    return kNotFound;
  }
  PostMessageW(button, BM_CLICK, 0, 0);
  const ULONGLONG deadline = deadlineAfter(timeout);
  auto winReleased = [] {
    for (const auto& key : gKeys)
      if (key.Up && (key.Vk == VK_LWIN || key.Vk == VK_RWIN)) return true;
    return false;
  };
  // The hook runs only while this thread pumps messages.
  while (!winReleased() && !expired(deadline)) {
    const ULONGLONG now = GetTickCount64();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(hook);
  std::string keys;
  for (const auto& key : gKeys) {
    if (!keys.empty()) keys += ",";
    keys += "{\"vk\":" + std::to_string(key.Vk) + ",\"up\":" + jsonBool(key.Up) +
            ",\"injected\":" + jsonBool(key.Injected) +
            ",\"overlayVisible\":" + jsonBool(key.OverlayVisible) + "}";
  }
  printLine("{\"exists\":true,\"visibleBefore\":" + jsonBool(visibleBefore) +
            ",\"visibleAfter\":" + jsonBool(IsWindowVisible(gOverlay) != FALSE) + ",\"keys\":[" +
            keys + "]}");
  return winReleased() ? kOk : kNotFound;
}

// set-title CLASS_OR_TITLE TITLE: gives another program's top-level window a new title, as Edge
// retitles its window when the page changes (the error page carries just the host's address).
int cmdSetTitle(const Args& args) {
  if (args.size() != 2) return usage("set-title CLASS_OR_TITLE TITLE");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) return kNotFound;
  return SetWindowTextW(hwnd, args[1].c_str()) ? kOk : kNotFound;
}

// focus: the control of the main window that has the keyboard focus (read through its UI thread's
// state, since GetFocus only knows this process's own).
int cmdFocus(const Args& args) {
  if (!args.empty()) return usage("focus");
  HWND main = mainWindow();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!main || !GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) || !info.hwndFocus) {
    printLine("{\"focus\":null}");
    return kNotFound;
  }
  printLine("{\"id\":" + std::to_string(GetDlgCtrlID(info.hwndFocus)) + ",\"class\":" +
            jsonString(className(info.hwndFocus)) + ",\"child\":" + jsonBool(IsChild(main, info.hwndFocus) != FALSE) +
            "}");
  return kOk;
}

// key VK [shift]: one press and release of the virtual key (with Shift held when asked) through
// SendInput, as a keyboard would send it to the foreground window.
int cmdKey(const Args& args) {
  if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != L"shift")) return usage("key VK [shift]");
  const auto vk = static_cast<WORD>(std::wcstoul(args[0].c_str(), nullptr, 0));
  std::vector<INPUT> inputs;
  const auto add = [&inputs](WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  const bool shift = args.size() == 2;
  if (shift) add(VK_SHIFT, false);
  add(vk, false);
  add(vk, true);
  if (shift) add(VK_SHIFT, true);
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  return sent == inputs.size() ? kOk : kNotFound;
}

// The handles the system's handle table lists for a process. GetProcessHandleCount answers 0 under
// Wine 8; the table (NtQuerySystemInformation, SystemHandleInformation) is what Wine does keep.
struct SystemHandleEntry {
  ULONG OwnerPid;
  BYTE ObjectType;
  BYTE HandleFlags;
  USHORT HandleValue;
  PVOID ObjectPointer;
  ACCESS_MASK AccessMask;
};
struct SystemHandleTable {
  ULONG Count;
  SystemHandleEntry Handles[1];
};
long handlesOf(DWORD pid) {
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<unsigned char> buffer(1 << 16);
  for (int attempt = 0; attempt < 8; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == kInfoLengthMismatch) {
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
      continue;
    }
    if (status != 0) return -1;
    const auto* table = reinterpret_cast<const SystemHandleTable*>(buffer.data());
    long count = 0;
    for (ULONG i = 0; i < table->Count; ++i) count += table->Handles[i].OwnerPid == pid ? 1 : 0;
    return count;
  }
  return -1;
}

// counts EXE_NAME: the handles the first process of that name holds, and its GDI and USER objects.
int cmdCounts(const Args& args) {
  if (args.size() != 1) return usage("counts EXE_NAME");
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return kNotFound;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD pid = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && pid == 0; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, args[0].c_str()) == 0) pid = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  HANDLE process = pid ? OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid) : nullptr;
  if (!process) {
    printLine("{\"exists\":false}");
    return kNotFound;
  }
  const long handles = handlesOf(pid);
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  CloseHandle(process);
  printLine("{\"exists\":true,\"handles\":" + (handles >= 0 ? std::to_string(handles) : std::string("null")) +
            ",\"gdi\":" + std::to_string(gdi) + ",\"user\":" + std::to_string(user) + "}");
  return kOk;
}

int run(const Args& all) {
  if (all.empty())
    return usage("commands: wait-window, window, overlay, texts, type, click, wait-text, "
                 "wait-not-text, message-box, foreground, minimize, close, maximize, restore, resize, "
                 "click-overlay, post, mutex, start-holding-mutex, focus, key, counts, set-title");
  const std::wstring& command = all[0];
  const Args args(all.begin() + 1, all.end());
  if (command == L"wait-window") return cmdWaitWindow(args);
  if (command == L"window") return cmdWindow(args, nullptr);
  if (command == L"overlay") return cmdWindow(args, kOverlayClass);
  if (command == L"texts") return cmdTexts(args);
  if (command == L"type") return cmdType(args);
  if (command == L"click") return cmdClick(args);
  if (command == L"wait-text") return cmdWaitText(args, true);
  if (command == L"wait-not-text") return cmdWaitText(args, false);
  if (command == L"message-box") return cmdMessageBox(args);
  if (command == L"foreground") return cmdForeground(args);
  if (command == L"minimize") return cmdShowCommand(args, false);
  if (command == L"close") return cmdShowCommand(args, true);
  if (command == L"maximize" || command == L"restore" || command == L"resize") return cmdPlace(command, args);
  if (command == L"click-overlay") return cmdClickOverlay(args);
  if (command == L"post") return cmdPost(args);
  if (command == L"mutex") return cmdMutex(args);
  if (command == L"start-holding-mutex") return cmdStartHoldingMutex(args);
  if (command == L"focus") return cmdFocus(args);
  if (command == L"set-title") return cmdSetTitle(args);
  if (command == L"key") return cmdKey(args);
  if (command == L"counts") return cmdCounts(args);
  return usage("unknown command");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  return run(Args(argv + 1, argv + argc));
}
