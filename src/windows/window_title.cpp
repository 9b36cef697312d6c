// GetWindowTextW into a fixed buffer, converted to UTF-8; a window's owning process image and class;
// the foreground window's facts.
#include "windows/window_title.h"

#include <cwchar>
#include <vector>

#include "os/scoped_handle_win.h"
#include "os/wide_text.h"

std::string windowText(HWND window, int units) {
  std::vector<wchar_t> buffer(static_cast<size_t>(units), L'\0');
  const int length = GetWindowTextW(window, buffer.data(), units);
  if (length <= 0) return {};
  return toUtf8(std::wstring_view(buffer.data(), wcsnlen(buffer.data(), static_cast<size_t>(length))));
}

namespace {

// The full path of the image of the process that owns the window; empty when it cannot be read.
// PROCESS_QUERY_LIMITED_INFORMATION is the right QueryFullProcessImageNameW needs, and it is granted
// for processes of other users and higher integrity too (Process Security and Access Rights,
// Microsoft documentation).
std::string processImage(HWND window) {
  DWORD pid = 0;
  if (GetWindowThreadProcessId(window, &pid) == 0 || pid == 0) return {};
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process.valid()) return {};
  std::vector<wchar_t> path(MAX_PATH);
  while (true) {
    DWORD length = static_cast<DWORD>(path.size());
    if (QueryFullProcessImageNameW(process.Value, 0, path.data(), &length)) {
      return toUtf8(std::wstring_view(path.data(), length));
    }
    // A path longer than the buffer fails with ERROR_INSUFFICIENT_BUFFER; the long-path limit ends it.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

// Window class names are at most 256 characters (WNDCLASSEXW.lpszClassName).
std::string className(HWND window) {
  wchar_t name[257] = {};
  const int length = GetClassNameW(window, name, 257);
  return length > 0 ? toUtf8(std::wstring_view(name, static_cast<size_t>(length))) : std::string();
}

}  // namespace

WindowFacts windowFacts(HWND window) {
  return {processImage(window), className(window), windowText(window, kTitleUnits)};
}

Foreground readForeground() {
  // GetForegroundWindow: NULL when no window is in front, as while the activation changes hands.
  const HWND window = GetForegroundWindow();
  return {window, window != nullptr ? windowFacts(window) : WindowFacts{}};
}
