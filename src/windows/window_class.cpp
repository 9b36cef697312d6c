// Registration of this program's window classes.
#include "windows/window_class.h"

// Registers a class from a zeroed description, so style and extra bytes stay zero;
// RegisterClassExW stays the last call because registerOverlayClass reads GetLastError after a
// failure.
bool registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HICON icon) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = name;
  windowClass.hIconSm = icon;
  return RegisterClassExW(&windowClass) != 0;
}
