// Where the C and C++ runtimes send the ends they take themselves (abort(), std::terminate, a C
// runtime function's invalid parameter): to handlers the program chooses, never to a box of theirs.
#pragma once

#include <cstdlib>
#include <exception>

struct RuntimeEndHandlers {
  std::terminate_handler Terminate = nullptr;
  void (*AbortSignal)(int) = nullptr;  // SIGABRT, which abort() raises
  _invalid_parameter_handler InvalidParameter = nullptr;
};

// Sets the three handlers for the whole process, and has the runtime write its own end messages to
// the standard error instead of showing them in a message box. Call before any other thread exists.
void routeRuntimeEnds(const RuntimeEndHandlers& handlers);
