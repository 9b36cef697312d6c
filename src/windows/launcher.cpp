// The Edge launch: finding msedge.exe, starting it detached with the null device for its standard
// handles, and what the window shows and the log keeps afterwards.
#include "windows/launcher.h"

#include <string_view>
#include <vector>

#include "connection/app_launch.h"
#include "connection/connection_log.h"
#include "os/scoped_handle_win.h"
#include "os/wide_text.h"
#include "texts/texts.h"
#include "windows/app_state.h"
#include "windows/browser_windows.h"
#include "windows/overlay.h"
#include "windows/window_forward.h"
#include "windows/window_text.h"

namespace {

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

// The attribute list that lets the child inherit exactly `handles` and nothing else we hold.
// PROC_THREAD_ATTRIBUTE_HANDLE_LIST names the handles the child inherits, each of which must itself
// be inheritable (UpdateProcThreadAttribute, Microsoft documentation); CreateProcessW reads it from
// STARTUPINFOEXW with EXTENDED_STARTUPINFO_PRESENT. The handle array must outlive the list's use.
struct InheritOnly {
  std::vector<unsigned char> Storage;
  LPPROC_THREAD_ATTRIBUTE_LIST List = nullptr;

  bool init(HANDLE* handles, std::size_t count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);  // fails by design, giving the size
    Storage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(Storage.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
    List = list;
    return UpdateProcThreadAttribute(List, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                     nullptr, nullptr) != 0;
  }
  ~InheritOnly() {
    if (List != nullptr) DeleteProcThreadAttributeList(List);
  }
};

// Starts the program with the command line and returns at once; false with the error code when
// it could not be started. Edge gets the null device for its standard handles (it has no console
// to write to) and our environment and folder; its process and thread handles are let go at once,
// since nobody waits for it or ends it.
bool startDetached(const std::string& program, const std::string& commandLine, DWORD& error) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ScopedHandle nullDevice(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                                      nullptr));
  if (!nullDevice.valid()) {
    error = GetLastError();
    return false;
  }
  // The standard handles only reach the child when handles are inherited; the list keeps that to
  // the null device, whatever else of ours happens to be inheritable at this moment.
  HANDLE inherited[] = {nullDevice.Value};
  InheritOnly only;
  if (!only.init(inherited, 1)) {
    error = GetLastError();
    return false;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nullDevice.Value;
  startup.StartupInfo.hStdOutput = nullDevice.Value;
  startup.StartupInfo.hStdError = nullDevice.Value;
  startup.lpAttributeList = only.List;
  const std::wstring application = toWide(program);
  std::wstring line = toWide(commandLine);  // CreateProcessW may write into the command line
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                      nullptr, nullptr, &startup.StartupInfo, &process)) {
    error = GetLastError();
    return false;
  }
  ScopedHandle(process.hThread).close();
  ScopedHandle(process.hProcess).close();
  return true;
}

}  // namespace

std::string edgePath() { return firstExistingEdge(edgeCandidates(edgeRootsFromEnvironment())); }

bool adoptAppWindow(const std::string& ip) {
  const HWND window = findAppWindow(ip);
  if (window == nullptr) return false;
  AppState& app = appState();
  bringWindowForward(window);
  ensureDesktopOverlay();
  setText(app.DetailLabel, kDetailAppOpened);
  appendLog(app.DataFolder, "Already open " + appUrl(ip));
  return true;
}

bool launchEdge(const std::string& ip) {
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
