// A stand-in for a hung EkKullanici.exe, for the package scenarios: a window of the program's main
// class that ignores WM_CLOSE, so the installer's "could not close it" path can be shown.
#include <windows.h>

namespace {

constexpr const wchar_t* kMainClass = L"VELMOR_EK_KULLANICI_WIN";

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) return 0;  // the hang: closing is refused
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kMainClass;
  if (RegisterClassExW(&windowClass) == 0) return 1;
  const HWND window = CreateWindowExW(0, kMainClass, L"VELMOR EK KULLANICI", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                      200, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
