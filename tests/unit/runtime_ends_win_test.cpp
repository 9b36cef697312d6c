// What the C and C++ runtimes do on each end they take themselves, once the program has routed them:
// the crash scenario shows abort() and std::terminate reaching the report, but not which of the
// settings got them there (libstdc++'s own terminate handler ends in abort() too, and Wine never
// shows abort()'s box), so this table holds each setting.
#ifdef _WIN32
#include "os/runtime_ends_win.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

void testTerminate() {}
void testAbortSignal(int) {}
void testInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {}

using SignalHandler = void (*)(int);

// The handler SIGABRT has now; the runtime has no way to read it but to set another.
SignalHandler abortSignalHandler() {
  const SignalHandler current = std::signal(SIGABRT, SIG_DFL);
  std::signal(SIGABRT, current);
  return current;
}

TEST(RouteRuntimeEnds, EveryEndReachesOurHandlerAndNoneShowsABox) {
  const int errorMode = _set_error_mode(_REPORT_ERRMODE);
  const std::terminate_handler terminate = std::get_terminate();
  const SignalHandler abortSignal = abortSignalHandler();
  const _invalid_parameter_handler invalidParameter = _get_invalid_parameter_handler();

  // The test runner sends the runtime's messages to the standard error already; a windowed program
  // starts with the box.
  _set_error_mode(_OUT_TO_MSGBOX);
  routeRuntimeEnds({testTerminate, testAbortSignal, testInvalidParameter});
  const struct {
    const char* End;
    bool Ours;
  } rows[] = {
      {"abort()'s message goes to the standard error, not a message box",
       _set_error_mode(_REPORT_ERRMODE) == _OUT_TO_STDERR},
      {"std::terminate calls our handler", std::get_terminate() == testTerminate},
      {"abort() raises SIGABRT to our handler", abortSignalHandler() == testAbortSignal},
      {"an invalid parameter calls our handler", _get_invalid_parameter_handler() == testInvalidParameter},
  };

  // The test process keeps the runtime's own behaviour for the cases after this one.
  _set_error_mode(errorMode);
  std::set_terminate(terminate);
  std::signal(SIGABRT, abortSignal);
  _set_invalid_parameter_handler(invalidParameter);
  for (const auto& row : rows) EXPECT_TRUE(row.Ours) << row.End;
}

}  // namespace
#endif
