// withConsoleOutputCodePage: set, run, restore.
#include "console_code_page.h"

// When the page found already equals `wanted`, `run` is called directly and Set never is, so
// nothing needs restoring.
int withConsoleOutputCodePage(const ConsoleCodePage& console, unsigned wanted, const std::function<int()>& run) {
  const unsigned found = console.Get();
  if (found == 0 || found == wanted) return run();
  console.Set(wanted);
  const int code = run();
  console.Set(found);
  return code;
}
