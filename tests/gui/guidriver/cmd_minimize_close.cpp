// guidriver minimize / close CLASS_OR_TITLE: what the user does with those caption buttons.
#include "guidriver.h"

namespace {
int minimizeOrClose(const Args& args, bool close) {
  if (args.size() != 1) return usage("minimize|close CLASS_OR_TITLE");
  HWND hwnd = findTarget(args[0]);
  if (!hwnd) return kNotFound;
  if (close) return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? kOk : kNotFound;
  ShowWindow(hwnd, SW_MINIMIZE);
  return IsIconic(hwnd) ? kOk : kNotFound;
}
}  // namespace

int runMinimize(const Args& args) { return minimizeOrClose(args, false); }
int runClose(const Args& args) { return minimizeOrClose(args, true); }
