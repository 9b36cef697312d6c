// guidriver start-holding-mutex NAME TIMEOUT_MS EXE: creates the named mutex, starts EXE and waits for
// it to end; whether it ended in time, its exit code, and whether a window of the main class ever showed.
#include <cstdio>

#include "guidriver.h"
#include "os/wide_text.h"

int runStartHoldingMutex(const Args& args) {
  DWORD timeout = 0;
  if (args.size() != 3 || !parseMs(args[1], timeout)) return usage("start-holding-mutex NAME TIMEOUT_MS EXE");
  HANDLE mutex = CreateMutexW(nullptr, TRUE, args[0].c_str());
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
    std::fprintf(stderr, "guidriver: the mutex is not ours to hold\n");
    return kNotFound;
  }
  std::wstring line = L"\"" + args[2] + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(args[2].c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "guidriver: cannot start %s (%lu)\n", toUtf8(args[2]).c_str(), GetLastError());
    return kNotFound;
  }
  bool windowSeen = false;
  const ULONGLONG deadline = deadlineAfter(timeout);
  while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT && !expired(deadline))
    windowSeen = windowSeen || mainWindow() != nullptr;
  windowSeen = windowSeen || mainWindow() != nullptr;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &code);
  const bool ended = code != STILL_ACTIVE;
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(mutex);
  printLine("{\"ended\":" + jsonBool(ended) + ",\"exitCode\":" + std::to_string(code) +
            ",\"windowSeen\":" + jsonBool(windowSeen) + "}");
  return kOk;
}
