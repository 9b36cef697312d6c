// EkKullanici.exe entry point: the program takes no arguments and always exits with status 0.
#include <windows.h>
// commctrl.h after windows.h: it builds on its types.
#include <commctrl.h>

#include "windows/app_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The manifest asks for Common Controls 6; loading it before the first window makes the
  // buttons and the address field today's themed ones.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  run();
  return 0;
}
