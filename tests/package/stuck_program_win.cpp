// A stand-in for a program that will not close, for the package scenarios: a window that ignores
// WM_CLOSE, so the installer's "could not close it" path can be shown.
//   stuck_program.exe           a hung EkKullanici.exe: its window has the program's main class
//   stuck_program.exe --other   any other program (copied as ekdiag.exe: a diagnosis whose console
//                               never passes the close on): a window of a class of its own
#include <windows.h>

#include <cwchar>

namespace {

constexpr const wchar_t* kMainClass = L"VELMOR_EK_KULLANICI_WIN";
constexpr const wchar_t* kOtherClass = L"VELMOR_TEST_STUCK";

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) return 0;  // the hang: closing is refused
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  const wchar_t* windowClassName = std::wcscmp(commandLine, L"--other") == 0 ? kOtherClass : kMainClass;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = windowClassName;
  if (RegisterClassExW(&windowClass) == 0) return 1;
  const HWND window = CreateWindowExW(0, windowClassName, L"VELMOR EK KULLANICI", WS_OVERLAPPEDWINDOW, 0, 0,
                                      300, 200, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
