// guidriver's window lookups: top-level windows by class or title, controls by id, place or order,
// and their texts read across processes.
#include <cstdio>
#include <cwchar>

#include "guidriver.h"
#include "os/wide_text.h"

namespace {
struct TopLevelSearch {
  std::wstring Class;
  std::vector<HWND> Found;
};

BOOL CALLBACK collectByClass(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<TopLevelSearch*>(param);
  if (className(hwnd) == search->Class) search->Found.push_back(hwnd);
  return TRUE;
}

// The child whose top-left corner lies at x,y of the parent's client area: how the labels without
// a control id are reached, by the fixed layout rather than by creation order.
HWND childAt(HWND parent, long x, long y) {
  for (HWND child : children(parent)) {
    const RECT r = clientRectOf(child, parent);
    if (r.left == x && r.top == y) return child;
  }
  return nullptr;
}
}  // namespace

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

std::vector<HWND> topLevelOfClass(const std::wstring& cls) {
  TopLevelSearch search{cls, {}};
  EnumWindows(collectByClass, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

HWND findTarget(const std::wstring& target) {
  if (HWND hwnd = FindWindowW(target.c_str(), nullptr)) return hwnd;
  return FindWindowW(nullptr, target.c_str());
}

HWND mainWindow() { return FindWindowW(mainClass().c_str(), nullptr); }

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

HWND mainControl(const std::wstring& selector) {
  HWND main = mainWindow();
  HWND control = main ? findControl(main, selector) : nullptr;
  if (!control) std::fprintf(stderr, "guidriver: no control %s in the main window\n", toUtf8(selector).c_str());
  return control;
}
