// ekdiag entry point on Windows: UTF-16 arguments to UTF-8, stdout in binary mode so that the
// JSON line ends in a plain LF on both platforms, and a console that shows our UTF-8 as UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "ekdiag.h"
#include "os/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  // The doctor quotes the program's Turkish texts; without this a console in its OEM code page
  // (857 on Turkish Windows) garbles every letter outside ASCII. Not a console: nothing changes.
  SetConsoleOutputCP(CP_UTF8);
  Args args;
  for (int i = 1; i < argc; ++i) args.push_back(toUtf8(argv[i]));
  return ekdiagMain(args);
}
