// register-sim entry point on Windows (a console program): UTF-16 arguments to UTF-8, and Ctrl-C,
// Ctrl-Break or closing the console stop the servers through a console control handler.
#include <windows.h>

#include "os/context.h"
#include "os/wide_text.h"
#include "register-sim/sim_run.h"

namespace {
const Context& stopContext() {
  static const Context context = backgroundContext();
  return context;
}

// Runs on a thread the system starts for it. TRUE marks Ctrl-C as handled, so main stops the
// servers and returns normally instead of the process being ended on the spot.
BOOL WINAPI onConsoleControl(DWORD) {
  cancel(stopContext());
  return TRUE;
}

void waitForStop() { waitDone(stopContext(), Clock::time_point::max()); }
}  // namespace

int wmain(int argc, wchar_t** argv) {
  stopContext();
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(toUtf8(argv[i]));
  return runSim(args, waitForStop);
}
