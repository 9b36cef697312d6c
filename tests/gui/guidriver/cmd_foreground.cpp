// guidriver foreground [CLASS_OR_TITLE]: without a target, which window is in front; with one, bring
// it there.
#include "guidriver.h"

int runForeground(const Args& args) {
  if (args.empty()) {
    printLine(foregroundJson());
    return GetForegroundWindow() ? kOk : kNotFound;
  }
  if (args.size() != 1) return usage("foreground [CLASS_OR_TITLE]");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) {
    printLine("{\"exists\":false}");
    return kNotFound;
  }
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
  const ULONGLONG deadline = deadlineAfter(3000);
  while (GetForegroundWindow() != hwnd && !expired(deadline)) Sleep(kPollMs);
  printLine(foregroundJson());
  return GetForegroundWindow() == hwnd ? kOk : kNotFound;
}
