// EkKullanici.exe entry point: the program takes no arguments and always exits with status 0.
#include <windows.h>

#include "windows/app_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  run();
  return 0;
}
