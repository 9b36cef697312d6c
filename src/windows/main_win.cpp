// EkKullanici.exe entry point: the program takes no arguments and always exits with status 0.
#include <windows.h>
// commctrl.h after windows.h: it builds on its types.
#include <commctrl.h>

#include <string>

#include "connection/data_folder.h"
#include "windows/app_window.h"
#include "windows/crash_handler_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::string dataFolder = appFolder();
  // First, while this is the only thread: a crash anywhere after this leaves a dump and a log line.
  installCrashHandler(dataFolder);
  // The manifest asks for Common Controls 6; loading it before the first window makes the
  // buttons and the address field today's themed ones.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  run(dataFolder);
  // A task that outlived the close's wait (stopTasks) may still run; it is abandoned here. A normal
  // exit would first stop it in the middle of whatever it holds (a thread library lock, the heap) and
  // then run the shutdown callbacks that need the same locks, which can hang the exit. Everything worth
  // keeping is already on disk (each log line and the record are written whole), so end at once.
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
