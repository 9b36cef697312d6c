// The Edge launch: finding msedge.exe, starting it detached with the null device for its standard
// handles, and what the window shows and the log keeps afterwards.
#include "windows/launcher.h"

#include <string_view>
#include <vector>

#include "connection/app_launch.h"
#include "connection/connection_log.h"
#include "os/wide_text.h"
#include "texts/texts.h"
#include "windows/app_state.h"
#include "windows/overlay.h"
#include "windows/window_text.h"

namespace {

// Closes the handle it holds when it goes out of scope.
struct ScopedHandle {
  HANDLE Handle = nullptr;
  explicit ScopedHandle(HANDLE handle) : Handle(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() {
    if (Handle != nullptr && Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
  }
};

// The system's sentence for an error code, without the line break it ends in.
std::string systemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "Windows error " + std::to_string(error);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  const std::string utf8 = toUtf8(text);
  LocalFree(buffer);
  return utf8;
}

// Starts the program with the command line and returns at once; false with the error code when
// it could not be started. Edge gets the null device for its standard handles (it has no console
// to write to) and our environment and folder; its process and thread handles are let go at once,
// since nobody waits for it or ends it.
bool startDetached(const std::string& program, const std::string& commandLine, DWORD& error) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ScopedHandle nullDevice(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                                      nullptr));
  if (nullDevice.Handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullDevice.Handle;
  startup.hStdOutput = nullDevice.Handle;
  startup.hStdError = nullDevice.Handle;
  // The standard handles only reach the child when handles are inherited. Our sockets are opened
  // non-inheritable, so the null device is all Edge gets from us.
  const std::wstring application = toWide(program);
  std::wstring line = toWide(commandLine);  // CreateProcessW may write into the command line
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    error = GetLastError();
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

std::string edgePath() {
  for (const std::string& candidate : edgeCandidates(edgeRootsFromEnvironment())) {
    const DWORD attributes = GetFileAttributesW(toWide(candidate).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return candidate;
  }
  return {};
}

bool openApp(const std::string& ip) {
  AppState& app = appState();
  const std::string edge = edgePath();
  if (edge.empty()) {
    winMessage(kWarnNoEdge);
    return false;
  }
  DWORD error = 0;
  if (!startDetached(edge, buildCommandLine(edge, edgeArguments(ip, app.DataFolder)), error)) {
    appendLog(app.DataFolder, "Edge launch error: " + systemErrorText(error));
    winMessage(kWarnLaunchFailed);
    return false;
  }
  ensureDesktopOverlay();
  setText(app.DetailLabel, kDetailAppOpened);
  appendLog(app.DataFolder, "Opened " + appUrl(ip));
  return true;
}
