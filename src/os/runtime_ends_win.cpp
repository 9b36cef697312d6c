// Routes the C and C++ runtimes' own ends to the program's handlers; see runtime_ends_win.h.
#include "os/runtime_ends_win.h"

#include <csignal>

void routeRuntimeEnds(const RuntimeEndHandlers& handlers) {
  // In a windowed program abort() shows its "abnormal program termination" text in a MessageBox with
  // an OK button and ends only once it is clicked (abort, Microsoft documentation), which would keep
  // a dead instance, and its mutex, on screen; _OUT_TO_STDERR sends it to the standard error
  // (nobody's, in a windowed program) instead (_set_error_mode, Microsoft documentation).
  _set_error_mode(_OUT_TO_STDERR);
  std::set_terminate(handlers.Terminate);
  std::signal(SIGABRT, handlers.AbortSignal);
  // The default handler would end the process through Windows Error Reporting
  // (_set_invalid_parameter_handler, Microsoft documentation).
  _set_invalid_parameter_handler(handlers.InvalidParameter);
}
