// GetWindowTextW into a fixed buffer, converted to UTF-8, and the foreground window's title.
#include "windows/window_title.h"

#include <cwchar>
#include <vector>

#include "os/wide_text.h"

std::string windowText(HWND window, int units) {
  std::vector<wchar_t> buffer(static_cast<size_t>(units), L'\0');
  const int length = GetWindowTextW(window, buffer.data(), units);
  if (length <= 0) return {};
  return toUtf8(std::wstring_view(buffer.data(), wcsnlen(buffer.data(), static_cast<size_t>(length))));
}

Foreground readForeground() {
  // GetForegroundWindow: NULL when no window is in front, as while the activation changes hands.
  const HWND window = GetForegroundWindow();
  return {window, window != nullptr ? windowText(window, kTitleUnits) : std::string()};
}
