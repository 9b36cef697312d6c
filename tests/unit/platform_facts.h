// What each platform the unit tests run on was measured to do, written out for the tests that hold
// the code to it: Linux, Wine 8 (the Windows build here) and real Windows 8 or later.
#pragma once

#include "os/socket.h"

#ifdef _WIN32
#include <windows.h>

// Wine's ntdll exports wine_get_version, which no Windows ntdll has.
inline bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// How a connect on this platform reports a refusal, and the sentence the log gives it.
struct ExpectedRefusal {
  RefusalReport Report;
  const char* Sentence;
};

inline ExpectedRefusal expectedRefusal() {
#ifdef _WIN32
  // Wine 8 refuses SIO_TCP_INITIAL_RTO (measured here); it runs on Linux's stack, which needs it not.
  if (underWine()) {
    return {
        RefusalReport::AfterRetries,
        "SYN retries as the system sets them: on this PC a refused connect is reported after its retries"};
  }
  // SIO_TCP_INITIAL_RTO is known from Windows 8 on.
  return {RefusalReport::AtOnce, "SYN retries off: a refused connect is reported at once"};
#else
  return {RefusalReport::Native, "a refused connect is reported at once"};
#endif
}
