// The console's output code page is the console's, not the process's: a change outlives ekdiag in the
// technician's cmd.exe. This sets it for one run and puts back the one it found.
#pragma once

#include <functional>

// The console's output code page as the system gives it; tests put in a recorder.
struct ConsoleCodePage {
  std::function<unsigned()> Get;  // 0: no console (or it cannot be read)
  std::function<void(unsigned)> Set;
};

// Runs `run` with the output code page `wanted` and restores the one found before, whatever `run`
// returns; without a console nothing is changed.
int withConsoleOutputCodePage(const ConsoleCodePage& console, unsigned wanted, const std::function<int()>& run);
