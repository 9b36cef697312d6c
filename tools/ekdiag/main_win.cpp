// ekdiag entry point on Windows: UTF-16 arguments to UTF-8, stdout in binary mode so that the
// JSON line ends in a plain LF on both platforms, and a console that shows our UTF-8 as UTF-8 for
// the run only.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console_code_page.h"
#include "ekdiag.h"
#include "os/wide_text.h"

namespace {
// The code page found at the start, for the Ctrl+C path, which ends the process without returning.
UINT foundCodePage = 0;

// HandlerRoutine: FALSE passes the event on to the default handler, which ends the process
// (https://learn.microsoft.com/windows/console/handlerroutine).
BOOL WINAPI restoreOnBreak(DWORD) {
  if (foundCodePage != 0) SetConsoleOutputCP(foundCodePage);
  return FALSE;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  Args args;
  for (int i = 1; i < argc; ++i) args.push_back(toUtf8(argv[i]));
  // The doctor quotes the program's Turkish texts; without UTF-8 a console in its OEM code page (857
  // on Turkish Windows) garbles every letter outside ASCII. GetConsoleOutputCP returns 0 without a
  // console (https://learn.microsoft.com/windows/console/getconsoleoutputcp): then nothing changes.
  const ConsoleCodePage console{[] { return static_cast<unsigned>(GetConsoleOutputCP()); },
                                [](unsigned codePage) { SetConsoleOutputCP(codePage); }};
  foundCodePage = GetConsoleOutputCP();
  SetConsoleCtrlHandler(restoreOnBreak, TRUE);
  return withConsoleOutputCodePage(console, CP_UTF8, [&] { return ekdiagMain(args); });
}
