// ekdiag entry point on Windows: UTF-16 arguments to UTF-8, and stdout in binary mode so that the
// JSON line ends in a plain LF on both platforms.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "ekdiag.h"
#include "os/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  Args args;
  for (int i = 1; i < argc; ++i) args.push_back(toUtf8(argv[i]));
  return ekdiagMain(args);
}
