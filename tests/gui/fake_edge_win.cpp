// Stand-in msedge.exe for the GUI scenarios: records how it was started and shows a window titled
// like the waiter application, so the program's launcher and its overlay meet a real window. Like
// the real engine it can show the error page, titled with just the host of its --app URL: with
// EK_FAKE_EDGE_POLL_MS set it looks at the register that often and falls onto the error page while
// it does not answer; F5 or Ctrl+R reloads (the waiter title again if the register answers). Every
// launch, error page, reload and close goes into msedge-events.log with the time. Its window has the
// real browser's class, so the program takes it for the browser's own only by its process image:
// copied under another name, with --title=TEXT for its first title, it is another program's window.
#include <windows.h>

#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>

#include "discovery/probe.h"
#include "os/wide_text.h"

namespace {

constexpr const wchar_t* kTitle = L"VELMOR RESTORAN - Garson";
constexpr const wchar_t* kClass = L"Chrome_WidgetWin_1";  // the real browser's top-level class
constexpr UINT kRegisterSeenMsg = WM_APP + 1;  // wParam: 1 the register answered, 0 it did not
constexpr Millis kLoadLimit{1500};

// EK_FAKE_EDGE_LOG names the log; without it the log lies next to this exe.
std::wstring logPath() {
  wchar_t buffer[MAX_PATH * 2] = {};
  const DWORD n = GetEnvironmentVariableW(L"EK_FAKE_EDGE_LOG", buffer, MAX_PATH * 2);
  if (n > 0 && n < MAX_PATH * 2) return std::wstring(buffer, n);
  const DWORD m = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 2);
  std::wstring path(buffer, m);
  const size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path + L"msedge-commands.log";
}

// One line in one write, so that two stand-ins writing together do not mix their lines.
void appendLine(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string line = text + "\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// One line per start, the command line exactly as the system handed it to us.
void recordCommandLine(const std::wstring& commandLine) { appendLine(logPath(), toUtf8(commandLine)); }

// Milliseconds since 1970, as the scenarios' `date +%s%3N` counts them.
std::int64_t unixMillis() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - 116444736000000000LL) / 10000;
}

std::wstring gCommandLine;
std::string gHost;  // of the --app URL: the error page's title
int gPort = 80;
HWND gWindow = nullptr;
// Ends at WM_CLOSE: the poll thread's probe and its wait between looks wake at once, so the thread
// is joined before the process exits instead of being cut off inside a socket call.
const Context gLife = backgroundContext();
std::thread gPoller;

// "<unix ms> <pid> <event> <host>" into msedge-events.log beside the command log.
void recordEvent(const char* event) {
  std::wstring path = logPath();
  const size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  appendLine(path + L"msedge-events.log", std::to_string(unixMillis()) + " " +
                                              std::to_string(GetCurrentProcessId()) + " " + event + " " + gHost);
}

// The text after "--title=" up to the next space; the waiter title without one.
std::wstring firstTitle(const std::wstring& commandLine) {
  const std::wstring marker = L"--title=";
  const size_t at = commandLine.find(marker);
  if (at == std::wstring::npos) return kTitle;
  const size_t start = at + marker.size();
  return commandLine.substr(start, commandLine.find(L' ', start) - start);
}

// Host and port of "--app=http://HOST:PORT/..." in the command line; empty host without one.
void readAppUrl(const std::string& commandLine) {
  const std::string marker = "--app=http://";
  const size_t at = commandLine.find(marker);
  if (at == std::string::npos) return;
  const size_t start = at + marker.size();
  const size_t end = commandLine.find_first_of(":/ \"", start);
  gHost = commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (end != std::string::npos && commandLine[end] == ':') gPort = std::atoi(commandLine.c_str() + end + 1);
}

bool registerAnswers() {
  const Context context = withTimeout(gLife, kLoadLimit);
  const bool ok = verifyPC(context, gHost, gPort);
  cancel(context);
  return ok;
}

void showErrorPage() {
  SetWindowTextW(gWindow, toWide(gHost).c_str());
  recordEvent("error");
}

// F5 / Ctrl+R: the page again, or the error page when the register does not answer.
void reload() {
  if (registerAnswers()) {
    SetWindowTextW(gWindow, kTitle);
  } else {
    SetWindowTextW(gWindow, toWide(gHost).c_str());
  }
  recordEvent("reload");
}

// With EK_FAKE_EDGE_POLL_MS: the register looked at that often on a thread of its own, the answer
// posted to the window, until the close.
void startPolling() {
  wchar_t buffer[16] = {};
  const DWORD n = GetEnvironmentVariableW(L"EK_FAKE_EDGE_POLL_MS", buffer, 16);
  const int every = n > 0 && n < 16 ? _wtoi(buffer) : 0;
  if (every <= 0 || gHost.empty()) return;
  gPoller = std::thread([every] {
    do {
      PostMessageW(gWindow, kRegisterSeenMsg, registerAnswers() ? 1 : 0, 0);
    } while (sleepFor(gLife, Millis(every)));
  });
}

bool isReloadKey(WPARAM key) { return key == VK_F5 || (key == 'R' && GetKeyState(VK_CONTROL) < 0); }

bool showsErrorPage() {
  wchar_t title[64] = {};
  GetWindowTextW(gWindow, title, 64);
  return toUtf8(title) == gHost;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      // The command line on screen, so the scenario screenshots show what was launched.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      RECT client;
      GetClientRect(hwnd, &client);
      InflateRect(&client, -20, -20);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      const std::wstring text = std::wstring(L"Stand-in Edge\n\n") + gCommandLine;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, DT_WORDBREAK | DT_NOPREFIX);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_KEYDOWN:
      if (isReloadKey(wParam)) reload();
      return 0;
    case kRegisterSeenMsg:
      if (wParam == 0 && !showsErrorPage()) showErrorPage();
      return 0;
    case WM_CLOSE:
      recordEvent("close");
      cancel(gLife);
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  gCommandLine = GetCommandLineW();
  recordCommandLine(gCommandLine);
  readAppUrl(toUtf8(gCommandLine));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, kClass, firstTitle(gCommandLine).c_str(), WS_OVERLAPPEDWINDOW, 60, 120, 900,
                              640, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  gWindow = hwnd;
  recordEvent("launch");
  startPolling();
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (gPoller.joinable()) gPoller.join();
  return 0;
}
